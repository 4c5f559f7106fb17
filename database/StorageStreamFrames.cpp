// Frame lists: adding, finding and deleting frames, and the by-name and by-index accessors.

#include "database/StorageStream.h"

namespace {

// The separator splits paths into one ID per level; AddFrame rejects IDs that contain it, so each
// ID is a single path step.
const QString kPathSeparator = QStringLiteral("->");

template <class Fn> TStorageStreamFrame* SetOn(TStorageStreamFrame* Frame, Fn&& Setter) {
    // A missing frame makes every setter built on this return nullptr without changing anything.
    return Frame ? Setter(Frame) : nullptr;
}

template <class T, class Fn> T GetFrom(const TStorageStreamFrame* Frame, Fn&& Getter) {
    // A missing frame reads as a value-initialised T, so GetInteger32 gives 0 and GetText gives an
    // empty string, just as a stored zero or an empty text would.
    return Frame ? Getter(Frame) : T{};
}

} // namespace

TStorageStreamFramesBase::~TStorageStreamFramesBase() = default;

// Each frame starts with an empty memory stream, so Stream is non-null for frames built here; the
// reader may replace it with a view into its source.
TStorageStreamFrame::TStorageStreamFrame() : Stream(std::make_unique<TMemoryStream>()) {}

TStorageStreamFrame::~TStorageStreamFrame() = default;

TStorageStreamFrame* TStorageStreamFramesBase::AddFrame(const QString& FrameID) {
    // No check for duplicates is made: two frames may share an ID, and lookups return the first of
    // them.
    if (FrameID.contains(kPathSeparator))
        throw EStorageStreamError(QStringLiteral(
            "Storage Stream frame name must not contain the \"->\" character pair."));
    return AddFrameInGroup(FrameID, FGroupingContext);
}

TStorageStreamFrame* TStorageStreamFramesBase::AddFrameInGroup(const QString& FrameID,
                                                               int64_t Group) {
    auto frame = std::make_shared<TStorageStreamFrame>();
    frame->ID = FrameID;
    frame->FGroupIdentifier = Group;
    // Group 0 means no grouping: GroupingIdentity stays false, so FrameSize adds no 8-byte group
    // field.
    frame->GroupingIdentity = Group != 0;
    frame->Parent = this;
    // Root is copied from this list, so a frame added under a list whose Root is null also has a
    // null Root.
    frame->Root = Root;
    frame->Index = Frames.size();
    if (Frames.size() == Frames.capacity())
        Frames.reserve(Frames.size() + 1024);
    Frames.push_back(frame);
    return frame.get();
}

// Each step of the path searches the current list for the first frame with that ID whose group
// identifier equals this starting list's FGroupingContext, and that context is used at every
// level. For example, "A->B" finds A here and then B among A's children; any missing step returns
// nullptr.
TStorageStreamFrame* TStorageStreamFramesBase::FindFrame(const QString& Path) const {
    const TStorageStreamFramesBase* list = this;
    TStorageStreamFrame* found = nullptr;
    for (const QString& id : Path.split(kPathSeparator)) {
        found = nullptr;
        for (const auto& f : list->Frames) {
            if (f->FGroupIdentifier == FGroupingContext && f->ID == id) {
                found = f.get();
                break;
            }
        }
        if (!found)
            return nullptr;
        list = found;
    }
    return found;
}

// Searches this list only, with no path splitting, and returns the first match's index or -1.
int64_t TStorageStreamFramesBase::FrameExists(const QString& FrameID) const {
    for (size_t i = 0; i < Frames.size(); ++i)
        if (Frames[i]->FGroupIdentifier == FGroupingContext && Frames[i]->ID == FrameID)
            return int64_t(i);
    return -1;
}

// Once a step is missing, every later step is added without searching, because a new frame has no
// children. For example, "A->B->C" with only A present adds B under A and C under B. The result is
// always non-null, since splitting always yields at least one ID.
TStorageStreamFrame* TStorageStreamFramesBase::FrameExistsOrAdd(const QString& Path) {
    TStorageStreamFramesBase* list = this;
    TStorageStreamFrame* frame = nullptr;
    bool adding = false;
    for (const QString& id : Path.split(kPathSeparator)) {
        frame = nullptr;
        if (!adding) {
            for (const auto& f : list->Frames) {
                if (f->FGroupIdentifier == FGroupingContext && f->ID == id) {
                    frame = f.get();
                    break;
                }
            }
        }
        if (!frame) {
            adding = true;
            frame = list->AddFrameInGroup(id, FGroupingContext);
        }
        list = frame;
    }
    return frame;
}

TStorageStreamFrame* TStorageStreamFramesBase::FrameAt(int64_t FrameIndex) const {
    // The negative case is ruled out first, so the unsigned comparison cannot wrap.
    return FrameIndex >= 0 && uint64_t(FrameIndex) < Frames.size()
               ? Frames[size_t(FrameIndex)].get()
               : nullptr;
}

bool TStorageStreamFramesBase::DeleteFrame(int64_t FrameIndex) {
    if (!FrameAt(FrameIndex))
        return false;
    // Erasing shifts later frames down, which ReIndexFrameList then reflects in their stored
    // Index.
    Frames.erase(Frames.begin() + FrameIndex);
    ReIndexFrameList();
    return true;
}

bool TStorageStreamFramesBase::DeleteFrame(const QString& FrameID) {
    // An unknown ID gives -1, which FrameAt rejects, so the call returns false.
    return DeleteFrame(FrameExists(FrameID));
}

void TStorageStreamFramesBase::DeleteAllFrames() {
    // Only this list's shared pointers are dropped; views made by Filter keep their frames alive.
    Frames.clear();
}

void TStorageStreamFramesBase::ReIndexFrameList() {
    for (size_t i = 0; i < Frames.size(); ++i)
        Frames[i]->Index = i;
}

int64_t TStorageStreamFramesBase::FrameTypeCount(TStorageStreamFrameType FrameType) const {
    int64_t n = 0;
    for (const auto& f : Frames)
        n += f->FrameType == FrameType;
    return n;
}

// Copies the frame and all its children recursively, giving each child's Parent the new copy. The
// copy's own Parent and Root are not assigned here.
std::shared_ptr<TStorageStreamFrame> TStorageStreamFrame::Clone() const {
    auto copy = std::make_shared<TStorageStreamFrame>();
    copy->FGroupingContext = FGroupingContext;
    copy->FGroupIdentifier = FGroupIdentifier;
    copy->Index = Index;
    copy->ID = ID;
    copy->FrameType = FrameType;
    copy->Size = Size;
    QByteArray payload = Payload();
    payload.detach(); // a view of an opened source must not outlive it in the copy
    copy->Stream->SetBytes(payload);
    // The copy carries no GEOB source stream, so only the payload bytes taken above are written
    // for it.
    copy->FSourceGEOBStream.reset();
    copy->Flags = Flags;
    copy->Compressed = Compressed;
    copy->Encrypted = Encrypted;
    copy->GroupingIdentity = GroupingIdentity;
    copy->DataLengthIndicator = DataLengthIndicator;
    copy->EncryptionMethod = EncryptionMethod;
    copy->EncryptionIDGUID = EncryptionIDGUID;
    copy->DataLengthIndicatorValue = DataLengthIndicatorValue;
    copy->ParentFrame = ParentFrame;
    copy->CRCWrite = CRCWrite;
    copy->CRCPresent = CRCPresent;
    copy->CRC32Value = CRC32Value;
    copy->Frames.reserve(Frames.size());
    for (const auto& child : Frames) {
        auto c = child->Clone();
        c->Parent = copy.get();
        copy->Frames.push_back(std::move(c));
    }
    return copy;
}

// ---- by-name and by-index accessors

#define LW_SET_BY_ID(Name, Params, Args)                                                           \
    TStorageStreamFrame* TStorageStreamFramesBase::Name(const QString& FrameID Params) {           \
        return SetOn(FrameExistsOrAdd(FrameID),                                                    \
                     [&](TStorageStreamFrame* f) { return f->Name Args; });                        \
    }
// Unlike the by-ID setters, which create the whole path through FrameExistsOrAdd (SetText("A->B",
// t) adds A and B when missing), by-index setters never add a frame; an index out of range returns
// nullptr.
#define LW_SET_BY_INDEX(Name, Params, Args)                                                        \
    TStorageStreamFrame* TStorageStreamFramesBase::Name(int64_t FrameIndex Params) {               \
        return SetOn(FrameAt(FrameIndex), [&](TStorageStreamFrame* f) { return f->Name Args; });   \
    }
// By-ID getters resolve "->" paths through FindFrame and never create frames.
#define LW_GET_BY_ID(Type, Name)                                                                   \
    Type TStorageStreamFramesBase::Name(const QString& FrameID) const {                            \
        return GetFrom<Type>(FindFrame(FrameID),                                                   \
                             [](const TStorageStreamFrame* f) { return f->Name(); });              \
    }
#define LW_GET_BY_INDEX(Type, Name)                                                                \
    Type TStorageStreamFramesBase::Name(int64_t FrameIndex) const {                                \
        return GetFrom<Type>(FrameAt(FrameIndex),                                                  \
                             [](const TStorageStreamFrame* f) { return f->Name(); });              \
    }
// Lets extra parameters and their arguments pass through a single macro argument without splitting
// at their commas.
#define LW_COMMA ,

LW_SET_BY_ID(SetText, LW_COMMA const QString& Text, (Text))
LW_SET_BY_INDEX(SetText, LW_COMMA const QString& Text, (Text))
LW_SET_BY_ID(SetTextUTF8, LW_COMMA const QString& Text, (Text))
LW_SET_BY_ID(SetTextANSI, LW_COMMA const QString& Text, (Text))
LW_SET_BY_ID(SetTextInformation, LW_COMMA const QString& D LW_COMMA const QString& T, (D, T))
LW_SET_BY_ID(SetTextInformationUTF8, LW_COMMA const QString& D LW_COMMA const QString& T, (D, T))
LW_SET_BY_ID(SetTextInformationLan,
             LW_COMMA TLanguageID L LW_COMMA const QString& D LW_COMMA const QString& T, (L, D, T))
LW_SET_BY_ID(SetTextInformationLanUTF8,
             LW_COMMA TLanguageID L LW_COMMA const QString& D LW_COMMA const QString& T, (L, D, T))
LW_SET_BY_ID(SetComment, LW_COMMA TLanguageID L LW_COMMA const QString& D LW_COMMA const QString& T,
             (L, D, T))
LW_SET_BY_ID(SetURL, LW_COMMA const QString& U, (U))
LW_SET_BY_ID(SetUserDefinedURLLink, LW_COMMA const QString& D LW_COMMA const QString& U, (D, U))
LW_SET_BY_ID(SetUserDefinedURLLinkUTF8, LW_COMMA const QString& D LW_COMMA const QString& U, (D, U))
LW_SET_BY_ID(SetDateTime, LW_COMMA const QDateTime& V, (V))
LW_SET_BY_ID(SetTXXX, LW_COMMA const QString& D LW_COMMA const QString& T, (D, T))
LW_SET_BY_ID(SetUFID, LW_COMMA const QString& O LW_COMMA const QByteArray& I, (O, I))
LW_SET_BY_ID(SetBytes, LW_COMMA const QByteArray& B, (B))
LW_SET_BY_INDEX(SetBytes, LW_COMMA const QByteArray& B, (B))
LW_SET_BY_ID(SetStream, LW_COMMA TStream& S, (S))
LW_SET_BY_ID(SetGEOB, LW_COMMA const TStorageStreamGEOB& V, (V))
LW_SET_BY_ID(SetGEOBFromFile,
             LW_COMMA const QString& M LW_COMMA const QString& P LW_COMMA const QString& D,
             (M, P, D))
LW_SET_BY_ID(SetInteger8, LW_COMMA int8_t V, (V))
LW_SET_BY_ID(SetIntegerU8, LW_COMMA uint8_t V, (V))
LW_SET_BY_ID(SetInteger16, LW_COMMA int16_t V, (V))
LW_SET_BY_ID(SetIntegerU16, LW_COMMA uint16_t V, (V))
LW_SET_BY_ID(SetInteger32, LW_COMMA int32_t V, (V))
LW_SET_BY_INDEX(SetInteger32, LW_COMMA int32_t V, (V))
LW_SET_BY_ID(SetIntegerU32, LW_COMMA uint32_t V, (V))
LW_SET_BY_ID(SetInteger64, LW_COMMA int64_t V, (V))
LW_SET_BY_INDEX(SetInteger64, LW_COMMA int64_t V, (V))
LW_SET_BY_ID(SetIntegerU64, LW_COMMA uint64_t V, (V))
LW_SET_BY_INDEX(SetIntegerU64, LW_COMMA uint64_t V, (V))
LW_SET_BY_ID(SetFloat32, LW_COMMA float V, (V))
LW_SET_BY_ID(SetFloat64, LW_COMMA double V, (V))
LW_SET_BY_INDEX(SetFloat64, LW_COMMA double V, (V))

LW_GET_BY_ID(QString, GetText)
LW_GET_BY_INDEX(QString, GetText)
LW_GET_BY_ID(TStorageStreamTextInformation, GetTextInformation)
LW_GET_BY_ID(TStorageStreamTextInformation, GetComment)
LW_GET_BY_ID(QString, GetURL)
LW_GET_BY_ID(TStorageStreamTextInformation, GetUserDefinedURLLink)
LW_GET_BY_ID(QDateTime, GetDateTime)
LW_GET_BY_ID(TStorageStreamTextInformation, GetTXXX)
LW_GET_BY_ID(TStorageStreamUFID, GetUFID)
LW_GET_BY_ID(QByteArray, GetBytes)
LW_GET_BY_INDEX(QByteArray, GetBytes)
LW_GET_BY_ID(TStorageStreamGEOB, GetGEOB)
LW_GET_BY_ID(int8_t, GetInteger8)
LW_GET_BY_ID(uint8_t, GetIntegerU8)
LW_GET_BY_ID(int16_t, GetInteger16)
LW_GET_BY_ID(uint16_t, GetIntegerU16)
LW_GET_BY_ID(int32_t, GetInteger32)
LW_GET_BY_INDEX(int32_t, GetInteger32)
LW_GET_BY_ID(uint32_t, GetIntegerU32)
LW_GET_BY_ID(int64_t, GetInteger64)
LW_GET_BY_INDEX(int64_t, GetInteger64)
LW_GET_BY_ID(uint64_t, GetIntegerU64)
LW_GET_BY_INDEX(uint64_t, GetIntegerU64)
LW_GET_BY_ID(int64_t, GetInteger)
LW_GET_BY_ID(uint64_t, GetIntegerU)
LW_GET_BY_ID(float, GetFloat32)
LW_GET_BY_ID(double, GetFloat64)
LW_GET_BY_ID(double, GetFloat)
LW_GET_BY_INDEX(double, GetFloat)

// ---- look-ups by a part of the payload

namespace {
// Searches only this list's direct frames, with the same group-context rule as FindFrame. Matches
// decodes each same-ID frame's payload until one passes, and the first passing frame is returned.
template <class Pred>
TStorageStreamFrame* FirstMatch(const TStorageStreamFramesBase& List, const QString& FrameID,
                                Pred&& Matches) {
    for (const auto& f : List.Frames)
        if (f->FGroupIdentifier == List.FGroupingContext && f->ID == FrameID && Matches(*f))
            return f.get();
    return nullptr;
}
} // namespace

TStorageStreamFrame*
TStorageStreamFramesBase::FindTextInformationFrame(const QString& FrameID,
                                                   const QString& Description) const {
    return FirstMatch(*this, FrameID, [&](const TStorageStreamFrame& f) {
        return f.GetTextInformation().Description == Description;
    });
}

TStorageStreamFrame*
TStorageStreamFramesBase::FindTXXXByDescription(const QString& Description) const {
    return FirstMatch(*this, QStringLiteral("TXXX"), [&](const TStorageStreamFrame& f) {
        return f.GetTXXX().Description == Description;
    });
}

TStorageStreamFrame* TStorageStreamFramesBase::SetTXXXByDescription(const QString& Description,
                                                                    const QString& Text) {
    // An existing TXXX with this description is updated in place, so repeated calls do not pile up
    // duplicate frames.
    TStorageStreamFrame* f = FindTXXXByDescription(Description);
    if (!f)
        f = AddFrame(QStringLiteral("TXXX"));
    return f->SetTXXX(Description, Text);
}

TStorageStreamFrame*
TStorageStreamFramesBase::FindCommentByDescription(const QString& FrameID,
                                                   const QString& Description) const {
    return FirstMatch(*this, FrameID, [&](const TStorageStreamFrame& f) {
        return f.GetComment().Description == Description;
    });
}

TStorageStreamFrame* TStorageStreamFramesBase::SetCommentByDescription(const QString& FrameID,
                                                                       TLanguageID Language,
                                                                       const QString& Description,
                                                                       const QString& Text) {
    // The language does not take part in the match: a comment with the same description but
    // another language is overwritten with the new language.
    TStorageStreamFrame* f = FindCommentByDescription(FrameID, Description);
    if (!f)
        f = AddFrame(FrameID);
    return f->SetComment(Language, Description, Text);
}

TStorageStreamFrame*
TStorageStreamFramesBase::FindUserDefinedURLLinkByDescription(const QString& FrameID,
                                                              const QString& Description) const {
    return FirstMatch(*this, FrameID, [&](const TStorageStreamFrame& f) {
        return f.GetUserDefinedURLLink().Description == Description;
    });
}

TStorageStreamFrame* TStorageStreamFramesBase::SetUserDefinedURLLinkByDescription(
    const QString& FrameID, const QString& Description, const QString& URL) {
    // The first frame with this ID and description is reused; only when none exists is a new frame
    // added under the current grouping context.
    TStorageStreamFrame* f = FindUserDefinedURLLinkByDescription(FrameID, Description);
    if (!f)
        f = AddFrame(FrameID);
    return f->SetUserDefinedURLLink(Description, URL);
}

TStorageStreamFrame*
TStorageStreamFramesBase::FindUFIDByOwnerIdentifier(const QString& FrameID,
                                                    const QString& OwnerIdentifier) const {
    return FirstMatch(*this, FrameID, [&](const TStorageStreamFrame& f) {
        return f.GetUFID().OwnerIdentifier == OwnerIdentifier;
    });
}

TStorageStreamFrame* TStorageStreamFramesBase::SetUFIDByOwnerIdentifier(
    const QString& FrameID, const QString& OwnerIdentifier, const QByteArray& Identifier) {
    // Matching is by owner identifier alone, so a later call with the same owner replaces that
    // frame's Identifier.
    TStorageStreamFrame* f = FindUFIDByOwnerIdentifier(FrameID, OwnerIdentifier);
    if (!f)
        f = AddFrame(FrameID);
    return f->SetUFID(OwnerIdentifier, Identifier);
}
