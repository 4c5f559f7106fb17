#pragma once
// A file mapped read-only into memory for as long as anything uses it, for readers that take
// their values straight from the file's bytes.
//
// The mapping shows the file as it was opened: a file replaced by renaming another over it (as
// every save does) keeps its old content here. A file cut short while it is mapped would make
// the kernel raise SIGBUS on the pages past its new end; here such a page reads as zeros
// instead, and the mapping notes that it was damaged.

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

class TStorageStreamMapping {
public:
    // Null when the file cannot be opened or mapped.
    static std::shared_ptr<const TStorageStreamMapping> Open(const QString& FileName);
    ~TStorageStreamMapping();
    TStorageStreamMapping(const TStorageStreamMapping&) = delete;
    TStorageStreamMapping& operator=(const TStorageStreamMapping&) = delete;

    const uint8_t* Data() const { return FData; }
    // The file's size when it was opened; every byte below it can be read.
    int64_t Size() const { return FSize; }
    // Whether a page past the file's end was read since it was opened (the file was cut short
    // by someone else): what was read there were zeros, not the file's bytes.
    bool Damaged() const;
    // Whether Address lies in a mapping that read zeros past its file's end.
    static bool DamagedAt(const void* Address);
    // Whether the bytes are the file's mapping (false: a copy read into memory).
    bool Mapped() const { return FGuard >= 0; }

private:
    TStorageStreamMapping() = default;
    const uint8_t* FData = nullptr;
    int64_t FSize = 0;
    size_t FMappedLength = 0;
    int FGuard = -1;            // slot of the SIGBUS guard, -1 when the file was read instead
    std::vector<uint8_t> FCopy; // the file's bytes when no guard slot was free
};

// Brings the pages of a large mapped file into the process in order, on another processor,
// while a reader goes through the file from its start, so the reader does not stop for a page
// fault every few entries. Stops at the file's end or when it goes out of scope.
class TStorageStreamPrefault {
public:
    // Files smaller than MinimumSize are left to the reader: they are mapped in before a
    // thread would have started.
    explicit TStorageStreamPrefault(const TStorageStreamMapping& Mapping,
                                    int64_t MinimumSize = int64_t(64) << 20);
    // Stops where it is.
    ~TStorageStreamPrefault();
    // Waits until it has gone through the whole file.
    void Finish();
    TStorageStreamPrefault(const TStorageStreamPrefault&) = delete;
    TStorageStreamPrefault& operator=(const TStorageStreamPrefault&) = delete;

private:
    std::atomic<bool> FStop{false};
    std::thread FThread;
};
