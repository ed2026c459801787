#pragma once
// TessellationJob: rebuilds the geometry of a cacheable list on a worker
// thread. The job copies the list's command stream into a snapshot, walks it
// with a worker tessellator into a fresh GeometryCache and marks itself
// finished; the UI thread keeps drawing the stale cache meanwhile and adopts
// the result on a later frame, or settles (abandons) the job.
//
// The state word is the only field both sides touch while a job runs:
// queued -> copying -> tessellating -> finished by the worker, any state but
// copying and finished -> abandoned by the UI thread. Exactly one side
// destroys a job: the worker when it finds it abandoned, the UI thread
// otherwise.
#include <atomic>
#include <cstdint>

#include "vector/mesh.h"

namespace qv {

class DrawContext;
class PathTessellator;
struct DrawListRecord;
struct GeometryCache;

enum TessellationJobState : uint32_t {
    kJobQueued = 0,
    kJobCopying = 1,
    kJobTessellating = 2,
    kJobFinished = 3,
    kJobAbandoned = 4,
};

struct TessellationJob {
    DrawContext* context = nullptr;
    const DrawListRecord* list = nullptr;
    uint8_t* snapshot = nullptr;
    uint32_t byteCount = 0;
    DrawState base{};
    float tolerance = 0.25f;
    float inverseScale = 1.0f; // the thin-stroke width handed to the tessellator
    uint16_t viewportWidth = 0, viewportHeight = 0;
    GeometryCache* target = nullptr;
    std::atomic<uint32_t> state{kJobQueued};

    // A queued job with an empty target whose build scale is base.scale;
    // null when it could not be allocated.
    static TessellationJob* create(DrawContext& context, const DrawListRecord& list, const DrawState& base);
    // The worker's entry (argument: the job): both stages, then the
    // context's job counter goes down.
    static void run(void* job);
    // Copies the stream (queued -> copying -> tessellating); false when the
    // job had been abandoned, in which case it is destroyed here.
    static bool copyStage(TessellationJob* job);
    // Tessellates the snapshot with a worker tessellator and marks the job
    // finished; destroys it when it was abandoned meanwhile.
    static void tessellateStage(TessellationJob* job);
    // UI thread: gives the job up. A finished job is destroyed at once; a
    // queued or running one is marked abandoned for its worker to destroy.
    static void settle(TessellationJob* job);
    static void destroy(TessellationJob* job);
    // Jobs created and not yet destroyed (all contexts).
    static int32_t liveCount();
};

// The tessellation pass over the job's snapshot into its target.
void tessellateStream(TessellationJob& job, PathTessellator& tessellator);

} // namespace qv
