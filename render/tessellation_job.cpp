/*
 * Carries a list's commands from the UI thread's buffer to finished meshes: copyStage takes a
 * private snapshot under the context's copy mutex, and tessellateStream replays it through a
 * worker tessellator, whose output reaches the target cache through a sink callback. Ownership
 * hangs on the state word, which both sides change by compare and exchange, so whichever side
 * comes second learns what the other did and frees the job. Once copying is over the worker no
 * longer touches the list, but it uses the context until its last step.
 */
#include "render/tessellation_job.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>

#include "render/draw_commands.h"
#include "render/draw_context.h"
#include "render/geometry_cache.h"
#include "render/stream_geometry.h"
#include "vector/path_tessellator.h"

namespace qv {

namespace {

// Raised at the end of a successful create and lowered in destroy, across all threads.
std::atomic<int32_t> gLiveJobs{0};

// Adapter from the tessellator's plain callback to the cache. The trailing float array is not
// stored.
void cacheMeshSink(void* user, const MeshPoint* positions, uint32_t n, const uint32_t* colors,
                   uint32_t colorCount, const uint16_t* indices, uint32_t indexCount, const float*) {
    static_cast<GeometryCache*>(user)->appendMesh(positions, n, colors, colorCount, indices, indexCount);
}

} // namespace

int32_t TessellationJob::liveCount() {
    return gLiveJobs.load(std::memory_order_acquire);
}

TessellationJob* TessellationJob::create(DrawContext& context, const DrawListRecord& list,
                                         const DrawState& base) {
    auto* job = new (std::nothrow) TessellationJob();
    if (!job) return nullptr;
    job->target = new (std::nothrow) GeometryCache();
    if (!job->target) {
        // A plain delete, because destroy would lower the live count that has not been raised yet.
        delete job;
        return nullptr;
    }
    gLiveJobs.fetch_add(1, std::memory_order_acq_rel);
    job->context = &context;
    job->list = &list;
    // The length is fixed here, while the buffer pointer is read later under the mutex. Commands
    // appended after this point are not part of the job.
    job->byteCount = list.commandUsed;
    job->base = base;
    job->tolerance = context.tessellationTolerance;
    job->inverseScale = context.hairlineWidth;
    job->viewportWidth = context.frame().width;
    job->viewportHeight = context.frame().height;
    job->target->buildScale = base.scale;
    return job;
}

void TessellationJob::destroy(TessellationJob* job) {
    if (!job) return;
    // Deletes whatever target still points to, so a caller that keeps the cache has to clear the
    // field first.
    delete job->target;
    std::free(job->snapshot);
    delete job;
    gLiveJobs.fetch_sub(1, std::memory_order_acq_rel);
}

bool TessellationJob::copyStage(TessellationJob* job) {
    // The copy mutex keeps the encoder from moving the list's buffer while
    // it is read.
    std::unique_lock<std::mutex> lock(job->context->commandCopyMutex());
    uint32_t expected = kJobQueued;
    // Only settle can move a job out of the queued state before this, so a failed exchange means
    // it was abandoned. The mutex belongs to the context and is released before the job is
    // deleted.
    if (!job->state.compare_exchange_strong(expected, kJobCopying, std::memory_order_acq_rel)) {
        lock.unlock();
        destroy(job);
        return false;
    }
    const size_t bytes = std::max<size_t>(job->byteCount, 1);
    // aligned_alloc wants a size that is a multiple of the alignment: 40 bytes become 48, and an
    // empty stream still gets 16, so a null snapshot means only that memory ran out.
    job->snapshot = static_cast<uint8_t*>(std::aligned_alloc(16, (bytes + 15) & ~size_t(15)));
    if (!job->snapshot)
        job->byteCount = 0;
    else if (job->byteCount)
        std::memcpy(job->snapshot, job->list->commands, job->byteCount);
    // A plain store is enough, since settle waits out the copying state and never overwrites it.
    job->state.store(kJobTessellating, std::memory_order_release);
    return true;
}

void TessellationJob::tessellateStage(TessellationJob* job) {
    DrawContext& context = *job->context;
    if (PathTessellator* t = context.acquireWorkerTessellator()) {
        if (job->snapshot) tessellateStream(*job, *t);
        context.releaseWorkerTessellator(t);
    }
    uint32_t expected = kJobTessellating;
    // After a successful exchange the UI thread may destroy the job at any moment, so nothing may
    // touch it from here on. The tessellator has already been given back by then.
    if (!job->state.compare_exchange_strong(expected, kJobFinished, std::memory_order_acq_rel)) destroy(job);
}

void TessellationJob::run(void* argument) {
    auto* job = static_cast<TessellationJob*>(argument);
    // Read up front, because either stage may have destroyed the job by the time the counter goes
    // down.
    DrawContext* context = job->context;
    if (copyStage(job)) tessellateStage(job);
    context->jobFinished();
}

void TessellationJob::settle(TessellationJob* job) {
    if (!job) return;
    for (;;) {
        uint32_t s = job->state.load(std::memory_order_acquire);
        // Waiting here means that once settle returns, the worker is not reading the list's buffer
        // and will not start to, so the list may change or go away.
        if (s == kJobCopying) {
            std::this_thread::yield();
            continue;
        }
        if (s == kJobFinished) {
            destroy(job);
            return;
        }
        if (s == kJobAbandoned) return;
        // The exchange fails when the worker moved on after the load, for example from queued to
        // copying; the loop then decides again from the new state.
        if (job->state.compare_exchange_strong(s, kJobAbandoned, std::memory_order_acq_rel)) return;
    }
}

void tessellateStream(TessellationJob& job, PathTessellator& t) {
    GeometryCache& cache = *job.target;
    constexpr uint32_t kStack = 64;
    DrawState stack[kStack];
    uint32_t top = 0;
    stack[0] = job.base;
    const MeshSink sink{&cache, cacheMeshSink};
    CommandReader reader(job.snapshot, job.byteCount);
    uint32_t op = 0, size = 0;
    const uint8_t* p = nullptr;
    std::vector<MeshPoint> polygon;
    while (reader.next(op, p, size)) {
        // Path commands (1 to 13) leave no offset. Every other command does, including those that
        // draw nothing.
        if (op > 13) cache.commandOffsets.push_back(reader.commandOffset());
        DrawState& s = stack[top];
        const PayloadFields v{p, size};
        auto F = [&](uint32_t i) { return v.f(i); };
        auto U = [&](uint32_t i) { return v.u(i); };
        bool scaleChanged = false;
        // The polygon buffer is reused from command to command, so its points hold only until the
        // next polygon.
        if (applyPathCommand(*t.getPath(), op, p, size, [&](uint32_t n) {
                polygon.resize(n);
                return polygon.data();
            }))
            continue;
        if (applyTransformCommand(s.m, op, p, size, scaleChanged)) {
            // Translations leave the scale alone, so the square roots are skipped for them.
            if (scaleChanged) s.scale = averagedScale(s.m);
            continue;
        }
        switch (op) {
        case kOpBeginPath:
            // setScale is called only here, so a transform between this command and a fill reaches
            // the tessellator only through s.
            t.setScale(s.scale, job.tolerance, job.inverseScale);
            break;
        case kOpFillColor:
        case kOpFillPaint:
        case kOpFillPaintTinted: {
            const uint32_t flags = U(0);
            const uint32_t colour = op == kOpFillPaint ? 0xFF000000u : U(1);
            // Each fill or stroke opens one cache item with the matrix in force, before the sink
            // appends its meshes.
            cache.beginItem(s.m);
            t.fill(s, flags, (flags & FillFlags::kAntiAlias) ? 1 : 0, colour, sink);
            break;
        }
        case kOpStrokeColor:
        case kOpStrokePaintTinted:
        case kOpStrokeColorDashed: {
            const float width = F(0);
            const uint32_t flags = U(1);
            float dash[3];
            const float* useDash = nullptr;
            if (op == kOpStrokeColorDashed) {
                // Field 3 is in drawing units unless the device width flag is set: at scale 2 a
                // value of 4 becomes 8, and with the flag it stays 4.
                dash[0] = flags & StrokeFlags::kDeviceWidth ? F(3) : F(3) * s.scale;
                dash[1] = F(4);
                dash[2] = F(5);
                useDash = dash;
            }
            const uint32_t colour = t.thinStrokeColor(s, width, flags, U(2));
            cache.beginItem(s.m);
            t.stroke(s, width, flags, (flags & StrokeFlags::kAntiAlias) ? 1 : 0, colour, useDash, sink);
            break;
        }
        case kOpStrokePaint:
        case kOpStrokePaintDashed: {
            // A dashed paint stroke is cached without its dashes.
            const uint32_t flags = U(1);
            cache.beginItem(s.m);
            t.stroke(s, F(0), flags, (flags & StrokeFlags::kAntiAlias) ? 1 : 0, 0xFF000000u, nullptr, sink);
            break;
        }
        case kOpSave:
            // Up to 63 records above the base: the stack's 64 places.
            if (top < kStack - 1) {
                stack[top + 1] = stack[top];
                ++top;
            }
            break;
        case kOpRestore:
            // The base state is never popped, so surplus restores do nothing.
            if (top > 0) --top;
            break;
        case kOpMiterLimit:
            s.miterLimit = F(0);
            break;
        default:
            break;
        }
    }
}

} // namespace qv
