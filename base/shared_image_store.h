#pragma once
// SharedImageStore: the process's decoded and placed images, shared by every
// image fragment table: one entry per shared key (made from the file path,
// DPI, box size and placement mode) with the placed image's id, its size and
// a reference count, so the same file at the same size is decoded and
// uploaded once. The store knows no textures: the drawing code installs the
// function that frees an image id.
#include <cstdint>

#include "base/hash_table.h"

namespace qv {

class SharedImageStore {
public:
    struct Entry {
        uint32_t imageId;
        uint64_t size; // width low, height high
        int32_t refCount;
    };
    using ReleaseImageFn = void (*)(uint32_t imageId);

    SharedImageStore() = default;
    SharedImageStore(const SharedImageStore&) = delete;
    SharedImageStore& operator=(const SharedImageStore&) = delete;
    // Deletes the entries without releasing their images.
    ~SharedImageStore() = default;

    // The process environment's store.
    static SharedImageStore& process();
    // Frees the images of released entries; without one they are forgotten.
    static void setReleaseImage(ReleaseImageFn release);

    // The entry with one more reference, or null.
    Entry* acquire(uint32_t sharedKey);
    // An entry with one reference; false when the table cannot take it.
    bool addEntry(uint32_t sharedKey, uint32_t imageId, uint64_t size);
    // One reference less; the last one frees the image and the entry. An
    // unknown key is ignored.
    void release(uint32_t sharedKey);
    int32_t getRefCount(uint32_t sharedKey) const;
    uint32_t entryCount() const { return table_.count(); }
    // Frees every image and deletes every entry (process shutdown).
    void releaseAllTextures();

    // The environment's own bookkeeping of the store.
    uint32_t counter = 0;
    uint8_t flag = 0;

private:
    jx::HashTableAutoDeleteOf<Entry> table_;
};

} // namespace qv
