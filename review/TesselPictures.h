#pragma once
// The results list: one card per match, with the file's name, folder, format, size in pixels and
// bytes, date and an EXIF summary beside its thumbnail. An entry is queued at once with its texts
// and a "Loading..." placeholder; a pool of loader threads decodes the thumbnail (at the screen's
// pixel density) and reads the EXIF summary, and hands them back through the list's queue.

#include "review/PictureLoaderPool.h"
#include "review/ResultsEntries.h"
#include "review/TesselFilesystem.h"

#include <QHash>

#include <memory>

class TPrompts;

class TTesselPictures : public TTesselFilesystem, public TResultsEntries {
    Q_OBJECT
public:
    TTesselPictures(TPrompts& Prompts, QWidget* Parent = nullptr);
    ~TTesselPictures() override;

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
    // Queues an entry for a regular picture file the picture code recognises; the thumbnail
    // follows from the loader pool.
    bool AddItem(const QString& FileName) override;
    void Clear(bool Animate) override;
    void ParseInQueue() override;
    void UpdateDisplay(bool Force) override;

    // The full file record of an entry, nullptr out of range.
    const TTesselPictureData* PictureData(int32_t Index) const;
    // Created on the first AddItem.
    TPictureLoaderPool* LoaderPool() const { return FPool.get(); }
    const TPictureLoaderThreadParameters& LoaderParameters() const { return FParameters; }

    // One job of the pool: the thumbnail, its "W x H" text and the EXIF summary as parts for
    // Parts (or only the picture, for Reloads, when the job is a reload). Runs on loader threads.
    static void LoadThumbnail(const TPictureLoaderThreadWork& Job,
                              const TPictureLoaderThreadParameters& Parameters,
                              TTesselThreadMessageQueue& Parts, TTesselThreadMessageQueue& Reloads);

protected:
    void ItemSelectChanged(TTesselItem& Item, bool Selected) override;
    void ItemTakenIn(TTesselItem& Item) override;
    void ItemFreed(TTesselItem& Item) override;
    void ItemFileNameChanged(TTesselItem& Item, const QString& OldFileName) override;
    void ThumbnailNeeded(TTesselItem& Item) override;

private:
    void EnsurePool();
    TPictureLoaderThreadWork MakeJob(const TTesselItem& Item) const;

    QHash<QString, int32_t> FNames; // entries listed or queued, by file name
    int32_t FQueuedEntries = 0;
    TTesselThreadMessageQueue FReloads;
    TPictureLoaderThreadParameters FParameters;
    // Last, so its workers stop before anything they deliver to goes away.
    std::unique_ptr<TPictureLoaderPool> FPool;
};
