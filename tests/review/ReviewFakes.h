/*
 * Gives the review commands an in-memory results list and picture sides that record every change
 * in public fields, so tests can drive the commands and read back what happened. TFakeResults
 * keeps its entries in a vector with a selected flag per entry, logs each real selection change
 * and each deletion, and treats an out-of-range index as a no-op or as empty data. TFakeSides
 * records every display call for both sides. OnNextModal polls from a timer for the next modal
 * window and runs an action on it while that window's own event loop is running.
 */
#pragma once
// Small stand-ins for the results list and the picture sides, so the review commands can be
// driven and watched without the main window.

#include "review/PictureSides.h"
#include "review/ResultsEntries.h"

#include <QStringList>

#include <utility>
#include <vector>

class TFakeResults : public TResultsEntries {
public:
    // One list entry: the data the results interface hands out, plus its selection flag.
    struct TEntry {
        TResultEntryData Data;
        bool Selected = false;
    };
    std::vector<TEntry> Entries;
    // -1 means no current entry; DeleteEntry clamps it after a removal, so it ends at -1 once the
    // list is emptied.
    int32_t Current = -1;
    // Every selection change in order: (index, selected).
    std::vector<std::pair<int32_t, bool>> SelectionLog;
    QStringList Deleted; // file names of the removed entries, in removal order

    // Appends an unselected entry at the end, so indices follow the order of the calls.
    void Add(const QString& FileName, int32_t Width = 0, int32_t Height = 0,
             int32_t DecodedWidth = 0, int32_t DecodedHeight = 0) {
        Entries.push_back({{FileName, Width, Height, DecodedWidth, DecodedHeight}, false});
    }
    // Names come back in list order, not in the order they were selected.
    QStringList SelectedNames() const {
        QStringList names;
        for (const TEntry& e : Entries)
            if (e.Selected)
                names << e.Data.FileName;
        return names;
    }
    QStringList Names() const {
        QStringList names;
        for (const TEntry& e : Entries)
            names << e.Data.FileName;
        return names;
    }

    int32_t Count() const override { return int32_t(Entries.size()); }
    // An out-of-range index gives a default-constructed TResultEntryData instead of failing.
    TResultEntryData EntryData(int32_t Index) const override {
        return InRange(Index) ? Entries[size_t(Index)].Data : TResultEntryData();
    }
    bool EntrySelected(int32_t Index) const override {
        return InRange(Index) && Entries[size_t(Index)].Selected;
    }
    // Setting a flag to the value it already has does nothing: no log entry and no OnItemSelect
    // call, so SelectionLog holds only real changes. The log is written before the callback runs.
    void SetEntrySelected(int32_t Index, bool Selected) override {
        if (!InRange(Index) || Entries[size_t(Index)].Selected == Selected)
            return;
        Entries[size_t(Index)].Selected = Selected;
        SelectionLog.emplace_back(Index, Selected);
        if (OnItemSelect)
            OnItemSelect(Index, Selected);
    }
    // Counted by rebuilding the list of selected names, so each call makes a full pass.
    int32_t SelCount() const override { return int32_t(SelectedNames().size()); }
    // Goes through SetEntrySelected, so only entries that really change are logged and reported to
    // OnItemSelect.
    void ClearSelection() override {
        for (int32_t i = 0; i < Count(); ++i)
            SetEntrySelected(i, false);
    }
    int32_t CurrentIndex() const override { return Current; }
    // Erasing shifts the later entries down by one. Current is only pulled back when it falls past
    // the end: with three entries and Current 2, deleting index 0 leaves a count of 2, so Current
    // becomes 1.
    void DeleteEntry(int32_t Index) override {
        if (!InRange(Index))
            return;
        Deleted << Entries[size_t(Index)].Data.FileName;
        Entries.erase(Entries.begin() + Index);
        if (Current >= Count())
            Current = Count() - 1;
    }
    // Nothing is ever queued here, so the queued count equals the listed count, and ListedOrQueued
    // only searches the listed names.
    int32_t CountWithQueued() const override { return Count(); }
    bool ListedOrQueued(const QString& FileName) const override {
        return Names().contains(FileName);
    }
    bool AddItem(const QString& FileName) override {
        Add(FileName);
        return true;
    }
    // The flag is ignored, and Current, SelectionLog and Deleted keep their values.
    void Clear(bool) override { Entries.clear(); }
    void ParseInQueue() override {}
    void UpdateDisplay(bool) override {}

private:
    bool InRange(int32_t Index) const { return Index >= 0 && Index < Count(); }
};

// ShownSearch and Match are written by the display calls and returned as the current file names.
// SearchEdit changes only through SetSearchEditText or by direct assignment.
class TFakeSides : public TPictureSides {
public:
    QString SearchEdit;
    QString Match;
    QString ShownSearch;
    QStringList DisplayedSearch; // every DisplaySearchPicture call
    QStringList DisplayedMatch;  // every DisplayMatchPicture call

    void DisplaySearchPicture(const QString& FileName) override {
        ShownSearch = FileName;
        DisplayedSearch << FileName;
    }
    void DisplayMatchPicture(const QString& FileName) override {
        Match = FileName;
        DisplayedMatch << FileName;
    }
    QString CurrentSearchFileName() const override { return ShownSearch; }
    QString CurrentMatchFileName() const override { return Match; }
    QString SearchEditText() const override { return SearchEdit; }
    void SetSearchEditText(const QString& Text) override { SearchEdit = Text; }
};

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

// Runs Action on the next modal window to open, from inside that window's event loop. Action
// must close the window.
inline void OnNextModal(std::function<void(QWidget*)> Action) {
    // The timer is parented to the application, so it outlives this call; it deletes itself once
    // it stops.
    auto* timer = new QTimer(qApp);
    timer->setInterval(5);
    // Kept behind a shared pointer because the lambda is not mutable and could not change a
    // captured int.
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, tries, Action] {
        QWidget* modal = QApplication::activeModalWidget();
        // Polls every 5 ms for up to 400 ticks, about two seconds. A window found on any tick ends
        // the wait at once.
        if (!modal && ++*tries < 400)
            return;
        timer->stop();
        // deleteLater instead of delete, because this code runs inside the timer's own timeout
        // signal.
        timer->deleteLater();
        if (!modal) {
            ADD_FAILURE() << "No modal window opened.";
            return;
        }
        // The timer is already stopped, so Action runs at most once; if Action does not close the
        // window, it stays open.
        Action(modal);
    });
    timer->start();
}
