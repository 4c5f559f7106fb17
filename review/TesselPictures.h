#pragma once
// The results list: one card per match. (A plain list for now; the thumbnail cards replace it.)

#include "review/ResultsEntries.h"

#include <QListWidget>

class TPrompts;

class TTesselPictures : public QListWidget, public TResultsEntries {
    Q_OBJECT
public:
    TTesselPictures(TPrompts& Prompts, QWidget* Parent = nullptr);

    int32_t Count() const override;
    TResultEntryData EntryData(int32_t Index) const override;
    bool EntrySelected(int32_t Index) const override;
    void SetEntrySelected(int32_t Index, bool Selected) override;
    int32_t SelCount() const override;
    void ClearSelection() override;
    int32_t CurrentIndex() const override;
    void DeleteEntry(int32_t Index) override;
    int32_t CountWithQueued() const override;
    bool ListedOrQueued(const QString& FileName) const override;
    bool AddItem(const QString& FileName) override;
    void Clear(bool Animate) override;
    void ParseInQueue() override;
    void UpdateDisplay(bool Force) override;

private:
    TPrompts& FPrompts;
    QStringList FQueue;
};
