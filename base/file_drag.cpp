/*
 * Forwards a drag request to one process-wide callback; both globals are unlocked, so installing
 * and starting belong on the same thread.
 */
#include "base/file_drag.h"

namespace qv {

namespace {
FileDragStarter gStarter = nullptr;
void* gUser = nullptr;
} // namespace

void installFileDragStarter(FileDragStarter starter, void* user) {
    gStarter = starter;
    gUser = starter ? user : nullptr;
}

bool startFileDrag(const std::vector<jx::ImmutableString>& paths, void* source) {
    if (!gStarter || paths.empty()) return false;
    return gStarter(gUser, paths, source);
}

} // namespace qv
