// Cacheable lists: replayed from their recorded geometry while the drawing
// scale stays within the tolerance of the scale it was built at, rebuilt
// (drawing and recording in one walk) otherwise.
#include <algorithm>
#include <cstring>
#include <new>

#include "render/draw_context.h"
#include "render/geometry_cache.h"
#include "render/tessellation_job.h"

namespace qv {

namespace {
// Bit 16 marks a list-relative handle: 0x10003 with base 40 gives 43, while 0x00003 gives 3
// whatever the base. kNoPaint also has that bit set, so it must be caught first or it would turn
// into 0xFFFF plus the base.
uint32_t resolve(uint32_t handle, uint32_t base) {
    if (handle == kNoPaint) return 0xFFFFFFFF;
    const uint32_t index = handle & 0xFFFF;
    return (handle >> 16) & 1 ? index + base : index;
}

// Dropped CPU meshes still count as geometry, since their item summaries can be drawn from the GPU
// mesh. A cache that recorded nothing returns false, so replayCacheable rebuilds it instead of
// letting it stand in as stale.
bool hasGeometry(const GeometryCache& cache) {
    return !cache.meshes.empty() || cache.meshesDropped;
}

// No command that fills or strokes with a paint or pattern, nor a dashed
// stroke: such a list is drawn from the GPU mesh alone.
bool colourOnly(const DrawListRecord& record) {
    // The test relies on the opcode order: kOpFillColor (14) lies below the range, kOpStrokeColor
    // (18) is let through by name, and 16, 17 and 19 to 22 end the walk. Those are replayed by
    // drawCachedCommand from the CPU meshes, which must then be kept.
    CommandReader reader(record);
    uint32_t op = 0, size = 0;
    const uint8_t* payload = nullptr;
    while (reader.next(op, payload, size))
        if (op >= kOpFillPaint && op <= 23 && op != kOpStrokeColor) return false;
    return true;
}
} // namespace

void DrawContext::releaseCachedMesh(GeometryCache& cache) {
    if (!cache.gpuMesh) return;
    if (callbacks_.deleteBuffer) queueMeshDeletion(cache.gpuMesh);
    addCounter(kStatResident, -int64_t(cache.gpuBytes));
    cache.gpuMesh = nullptr;
    cache.gpuBytes = 0;
}

void DrawContext::uploadCachedMesh(const DrawListRecord& record, GeometryCache& cache) {
    if (cache.uploadTried || !callbacks_.createMesh || vframe_->stencilRecording || cache.builtInClipShape)
        return;
    // Set before the attempt, so a failed upload is not retried on every replay while the flag
    // stands.
    cache.uploadTried = true;
    if (!cache.gpuMesh && !cache.upload(callbacks_)) return;
    addCounter(kStatMeshUpload, cache.gpuBytes);
    addCounter(kStatResident, cache.gpuBytes);
    if (cache.meshesDropped || !colourOnly(record)) return;
    // The table size is taken out before dropCpuMeshes and added again after it, because the drop
    // can change what tableBytes() measures.
    addCounter(kStatTableBytes, -int64_t(cache.tableBytes()));
    addCounter(kStatCachedBytes, -int64_t(cache.dropCpuMeshes()));
    addCounter(kStatTableBytes, int64_t(cache.tableBytes()));
}

// Extends the last batch when the new indices follow on directly under the same mesh, transform
// and alpha: a batch over indices 0 to 29 followed by 12 indices from 30 becomes one batch of 42.
// A range with repeats is never merged, since the repeats apply to a batch as a whole.
void DrawContext::appendRetainedRange(void* mesh, uint32_t firstIndex, uint32_t indexCount,
                                      uint32_t repeatBase, uint32_t repeatCount) {
    ViewportFrame& f = *vframe_;
    const ReplayState& s = state();
    if (!f.breakMain && f.batchCount && repeatCount == 0) {
        GpuBatch& last = f.batches[f.batchCount - 1];
        RetainedMeshData d;
        std::memcpy(&d, last.kindData, sizeof d);
        if (last.kind == kBatchRetainedMesh && d.mesh == mesh && d.repeatCount == 0 &&
            d.firstIndex + d.indexCount == firstIndex && d.alpha == s.alpha &&
            std::memcmp(d.transform, s.m, sizeof d.transform) == 0) {
            d.indexCount += indexCount;
            last.indexCount = d.indexCount;
            std::memcpy(last.kindData, &d, sizeof d);
            return;
        }
    }
    f.breakMain = true;
    GpuBatch* b = reserveNewBatch(0, 0, kBatchRetainedMesh, 0xFFFF);
    if (!b) return;
    RetainedMeshData d{mesh, firstIndex, indexCount, {}, s.alpha, repeatBase, repeatCount};
    std::memcpy(d.transform, s.m, sizeof d.transform);
    std::memcpy(b->kindData, &d, sizeof d);
    b->firstIndex = firstIndex;
    b->indexCount = indexCount;
    addCounter(kStatRetainedBatches, 1);
}

void DrawContext::drawMeshRanges(const GeometryCache& cache, uint32_t item) {
    if (cache.meshesDropped) {
        if (item >= cache.itemSummaries.size()) return;
        const CacheItemRange& r = cache.itemSummaries[item];
        if (r.indexCount)
            appendRetainedRange(cache.gpuMesh, r.firstIndex, r.indexCount, r.extrasOffset, r.extrasCount);
        return;
    }
    if (item >= cache.items.size()) return;
    const CacheItem& it = cache.items[item];
    for (uint32_t m = it.firstMesh; m < it.firstMesh + it.meshCount && m < cache.meshes.size(); ++m) {
        const CachedMesh& mesh = cache.meshes[m];
        if (!mesh.indices.empty())
            appendRetainedRange(cache.gpuMesh, mesh.firstIndex, uint32_t(mesh.indices.size()),
                                mesh.extrasOffset, mesh.extrasCount);
    }
}

// The job is settled before the cache goes away, and the byte counters are lowered while the
// containers they are measured from still exist. A recording in progress loses its pointer to this
// cache, which would otherwise dangle.
void DrawContext::releaseCache(DrawListRecord& record) {
    auto* cache = static_cast<GeometryCache*>(record.geometryCache);
    if (!cache) return;
    TessellationJob* job = cache->pendingJob;
    cache->pendingJob = nullptr;
    TessellationJob::settle(job);
    releaseCachedMesh(*cache);
    addCounter(kStatCachedBytes, -int64_t(cache->meshBytes()));
    addCounter(kStatTableBytes, -int64_t(cache->tableBytes()));
    if (vframe_ && vframe_->recording == cache) vframe_->recording = nullptr;
    delete cache;
    record.geometryCache = nullptr;
}

void DrawContext::releaseCachedMeshes() {
    for (uint32_t i = 0; i < listHandles_.liveCount(); ++i)
        if (auto* cache = static_cast<GeometryCache*>(lists_[listHandles_.dense(i)].geometryCache))
            releaseCachedMesh(*cache);
}

void DrawContext::settlePendingJobs() {
    for (uint32_t i = 0; i < listHandles_.liveCount(); ++i) {
        auto* cache = static_cast<GeometryCache*>(lists_[listHandles_.dense(i)].geometryCache);
        if (!cache || !cache->pendingJob) continue;
        TessellationJob::settle(cache->pendingJob);
        cache->pendingJob = nullptr;
    }
}

namespace {
bool withinTolerance(float built, float scale, float t) {
    return built != 0 && !(built > scale * t) && !(scale > built * t);
}
} // namespace

bool DrawContext::adoptOrSettle(GeometryCache& cache, float scale) {
    TessellationJob* job = cache.pendingJob;
    if (!job) return false;
    const float t = std::max(config_.cacheScaleTolerance, 1.0f);
    if (!withinTolerance(job->target->buildScale, scale, t)) {
        // The scale moved on: the result would be stale again.
        cache.pendingJob = nullptr;
        TessellationJob::settle(job);
        return false;
    }
    // An unfinished job stays pending and is looked at again on the next replay. The acquire load
    // keeps the reads of job->target below from running ahead of this check.
    if (job->state.load(std::memory_order_acquire) != kJobFinished) return false;
    cache.pendingJob = nullptr;
    releaseCachedMesh(cache);
    // The old sizes must leave the counters before clear() removes what they are measured from;
    // the new ones are added after the move.
    addCounter(kStatCachedBytes, -int64_t(cache.meshBytes()));
    addCounter(kStatTableBytes, -int64_t(cache.tableBytes()));
    GeometryCache& result = *job->target;
    cache.clear();
    cache.meshes = std::move(result.meshes);
    cache.items = std::move(result.items);
    cache.commandOffsets = std::move(result.commandOffsets);
    cache.extras = std::move(result.extras);
    cache.extraCount = result.extraCount;
    cache.extraCapacity = result.extraCapacity;
    result.extraCount = result.extraCapacity = 0;
    cache.buildScale = result.buildScale;
    cache.builtInClipShape = false;
    addCounter(kStatCachedBytes, int64_t(cache.meshBytes()));
    addCounter(kStatTableBytes, int64_t(cache.tableBytes()));
    addCounter(kStatAsyncAdopted, 1);
    TessellationJob::destroy(job);
    return true;
}

bool DrawContext::submitTessellation(DrawListRecord& record, GeometryCache& cache) {
    const ReplayState& s = state();
    DrawState base;
    std::memcpy(base.m, s.m, sizeof base.m);
    base.scale = s.scale;
    base.miterLimit = s.miterLimit;
    TessellationJob* job = TessellationJob::create(*this, record, base);
    if (!job) return false;
    cache.pendingJob = job;
    // Counted, and stored in the cache, before it is submitted: a worker may finish the job before
    // submitJob returns. On refusal the count has to come down again, or waitForJobs would spin
    // forever.
    gpuJobs_->fetch_add(1, std::memory_order_acq_rel);
    if (!callbacks_.submitJob(callbacks_.jobUser, &TessellationJob::run, job)) {
        // Not queued: nobody else holds the job.
        cache.pendingJob = nullptr;
        TessellationJob::destroy(job);
        jobFinished();
        return false;
    }
    addCounter(kStatAsyncJobs, 1);
    return true;
}

// Tries the cheapest way first: replay within tolerance, then stale geometry while a worker
// rebuilds, then stale geometry because the budget is spent, and last a rebuild on this thread.
// walkList gets the cache to replay from, or null with the last argument true to fill f.recording.
void DrawContext::replayCacheable(DrawListRecord& record) {
    ViewportFrame& f = *vframe_;
    auto* cache = static_cast<GeometryCache*>(record.geometryCache);
    if (!cache) {
        cache = new (std::nothrow) GeometryCache();
        if (!cache) {
            walkList(record, nullptr, false);
            return;
        }
        record.geometryCache = cache;
    }
    // A cache being recorded further up (a list that nests itself) is not
    // replayed from or rebuilt here.
    if (cache == f.recording) {
        walkList(record, nullptr, false);
        return;
    }
    const float scale = state().scale;
    const float t = std::max(config_.cacheScaleTolerance, 1.0f);
    // Must come before usable and within are worked out, since adopting changes the build scale
    // and the geometry.
    adoptOrSettle(*cache, scale);
    // Geometry recorded inside a clip shape serves only other clip shapes. A clip shape in turn
    // needs CPU points for emitStencil, so a cache with dropped meshes cannot serve it.
    const bool usable =
        !(cache->builtInClipShape && !f.stencilRecording) && !(f.stencilRecording && cache->meshesDropped);
    const bool within = withinTolerance(cache->buildScale, scale, t);
    if (usable && within) {
        uploadCachedMesh(record, *cache);
        addCounter(kStatCachedCommands, int64_t(cache->commandOffsets.size()));
        walkList(record, cache, false);
        return;
    }
    if (f.rebuildFrame != frame_) {
        f.rebuildFrame = frame_;
        f.rebuilds = 0;
    }
    // A pending job short-circuits the submission, so a cache has at most one job at a time. A
    // refused submission falls through to the budget check.
    if (usable && hasGeometry(*cache) && callbacks_.submitJob && !f.stencilRecording &&
        (cache->pendingJob || submitTessellation(record, *cache))) {
        // A worker rebuilds the geometry; the stale one stands in meanwhile.
        addCounter(kStatStaleLists, 1);
        addCounter(kStatCachedCommands, int64_t(cache->commandOffsets.size()));
        walkList(record, cache, false);
        return;
    }
    // A budget of 0 means no limit. A cache without geometry is rebuilt even over the budget, as
    // there is nothing to show in its place.
    if (usable && hasGeometry(*cache) && config_.maxRebuildsPerFrame &&
        f.rebuilds >= config_.maxRebuildsPerFrame) {
        // Over this frame's rebuild budget: the stale geometry stands in.
        addCounter(kStatStaleLists, 1);
        addCounter(kStatCachedCommands, int64_t(cache->commandOffsets.size()));
        walkList(record, cache, false);
        return;
    }
    ++f.rebuilds;
    addCounter(kStatRebuilds, 1);
    addCounter(kStatCachedBytes, -int64_t(cache->meshBytes()));
    addCounter(kStatTableBytes, -int64_t(cache->tableBytes()));
    releaseCachedMesh(*cache);
    cache->clear();
    cache->buildScale = scale;
    cache->builtInClipShape = f.stencilRecording;
    // Lists nest, so a rebuild can start inside another one. The outer recording is put aside here
    // and put back after the walk, so that its later commands go to its own cache.
    GeometryCache* const outer = f.recording;
    const uint32_t outerNesting = f.recordingNesting;
    f.recording = cache;
    f.recordingNesting = f.nesting;
    walkList(record, nullptr, true);
    f.recording = outer;
    f.recordingNesting = outerNesting;
    addCounter(kStatTableBytes, int64_t(cache->tableBytes()));
    uploadCachedMesh(record, *cache);
}

void DrawContext::drawCachedCommand(const GeometryCache& cache, uint32_t item, uint32_t op, const uint8_t* p,
                                    uint32_t paintBase, uint32_t patternBase) {
    if (item >= cache.commandCount()) return;
    if (cache.gpuMesh && !vframe_->stencilRecording && (op == kOpFillColor || op == kOpStrokeColor)) {
        // The colour is word 1 of a fill and word 2 of a stroke. The product is truncated: alpha 1
        // at state alpha 0.5 gives 0 and is skipped.
        if (uint32_t(float(readField<uint32_t>(p, op == kOpFillColor ? 4 : 8) >> 24) * state().alpha) == 0)
            return;
        drawMeshRanges(cache, item);
        return;
    }
    if (item >= cache.items.size()) return;
    auto U = [&](uint32_t i) { return readField<uint32_t>(p, 4 * i); };
    uint32_t kind = 0, slot = 0, colour = 0xFF000000u;
    switch (op) {
    case kOpFillColor:
        colour = U(1);
        break;
    case kOpFillPaint:
        kind = 1, slot = resolve(U(1), paintBase);
        break;
    case kOpFillPaintTinted:
        kind = 2, slot = resolve(U(2), patternBase), colour = U(1);
        break;
    case kOpStrokeColor:
    case kOpStrokeColorDashed:
        colour = U(2);
        break;
    case kOpStrokePaint:
    case kOpStrokePaintDashed:
        kind = 1, slot = resolve(U(2), paintBase);
        break;
    case kOpStrokePaintTinted:
        kind = 2, slot = resolve(U(3), patternBase), colour = U(2);
        break;
    default:
        return;
    }
    const ReplayState& s = state();
    // A gradient is exempt because colour then still holds its default and says nothing about the
    // gradient's own alpha.
    if (kind != 1 && uint32_t(float(colour >> 24) * s.alpha) == 0) return;
    const bool stencil = vframe_->stencilRecording && kind == 0;
    // Inside a clip shape a plain fill gives only coverage. The transparency test has already used
    // the real colour, so a fully transparent fill adds nothing.
    if (vframe_->stencilRecording && kind == 0) colour = 0xFF000000u;
    const CacheItem& it = cache.items[item];
    for (uint32_t m = it.firstMesh; m < it.firstMesh + it.meshCount && m < cache.meshes.size(); ++m) {
        const CachedMesh& mesh = cache.meshes[m];
        const uint32_t n = uint32_t(mesh.positions.size());
        if (n == 0 || mesh.indices.empty()) continue;
        // The recorded positions go through the drawing transform as they
        // are copied into the page.
        const MeshPoint* pts = mesh.positions.data();
        const uint32_t* colors = mesh.colors.empty() ? &colour : mesh.colors.data();
        const uint32_t colorCount = mesh.colors.empty() ? 1 : n;
        const uint32_t ic = uint32_t(mesh.indices.size());
        // Drawn once, or once for each of its shifted copies: the copy's
        // offset goes through the linear part of the drawing transform.
        const bool repeated =
            mesh.extrasCount != 0 && uint64_t(mesh.extrasOffset) + mesh.extrasCount <= cache.extraCount;
        // A range that does not fit the recorded extras is drawn once, unshifted; the 64-bit sum
        // keeps a large offset from wrapping past that test.
        const uint32_t copies = repeated ? mesh.extrasCount : 1;
        for (uint32_t k = 0; k < copies; ++k) {
            float m[6] = {s.m[0], s.m[1], s.m[2], s.m[3], s.m[4], s.m[5]};
            if (repeated) {
                const MeshPoint o = cache.extras[mesh.extrasOffset + k];
                // With the matrix {2, 0, 0, 2, 10, 10} an offset of (5, 0) gives m[4] = 10 + 5 * 2
                // = 20 and leaves m[5] at 10. The translation is already in m, so only the linear
                // part is applied.
                m[4] += o.x * s.m[0] + o.y * s.m[2];
                m[5] += o.x * s.m[1] + o.y * s.m[3];
            }
            if (stencil)
                emitStencil(pts, n, mesh.indices.data(), ic, m);
            else if (kind == 1)
                emitGradient(slot, pts, n, colors, colorCount, mesh.indices.data(), ic, m);
            else if (kind == 2)
                emitPattern(slot, pts, n, colors, colorCount, mesh.indices.data(), ic, m);
            else
                emitColored(pts, n, colors, colorCount, mesh.indices.data(), ic, m);
        }
    }
}

} // namespace qv
