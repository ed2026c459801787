/*
 * A press arms the handle and still reaches QVButton. Until release or capture loss, moves stop
 * here, and the first one beyond the threshold calls startDrag.
 */
#include "audio_ui/file_drag_handle.h"

#include <vector>

#include "audio_ui/kit_style_image.h"
#include "base/file_drag.h"
#include "base/file_path.h"

namespace qv {

namespace {
constexpr int32_t kDragThreshold = 4; // design pixels
}

QVFileDragHandle::QVFileDragHandle() {
    flags &= ~kFocusable;
}

void QVFileDragHandle::startDrag() {
    jx::ImmutableString path;
    // A refusal or empty path starts no drag, and dragStarted_ stays set, so the provider is not
    // asked again until a new press.
    if (!provider_ || !provider_(context_, path) || path.empty()) return;
    jx::FilePath absolute = jx::FilePath::fromString(path);
    absolute.makeAbsolute();
    const std::vector<jx::ImmutableString> paths{absolute.text()};
    startFileDrag(paths, this);
}

bool QVFileDragHandle::onEvent(WidgetEvent& e) {
    const uint32_t type = e.type;
    if ((type == kEventMouseDown && (e.button == 1 || e.touch)) || type == kEventTouchDown) {
        armed_ = 1, dragStarted_ = 0;
        pressAt_ = {e.x, e.y};
    } else if (armed_ && (type == kEventMouseMove || type == kEventTouchMove)) {
        // The gesture belongs to the drag until the release, dragged or not.
        if (dragStarted_) return true;
        const int64_t t = scaleDesignLength(getDpi(), kDragThreshold);
        // Squared distances avoid a root, and 64 bits keep them from overflowing. With t = 4, a
        // move of (3, 2) gives 13 <= 16 and waits; (4, 1) gives 17 and drags.
        const int64_t dx = int64_t(e.x) - pressAt_.x, dy = int64_t(e.y) - pressAt_.y;
        if (dx * dx + dy * dy <= t * t) return true;
        // Set before the call, because a capture loss inside startDrag clears both flags and a
        // later store would undo that.
        dragStarted_ = 1;
        startDrag();
        return true;
    } else if (type == kEventMouseUp || type == kEventTouchUp || type == kEventTouchCancel) {
        armed_ = 0, dragStarted_ = 0;
    }
    return QVButton::onEvent(e);
}

void QVFileDragHandle::onCaptureChanged(bool captured) {
    QVButton::onCaptureChanged(captured);
    if (!captured) armed_ = 0, dragStarted_ = 0;
}

} // namespace qv
