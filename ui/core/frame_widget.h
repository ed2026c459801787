#pragma once
// A widget as the UI context's frame step drives it: the flag words it
// tests, opacity, the parent chain and the operations it calls while
// restyling, laying out, hit-testing and painting viewport roots. Widgets
// of the widget core answer these; the base versions do nothing.
#include <cstdint>

#include "ui/core/core.h"

namespace qv {

struct WidgetRect {
    int32_t x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const WidgetRect&, const WidgetRect&) = default;
};

class FrameWidget {
public:
    // Flag word bits the frame step tests.
    enum : uint32_t {
        kNoPointer = 0x10,
        kDisabledTree = 0x80,
        kHiddenBits = 0x18000,
        kRepaintBits = 0xC00000,
    };
    // Second flag word bits.
    enum : uint32_t {
        kNoCursor = 0x2,
        kLayoutAnimating = 0x180000,
    };

    virtual ~FrameWidget() = default;

    virtual void resolveStyle() {}
    virtual void setScale(float /*scale*/, bool /*force*/) {}
    // The deepest input-accepting descendant under the point, or null.
    virtual FrameWidget* getWidgetAt(float /*x*/, float /*y*/, int32_t /*mode*/) { return nullptr; }
    virtual CursorRecord resolveCursor() { return {}; }
    virtual void layoutWindowTree() {}
    virtual void paintRoot(uint16_t /*layer*/) {}
    // A viewport root answers for its child windows; any other root for itself.
    virtual bool anyWindowNeedsRepaint() const { return (flags & kRepaintBits) != 0; }

    // Neither the widget nor an ancestor is hidden.
    bool isVisibleInTree() const {
        for (const FrameWidget* w = this; w; w = w->parent)
            if (w->flags & kHiddenBits) return false;
        return true;
    }
    void setRect(const WidgetRect& r) { rect = r; }

    uint32_t flags = 0;
    uint32_t flags2 = 0;
    float opacity = 1.0f;
    FrameWidget* parent = nullptr;
    WidgetRect rect;
};

// The owner of a context's input roles (hover, focus and capture): the
// widget core's context. The frame step hands it the role upkeep and asks
// it for the cursor of the pointer target.
class InputRoleOwner {
public:
    virtual ~InputRoleOwner() = default;
    // Hover and focus leave widgets that are no longer shown; a still
    // pointer hovers what moved under it.
    virtual void upkeepRoles() {}
    // The cursor of the pointer target; false when no widget takes the pointer.
    virtual bool pointerCursor(CursorRecord& /*cursor*/) { return false; }
    // Lets go of the pointer capture (a drop ended the drag).
    virtual void releaseCapture() {}
};

} // namespace qv
