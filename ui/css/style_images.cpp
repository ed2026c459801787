// Images in styles: registrations of a context's url()s, loading on the UI
// thread, parallel decode batches and raster jobs of vector images.
#include "ui/css/style_images.h"

#include <algorithm>
#include <cmath>

#include "base/file_path.h"
#include "base/logger.h"
#include "base/process_services.h"
#include "base/run_loop.h"
#include "base/text_id.h"
#include "base/thread_pool.h"
#include "render/bitmap_fragments.h"
#include "ui/css/css_bitmap_cache.h"
#include "ui/css/style_engine.h"
#include "ui/style/css_box_painter.h"

namespace qv::css {

namespace {

StyleImageHost gHost;
async::ThreadPool* gPool = nullptr;

async::ThreadPool& imagePool(uint32_t minWorkers) {
    if (gPool) {
        gPool->grow(minWorkers);
        return *gPool;
    }
    if (gHost.pool) return *gHost.pool(minWorkers);
    static async::ThreadPool own(2);
    own.grow(std::min<uint32_t>(minWorkers, 2));
    return own;
}

void requestRepaint() {
    if (gHost.requestRepaint) gHost.requestRepaint(1);
}

int32_t roundHalfAway(float v) {
    return int32_t(v >= 0 ? v + 0.5f : v - 0.5f);
}

uint64_t squareBox(int32_t rasterSize) {
    return rasterSize > 0 ? packImageSize(rasterSize, rasterSize) : 0;
}

int32_t decodeFile(std::string_view path, int16_t dpi, ImageBuffer& out, int32_t rasterSize,
                   bool compressed) {
    const ImageServices& s = imageServices();
    if (!s.decodeImageFile) return 1;
    return s.decodeImageFile(path, uint16_t(dpi), out, squareBox(rasterSize), compressed);
}

// Shared by the caller of forEachOnImagePool and its worker tasks: the
// task and its user data are touched only for indices below the count, all
// of which have run when the caller returns; a helper that starts later
// finds no index left and touches the loop alone.
struct ParallelLoop {
    uint32_t count = 0;
    void (*task)(void* user, uint32_t i) = nullptr;
    void* user = nullptr;
    std::atomic<uint32_t> next{0};
    std::atomic<uint32_t> done{0};

    void run() {
        for (uint32_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) {
            task(user, i);
            if (done.fetch_add(1) + 1 == count) done.notify_all();
        }
    }
    // Sleeps (no spinning on the processor the helpers need) until every
    // index has run.
    void waitDone() {
        for (uint32_t seen = done.load(); seen < count; seen = done.load()) done.wait(seen);
    }
};

void decodeJob(void* user, uint32_t i) {
    DecodeJob& job = static_cast<DecodeJob*>(user)[i];
    job.ok = decodeFile(std::string_view(job.path, job.pathLength), job.dpi, job.pixels, job.rasterSize,
                        true) == 0;
}

void rasterizeImageJob(ImageRasterJob* job) {
    job->result = new ImageBuffer();
    if (decodeFile(job->path.sv(), job->dpi, *job->result, job->rasterSize, true) != 0) {
        delete job->result;
        job->result = nullptr;
    }
    async::postToUIThread([job]() { EngineStyleContext::completeImageRaster(job); });
}

bool samePath(const jx::ImmutableString& a, std::string_view b) {
    return a.sv() == b;
}

} // namespace

uint16_t imageDpiForScale(float scale) {
    return uint16_t(roundHalfAway(scale * 96));
}

int32_t rasterSizeFor(float size, float scale) {
    if (!(size > 0)) return 0;
    return std::max(1, roundHalfAway(size * scale));
}

void setStyleImageHost(const StyleImageHost& host) {
    gHost = host;
    imageServices().forEachParallel = &forEachOnImagePool;
}

void setStyleImagePool(async::ThreadPool* pool) {
    gPool = pool;
    imageServices().forEachParallel = &forEachOnImagePool;
}

void forEachOnImagePool(uint32_t count, void (*task)(void* user, uint32_t i), void* user) {
    if (count == 0 || !task) return;
    auto loop = std::make_shared<ParallelLoop>();
    loop->count = count;
    loop->task = task;
    loop->user = user;
    // Helpers only for the processors this process may use besides the
    // caller's own: on one processor the caller runs every index itself.
    const uint32_t helpers = std::min(count - 1, async::usableProcessorCount() - 1);
    if (helpers > 0) {
        async::ThreadPool& pool = imagePool(helpers);
        for (uint32_t i = 0; i < helpers; ++i)
            if (!pool.enqueue([loop]() { loop->run(); })) break;
    }
    loop->run();
    loop->waitDone();
}

void decodeInParallel(DecodeJob* jobs, uint32_t count) {
    if (jobs) forEachOnImagePool(count, &decodeJob, jobs);
}

// ---- the context's images ----

void EngineStyleContext::bindImageTable() {
    images.setMissHook(
        [](void* user, uint32_t key) { return static_cast<EngineStyleContext*>(user)->resolveImage(key); },
        this);
    images.setPixelLoader(
        [](void* user, uint32_t key, ImageBuffer& out) {
            return static_cast<EngineStyleContext*>(user)->loadImagePixels(key, out);
        },
        this);
}

int32_t EngineStyleContext::imageRasterSize(const ImageRegistration& r) const {
    return rasterSizeFor(r.size, rasterScale);
}

BitmapFragment* EngineStyleContext::registerImage(std::string_view keyText, std::string_view url,
                                                  uint32_t mode, bool warnIfMissing, bool deferLoad) {
    const uint32_t key = QVID(keyText).value;
    int32_t i = imageIndex.findValue(key);
    if (key == imageIndex.kEmptyKey)
        for (i = int32_t(imageRegistrations.size()) - 1; i >= 0 && imageRegistrations[i].key != key; --i) {
        }
    for (; i >= 0; i = imageRegistrations[size_t(i)].previous) {
        ImageRegistration& r = imageRegistrations[size_t(i)];
        if (!samePath(r.path, url)) continue;
        r.mode = mode;
        return r.loaded ? images.held(key) : nullptr;
    }
    ImageRegistration r;
    r.key = key;
    r.path = jx::ImmutableString(jx::StringView(url.data(), url.size()));
    r.mode = mode;
    r.previous = imageIndex.findValue(key);
    if (key == imageIndex.kEmptyKey)
        for (int32_t j = int32_t(imageRegistrations.size()) - 1; j >= 0; --j)
            if (imageRegistrations[size_t(j)].key == key) {
                r.previous = j;
                break;
            }
    imageRegistrations.push_back(std::move(r));
    imageSortedKeysDirty = 1;
    const int32_t index = int32_t(imageRegistrations.size() - 1);
    if (const int64_t slot = imageIndex.find(key); slot >= 0) imageIndex.erase(uint64_t(slot));
    imageIndex.insert(key, index);
    if (deferLoad || isSvgPath(url)) return nullptr;
    loadImageNow(imageRegistrations.back());
    BitmapFragment* f = images.held(key);
    if (!f && warnIfMissing) {
        jx::Logger& log = threadLogger();
        if (log.level() >= 1 && log.level() <= 4)
            log.log(jx::kLogWarning,
                    "CSS: registerImage failed for url(\"%.*s\") - file not found via VirtualFileSystem",
                    int(std::min<size_t>(url.size(), 0x7FFFFFFF)), url.data());
    }
    return f;
}

ImageRegistration* EngineStyleContext::setImageSize(uint32_t key, float size) {
    ImageRegistration* r = findImage(key);
    if (!r) return nullptr;
    r->size = size > 0 ? size : 0;
    r->loaded = 0;
    return r;
}

float EngineStyleContext::imageSize(uint32_t key) {
    const ImageRegistration* r = findImage(key);
    return r ? r->size : 0;
}

uint32_t EngineStyleContext::imageMode(uint32_t key) {
    const ImageRegistration* r = findImage(key);
    return r ? r->mode : 0;
}

void EngineStyleContext::requestImage(uint32_t key) {
    if (ImageRegistration* r = findImage(key); r && !r->loaded && !r->inFlight) loadImageNow(*r);
}

void EngineStyleContext::rebuildImageIndex() {
    imageSortedKeysDirty = 0;
    imageSortedKeys.resize(imageRegistrations.size());
    for (size_t i = 0; i < imageRegistrations.size(); ++i)
        imageSortedKeys[i] = {imageRegistrations[i].key, uint32_t(i)};
    std::sort(imageSortedKeys.begin(), imageSortedKeys.end());
}

ImageRegistration* EngineStyleContext::findImage(uint32_t key) {
    if (imageSortedKeysDirty) rebuildImageIndex();
    auto end = std::upper_bound(imageSortedKeys.begin(), imageSortedKeys.end(),
                                std::pair<uint32_t, uint32_t>{key, 0xFFFFFFFFu});
    if (end == imageSortedKeys.begin() || std::prev(end)->first != key) return nullptr;
    return &imageRegistrations[std::prev(end)->second];
}

BitmapFragment* EngineStyleContext::loadImageNow(ImageRegistration& r) {
    r.loaded = 1;
    return images.getOrRender(r.key, r.path.sv(), imageDpiForScale(rasterScale), r.mode, imageRasterSize(r));
}

BitmapFragment* EngineStyleContext::resolveImage(uint32_t key) {
    if (ImageRegistration* r = findImage(key)) {
        if (r->loaded || r->inFlight) return nullptr;
        if (isSvgPath(r->path.sv()))
            startImageRaster(*r);
        else
            loadImageNow(*r);
        return images.held(key);
    }
    for (EngineStyleContext* p = parent; p; p = p->parent) {
        if (!p->findImage(key)) continue;
        if (BitmapFragment* f = p->images.held(key)) return f;
        return p->resolveImage(key);
    }
    return nullptr;
}

bool EngineStyleContext::loadImagePixels(uint32_t key, ImageBuffer& out) {
    if (imageSortedKeysDirty) rebuildImageIndex();
    auto it = std::lower_bound(imageSortedKeys.begin(), imageSortedKeys.end(),
                               std::pair<uint32_t, uint32_t>{key, 0});
    for (; it != imageSortedKeys.end() && it->first == key; ++it) {
        const ImageRegistration& r = imageRegistrations[it->second];
        if (r.path.empty()) continue;
        if (decodeFile(r.path.sv(), int16_t(imageDpiForScale(rasterScale)), out, 0, false) == 0) return true;
    }
    return parent ? parent->loadImagePixels(key, out) : false;
}

void EngineStyleContext::startImageRaster(ImageRegistration& r) {
    const uint16_t dpi = imageDpiForScale(rasterScale);
    const int32_t size = imageRasterSize(r);
    if (sharedImageStore().getRefCount(makeImageFragmentKey(r.path.sv(), dpi, size, r.mode)) != 0) {
        loadImageNow(r);
        return;
    }
    if (rasterJobsInFlight >= kMaxRasterJobsInFlight) return;
    if (!imageLoadHub) imageLoadHub = std::make_shared<ImageLoadHub>(ImageLoadHub{this});
    auto* job =
        new ImageRasterJob{imageLoadHub, r.path, nullptr, r.key, imageGeneration, size, int16_t(dpi), r.mode};
    if (imagePool(1).enqueue([job]() { rasterizeImageJob(job); })) {
        r.inFlight = 1;
        ++rasterJobsInFlight;
        return;
    }
    delete job;
    loadImageNow(r);
}

void EngineStyleContext::completeImageRaster(ImageRasterJob* job) {
    if (EngineStyleContext* c = job->hub->context) {
        if (c->rasterJobsInFlight > 0) --c->rasterJobsInFlight;
        ImageRegistration* r = c->imageGeneration == job->generation ? c->findImage(job->key) : nullptr;
        if (r && r->inFlight) {
            r->loaded = 1;
            r->inFlight = 0;
            const ImageBuffer* px = job->result;
            if (px && px->width() > 0 && px->height() > 0 && px->pixels() && !c->images.held(job->key)) {
                c->images.getOrAddDecoded(job->key, job->path.sv(), uint16_t(job->dpi), job->mode,
                                          job->rasterSize, *px);
                ++boxPainterCacheGeneration; // cached layers drawn without it
                requestRepaint();
            }
        }
    }
    delete job->result;
    delete job;
}

void EngineStyleContext::flushDecodeBatch(DecodeJob* jobs, const uint32_t* owners, uint32_t& count) {
    decodeInParallel(jobs, count);
    for (uint32_t j = 0; j < count; ++j) {
        ImageRegistration& r = imageRegistrations[owners[j]];
        r.loaded = 1;
        if (jobs[j].ok)
            images.getOrAddDecoded(r.key, r.path.sv(), uint16_t(jobs[j].dpi), r.mode, jobs[j].rasterSize,
                                   jobs[j].pixels);
        jobs[j].pixels.release();
    }
    count = 0;
}

void EngineStyleContext::decodeImages(const uint32_t* indices, size_t count) {
    DecodeJob jobs[kDecodeBatchSize];
    uint32_t owners[kDecodeBatchSize];
    uint32_t pending = 0;
    const uint16_t dpi = imageDpiForScale(rasterScale);
    for (size_t n = 0; n < count; ++n) {
        if (indices[n] >= imageRegistrations.size()) continue;
        ImageRegistration& r = imageRegistrations[indices[n]];
        if (r.loaded || r.inFlight) continue;
        const int32_t size = imageRasterSize(r);
        const uint32_t fragmentKey = makeImageFragmentKey(r.path.sv(), dpi, size, r.mode);
        if (std::any_of(jobs, jobs + pending,
                        [&](const DecodeJob& j) { return j.fragmentKey == fragmentKey; }))
            continue;
        if (sharedImageStore().getRefCount(fragmentKey) != 0 || images.held(r.key) || r.path.empty()) {
            loadImageNow(r);
            continue;
        }
        DecodeJob& job = jobs[pending];
        job.path = r.path.data(), job.pathLength = r.path.length();
        job.dpi = int16_t(dpi), job.rasterSize = size, job.fragmentKey = fragmentKey, job.ok = 0;
        owners[pending++] = indices[n];
        if (pending == kDecodeBatchSize) flushDecodeBatch(jobs, owners, pending);
    }
    if (pending) flushDecodeBatch(jobs, owners, pending);
    for (size_t n = 0; n < count; ++n)
        if (indices[n] < imageRegistrations.size()) {
            ImageRegistration& r = imageRegistrations[indices[n]];
            if (!r.loaded && !r.inFlight) loadImageNow(r);
        }
}

void EngineStyleContext::decodePendingImages() {
    std::vector<uint32_t> pending;
    for (size_t i = 0; i < imageRegistrations.size(); ++i)
        if (!imageRegistrations[i].loaded && !imageRegistrations[i].inFlight) pending.push_back(uint32_t(i));
    decodeImages(pending.data(), pending.size());
}

bool EngineStyleContext::setRasterScale(float scale) {
    const float clamped = clampRasterScale(scale);
    if (clamped == rasterScale) return false;
    rasterScale = clamped;
    reloadImagesForScale();
    return true;
}

void EngineStyleContext::reloadImagesForScale() {
    ++imageGeneration;
    ++boxPainterCacheGeneration;
    CSSBitmapCache::forgetOwner(&images);
    // Images the table owns (the bitmap cache's composites) were made at the
    // old scale: they go with their atlas regions and textures.
    images.dropUnshared();
    const uint16_t dpi = imageDpiForScale(rasterScale);
    std::vector<uint32_t> reload;
    for (size_t i = 0; i < imageRegistrations.size(); ++i) {
        ImageRegistration& r = imageRegistrations[i];
        if (findImage(r.key) != &r) continue;
        const bool wasLoaded = r.loaded;
        BitmapFragment* f = images.held(r.key);
        r.inFlight = 0;
        if (f && wasLoaded && f->sharedKey != 0 &&
            f->sharedKey == makeImageFragmentKey(r.path.sv(), dpi, imageRasterSize(r), r.mode))
            continue;
        if (f) images.remove(f);
        r.loaded = 0;
        if (wasLoaded) reload.push_back(uint32_t(i));
    }
    // Vector images the table holds for others (no registration of this
    // context names them) are rendered again at the new DPI where they are.
    images.rerasterizeAll(dpi);
    decodeImages(reload.data(), reload.size());
    requestRepaint();
}

void EngineStyleContext::promoteImageToTexture(uint32_t key, bool deferred, bool force) {
    ImageRegistration* r = findImage(key);
    if (!r || (r->size > 0 && !force) || r->mode == kPlaceTexture) return;
    BitmapFragment* f = images.held(key);
    if (r->loaded || (!deferred && f)) {
        if ((!f || imageIdRegion(f->imageId) != 0xFFFF) &&
            !images.getOrRerender(key, r->path.sv(), imageDpiForScale(rasterScale), kPlaceTexture,
                                  imageRasterSize(*r)))
            return;
    }
    r->mode = kPlaceTexture;
}

void EngineStyleContext::releaseImageTable() {
    CSSBitmapCache::forgetOwner(&images);
    images.releaseAll();
    ++imageGeneration;
    ++boxPainterCacheGeneration;
    for (ImageRegistration& r : imageRegistrations) r.loaded = r.inFlight = 0;
}

} // namespace qv::css
