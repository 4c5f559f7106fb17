/*
 * Picks out the entries of the results list that fall short of the best one under a chosen
 * criterion. CriterionValue turns one entry into a value, taken either from its record or from its
 * file, and marks it unknown when the value cannot be had. SelectByCriterion reads every entry
 * first and keeps the largest known value per field, then in a second pass selects each entry
 * below that largest value. Because selecting can change the list, the second pass checks each
 * entry again before it touches it.
 */
#include "review/SelectByCriteria.h"

#include "metadata/ExifList.h"
#include "platform/FileInfo.h"

#include <algorithm>
#include <vector>

TCriterionValue CriterionValue(TSelectionCriterion Criterion, const TResultEntryData& Entry,
                               bool* Unreadable) {
    // The flag is reset on every call, so a caller can reuse one variable across entries.
    if (Unreadable)
        *Unreadable = false;
    TCriterionValue value;
    switch (Criterion) {
    case TSelectionCriterion::SmallerFileSize: {
        const int64_t size = FileSizeOf(Entry.FileName);
        // A negative size from FileSizeOf means unknown; an empty file (size 0) still counts as
        // known.
        value = {size >= 0, size, 0};
        break;
    }
    case TSelectionCriterion::SmallerPictureDimensions:
        // A format without a header probe records 0 x 0 and a failed probe -1 x -1; the size
        // of the decoded thumbnail picture stands in for them once it is known.
        if (Entry.Width > 0 && Entry.Height > 0)
            value = {true, Entry.Width, Entry.Height};
        else if (Entry.DecodedWidth > 0 && Entry.DecodedHeight > 0)
            value = {true, Entry.DecodedWidth, Entry.DecodedHeight};
        break;
    case TSelectionCriterion::EarlierFileDateTime: {
        const uint64_t time = FileLastWriteTime(Entry.FileName);
        // A write time of 0 is taken as unknown.
        value = {time != 0, int64_t(time), 0};
        break;
    }
    case TSelectionCriterion::EarlierEXIFDateTimeTaken:
        // Only a failure to open the file marks it unreadable; a file without a valid taken date
        // just stays unknown and is not reported.
        try {
            const QDateTime taken = ExifDateTaken(Entry.FileName);
            if (taken.isValid())
                value = {true, taken.toMSecsSinceEpoch(), 0};
        } catch (const TFileOpenError&) {
            if (Unreadable)
                *Unreadable = true;
        }
        break;
    }
    return value;
}

TCriterionOutcome SelectByCriterion(TResultsEntries& Results, TSelectionCriterion Criterion) {
    TCriterionOutcome outcome;
    struct TVisited {
        QString FileName;
        TCriterionValue Value;
    };
    std::vector<TVisited> visited;
    // The first known value seeds both fields of the largest value, so the default zeros never
    // take part in the comparison.
    bool any = false;
    TCriterionValue largest;
    const int32_t count = Results.Count();
    visited.reserve(size_t(std::max(count, 0)));
    for (int32_t i = 0; i < count; ++i) {
        const TResultEntryData entry = Results.EntryData(i);
        bool unreadable = false;
        const TCriterionValue value = CriterionValue(Criterion, entry, &unreadable);
        if (unreadable && !outcome.UnreadableFiles.contains(entry.FileName))
            outcome.UnreadableFiles << entry.FileName;
        visited.push_back({entry.FileName, value});
        if (!value.Known)
            continue;
        // The largest is kept per field, independently: entries of 800 x 600 and 600 x 900 give
        // 800 x 900, and neither entry is then below it on both sides.
        largest.Value = any ? std::max(largest.Value, value.Value) : value.Value;
        largest.Value2 = any ? std::max(largest.Value2, value.Value2) : value.Value2;
        any = true;
    }
    // When no value is known nothing is selected, but the unreadable files are still returned.
    if (!any)
        return outcome;

    // Dimensions must be smaller on both sides to count; the other criteria compare Value alone,
    // since their Value2 stays 0.
    const bool twoSides = Criterion == TSelectionCriterion::SmallerPictureDimensions;
    for (int32_t i = 0; i < int32_t(visited.size()); ++i) {
        const TVisited& v = visited[size_t(i)];
        if (!v.Value.Known || v.Value.Value >= largest.Value ||
            (twoSides && v.Value.Value2 >= largest.Value2))
            continue;
        // Each selection shows its entry in the window, which may let the list change: act
        // only on the entry that was read.
        if (i >= Results.Count() || Results.EntryData(i).FileName != v.FileName ||
            Results.EntrySelected(i))
            continue;
        Results.SetEntrySelected(i, true);
        ++outcome.NewlySelected;
    }
    return outcome;
}
