// Loads arbitrary bytes as a container (loaded and opened), reads every frame with every getter,
// decompresses, and checks that saving and loading again gives the same bytes.

#include "database/StorageStream.h"

#include <cstdlib>

namespace {

// Each frame is itself a frame list, so the walk recurses into every child with Depth one higher.
// The getters' results are discarded: only that they return matters.
void ReadAll(TStorageStreamFramesBase& List, int Depth) {
    for (const auto& f : List.Frames) {
        (void)f->GetText();
        (void)f->GetTextInformation();
        (void)f->GetUserDefinedURLLink();
        (void)f->GetDateTime();
        (void)f->GetTXXX();
        (void)f->GetUFID();
        (void)f->GetGEOB();
        (void)f->GetInteger();
        (void)f->GetIntegerU64();
        (void)f->GetFloat();
        (void)f->CRC32Valid();
        // Only compressed frames are inflated, into a stream thrown away afterwards.
        if (f->Compressed) {
            TMemoryStream out;
            (void)f->DeCompressToStream(out);
        }
        ReadAll(*f, Depth + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    {
        // This scope ends s before the memory-opened container below is made.
        TStorageStream s("    ");
        s.CRC.CRCStatusScan = sscrcssValidate;
        s.SetOnFrameCRC32Error([](TStorageStream*, TStorageStreamFrame*) {});
        TReadMemoryStream in(Data, int64_t(Size));
        // The input's size parity picks the second argument, so both settings get covered. A
        // nonzero result is a refusal and ends the run.
        if (s.LoadFromStream(in, Size % 2 == 0) != 0)
            return 0;
        ReadAll(s, 0);
        s.FindFrame("a->b->c");

        TMemoryStream first;
        // When the first save succeeds, reloading its output must succeed and a second save must
        // give identical bytes; either failure aborts so the fuzzer records the input.
        const int32_t saved = s.SaveToStream(first, false, true);
        if (saved == 0) {
            TStorageStream again("    ");
            first.Seek(0);
            if (again.LoadFromStream(first, false) != 0)
                abort();
            TMemoryStream second;
            if (again.SaveToStream(second, false, false) != 0 || second.Bytes() != first.Bytes())
                abort();
        }
    }
    // A second path over the same bytes: opened in place, walked, deflashed and closed, then
    // walked again after Close.
    TStorageStream opened("    ");
    if (opened.OpenFromMemory(Data, int64_t(Size)) == 0) {
        ReadAll(opened, 0);
        opened.DeflashAllFrames();
        opened.Close();
        ReadAll(opened, 0);
    }
    return 0;
}
