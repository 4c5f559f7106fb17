// Filtered views and sorting of frame lists by the value of a named sub-frame.

#include "database/StorageStream.h"

#include <algorithm>

namespace {

using TMatch = std::function<bool(const TStorageStreamFrame& Value)>;

// Builds a view whose Frames hold the same shared pointers as List, in List's order, for each
// frame whose sub-frame at SubFramePath exists and passes Matches. A frame without that sub-frame
// is always left out, so a missing value never matches. Nothing is copied, so a value changed
// through the view changes the frame in List as well.
std::unique_ptr<TStorageStream> Filter(const TStorageStreamFramesBase& List,
                                       const QString& SubFramePath, const TMatch& Matches) {
    auto view = std::make_unique<TStorageStream>(QStringLiteral("    "));
    // A list without a Root leaves the view's ID as it was constructed.
    if (List.Root)
        view->ID = List.Root->ID;
    // Both flags are set on every view returned here, matching the fact that its frames are shared
    // with List and not owned copies.
    view->IsFilter = true;
    view->FFramesAreReference = true;
    for (const auto& f : List.Frames) {
        // SubFramePath is resolved from each frame's own children, so "A->B" looks for A under f
        // and then B under A.
        const TStorageStreamFrame* value = f->FindFrame(SubFramePath);
        if (value && Matches(*value))
            view->Frames.push_back(f);
    }
    return view;
}

// Pairs each frame with its key, stable-sorts the pairs, then writes the frames back into List in
// the new order. A frame without the sub-frame gets Key{} (an empty QString, 0, 0.0 or a null
// QDateTime) and sorts as that value. For example, ascending integer keys 5, missing and 3 give
// the order missing (0), 3, 5.
template <class Key, class Get>
void SortList(TStorageStreamFramesBase& List, const QString& SubFramePath, bool Descending,
              Get&& Value) {
    std::vector<std::pair<Key, std::shared_ptr<TStorageStreamFrame>>> keyed;
    keyed.reserve(List.Frames.size());
    for (const auto& f : List.Frames) {
        const TStorageStreamFrame* v = f->FindFrame(SubFramePath);
        keyed.emplace_back(v ? Value(*v) : Key{}, f);
    }
    // Descending swaps the operands instead of using >, so Key only needs operator<. Because the
    // sort is stable, frames with equal keys keep their earlier relative order in both directions.
    std::stable_sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
        return Descending ? b.first < a.first : a.first < b.first;
    });
    // keyed has exactly one entry per frame, so the pointers are moved back over the same slots.
    for (size_t i = 0; i < keyed.size(); ++i)
        List.Frames[i] = std::move(keyed[i].second);
    // Each frame stores its own Index, which would still hold its old position without this
    // renumbering.
    List.ReIndexFrameList();
}

} // namespace

std::unique_ptr<TStorageStream>
TStorageStreamFramesBase::FilterByString(const QString& SubFramePath, const QString& Value,
                                         bool CaseSensitive) const {
    // With CaseSensitive false, "abc" matches a stored "ABC"; the whole text must be equal, not
    // only a part of it.
    const Qt::CaseSensitivity cs = CaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    return Filter(*this, SubFramePath, [&](const TStorageStreamFrame& v) {
        return v.GetText().compare(Value, cs) == 0;
    });
}

std::unique_ptr<TStorageStream>
TStorageStreamFramesBase::FilterByStringContains(const QString& SubFramePath, const QString& Value,
                                                 bool CaseSensitive) const {
    // Keeps frames whose text holds Value anywhere; for example, "rock" with case ignored matches
    // "Hard Rock".
    const Qt::CaseSensitivity cs = CaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    return Filter(*this, SubFramePath,
                  [&](const TStorageStreamFrame& v) { return v.GetText().contains(Value, cs); });
}

std::unique_ptr<TStorageStream> TStorageStreamFramesBase::FilterByInteger(const QString& Path,
                                                                          int64_t Value) const {
    // A single value is a range of width one: FilterByInteger(p, 7) keeps only frames whose value
    // is 7.
    return FilterByIntegerRange(Path, Value, Value);
}

std::unique_ptr<TStorageStream> TStorageStreamFramesBase::FilterByIntegerRange(const QString& Path,
                                                                               int64_t Min,
                                                                               int64_t Max) const {
    // Both bounds are inclusive, and Min greater than Max yields an empty view.
    return Filter(*this, Path, [&](const TStorageStreamFrame& v) {
        const int64_t x = v.GetInteger();
        return x >= Min && x <= Max;
    });
}

std::unique_ptr<TStorageStream> TStorageStreamFramesBase::FilterByUInteger(const QString& Path,
                                                                           uint64_t Value) const {
    return FilterByUIntegerRange(Path, Value, Value);
}

std::unique_ptr<TStorageStream>
TStorageStreamFramesBase::FilterByUIntegerRange(const QString& Path, uint64_t Min,
                                                uint64_t Max) const {
    // The comparison is unsigned, so values above INT64_MAX order correctly here, unlike in the
    // signed range.
    return Filter(*this, Path, [&](const TStorageStreamFrame& v) {
        const uint64_t x = v.GetIntegerU();
        return x >= Min && x <= Max;
    });
}

std::unique_ptr<TStorageStream> TStorageStreamFramesBase::FilterByFloat(const QString& Path,
                                                                        double Value) const {
    return FilterByFloatRange(Path, Value, Value);
}

std::unique_ptr<TStorageStream>
TStorageStreamFramesBase::FilterByFloatRange(const QString& Path, double Min, double Max) const {
    // A NaN value never matches, because every comparison with NaN is false.
    return Filter(*this, Path, [&](const TStorageStreamFrame& v) {
        const double x = v.GetFloat();
        return x >= Min && x <= Max;
    });
}

std::unique_ptr<TStorageStream>
TStorageStreamFramesBase::FilterByDate(const QString& Path, const QDateTime& Value) const {
    return FilterByDateRange(Path, Value, Value);
}

std::unique_ptr<TStorageStream>
TStorageStreamFramesBase::FilterByDateRange(const QString& Path, const QDateTime& Min,
                                            const QDateTime& Max) const {
    // QDateTime comparison applies, and an invalid date from a frame is compared the same way as
    // any other value.
    return Filter(*this, Path, [&](const TStorageStreamFrame& v) {
        const QDateTime x = v.GetDateTime();
        return x >= Min && x <= Max;
    });
}

void TStorageStreamFramesBase::SortByString(const QString& Path, bool Descending) {
    // QString operator< compares UTF-16 code units, so the order is case-sensitive and "B" sorts
    // before "a".
    SortList<QString>(*this, Path, Descending,
                      [](const TStorageStreamFrame& v) { return v.GetText(); });
}

void TStorageStreamFramesBase::SortByInteger(const QString& Path, bool Descending) {
    SortList<int64_t>(*this, Path, Descending,
                      [](const TStorageStreamFrame& v) { return v.GetInteger(); });
}

void TStorageStreamFramesBase::SortByIntegerU(const QString& Path, bool Descending) {
    SortList<uint64_t>(*this, Path, Descending,
                       [](const TStorageStreamFrame& v) { return v.GetIntegerU(); });
}

void TStorageStreamFramesBase::SortByFloat(const QString& Path, bool Descending) {
    SortList<double>(*this, Path, Descending,
                     [](const TStorageStreamFrame& v) { return v.GetFloat(); });
}

void TStorageStreamFramesBase::SortByDate(const QString& Path, bool Descending) {
    SortList<QDateTime>(*this, Path, Descending,
                        [](const TStorageStreamFrame& v) { return v.GetDateTime(); });
}

// Sorts the children of the frame found at FramePath, not this list. Returns false and changes
// nothing when the path does not resolve.
#define LW_SORT_FRAMES(Name, Inner)                                                                \
    bool TStorageStreamFramesBase::Name(const QString& FramePath, const QString& SubFramePath,     \
                                        bool Descending) {                                         \
        TStorageStreamFrame* f = FindFrame(FramePath);                                             \
        if (!f)                                                                                    \
            return false;                                                                          \
        f->Inner(SubFramePath, Descending);                                                        \
        return true;                                                                               \
    }

LW_SORT_FRAMES(SortFramesByString, SortByString)
LW_SORT_FRAMES(SortFramesByInteger, SortByInteger)
LW_SORT_FRAMES(SortFramesByIntegerU, SortByIntegerU)
LW_SORT_FRAMES(SortFramesByFloat, SortByFloat)
LW_SORT_FRAMES(SortFramesByDate, SortByDate)
