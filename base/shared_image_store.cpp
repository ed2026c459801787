/*
 * Counts the users of shared images: addEntry starts an entry at one reference, acquire adds one,
 * and release frees the image and its entry when the last one goes.
 */
#include "base/shared_image_store.h"

#include <new>

namespace qv {

namespace {
SharedImageStore::ReleaseImageFn gReleaseImage = nullptr;

void releaseImage(uint32_t id) {
    if (gReleaseImage) gReleaseImage(id);
}
} // namespace

void SharedImageStore::setReleaseImage(ReleaseImageFn release) {
    gReleaseImage = release;
}

SharedImageStore::Entry* SharedImageStore::acquire(uint32_t key) {
    Entry* e = table_.get(key);
    if (e) ++e->refCount;
    return e;
}

bool SharedImageStore::addEntry(uint32_t key, uint32_t id, uint64_t size) {
    auto* e = new (std::nothrow) Entry{id, size, 1};
    if (!e) return false;
    if (!table_.add(key, e)) {
        // The key was not taken, so the entry is deleted, but the image id is not released here.
        delete e;
        return false;
    }
    return true;
}

void SharedImageStore::release(uint32_t key) {
    Entry* e = table_.get(key);
    if (!e || --e->refCount > 0) return;
    releaseImage(e->imageId);
    delete table_.remove(key);
}

int32_t SharedImageStore::getRefCount(uint32_t key) const {
    const Entry* e = table_.get(key);
    return e ? e->refCount : 0;
}

// Reference counts are ignored, so no Entry pointer from acquire may be used afterwards.
void SharedImageStore::releaseAllTextures() {
    jx::HashTableOf<Entry>::Iterator it(table_);
    while (Entry* e = it.next()) releaseImage(e->imageId);
    table_.clear();
}

} // namespace qv
