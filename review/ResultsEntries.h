#pragma once
// The results list as the rest of the window sees it: its entries in display order, their file
// records, the selection and the current entry, removal, and the adding and emptying the search
// session asks for. The thumbnail list implements it; the full-screen compare, the selection by
// criteria, the deletion and the window code against it.

#include <QString>

#include <cstdint>
#include <functional>

// The file record of one entry, as others read it.
struct TResultEntryData {
    QString FileName;
    // The size read from the file's header when the entry was made: 0 x 0 when the format has
    // no header probe, -1 x -1 when the probe failed.
    int32_t Width = 0;
    int32_t Height = 0;
    // The size of the decoded picture behind the thumbnail, once it is known; 0 x 0 before.
    int32_t DecodedWidth = 0;
    int32_t DecodedHeight = 0;
};

class TResultsEntries {
public:
    virtual ~TResultsEntries() = default;

    // Entries shown, in display order (entries still queued are not counted here).
    virtual int32_t Count() const = 0;
    // Index 0..Count()-1; an empty record for an index out of range.
    virtual TResultEntryData EntryData(int32_t Index) const = 0;

    // Selection. Every change of an entry's selection raises OnItemSelect after the change.
    virtual bool EntrySelected(int32_t Index) const = 0;
    virtual void SetEntrySelected(int32_t Index, bool Selected) = 0;
    virtual int32_t SelCount() const = 0;
    virtual void ClearSelection() = 0;
    // The current entry (focus), -1 for none.
    virtual int32_t CurrentIndex() const = 0;

    // Removes an entry (animated); its file is not touched. Out-of-range indices are ignored.
    virtual void DeleteEntry(int32_t Index) = 0;

    // What the search session asks: entries shown or still queued, whether such an entry has
    // exactly this file name, adding a match and emptying the list.
    virtual int32_t CountWithQueued() const = 0;
    virtual bool ListedOrQueued(const QString& FileName) const = 0;
    // Makes an entry for an existing picture file and queues it; true when queued.
    virtual bool AddItem(const QString& FileName) = 0;
    virtual void Clear(bool Animate) = 0;

    // The window's 15 ms tick: take in a queued entry, then advance animations and repaint.
    virtual void ParseInQueue() = 0;
    virtual void UpdateDisplay(bool Force) = 0;

    // Raised for every change of an entry's selection, after the change.
    std::function<void(int32_t Index, bool Selected)> OnItemSelect;
};
