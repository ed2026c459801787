#pragma once
// Children of fixed constraints for the layout tests.
#include <vector>

#include "ui/core/widget.h"

namespace qv::test {

struct FixedChild : QVWidget {
    PreferredSize content;
    FixedChild(int32_t w, int32_t h, int32_t minW = 0, int32_t maxW = kUnlimitedSize, int32_t minH = 0,
               int32_t maxH = kUnlimitedSize) {
        content = {minW, w, maxW, minH, h, maxH, 0};
    }
    void calculateContentPreferredSize(PreferredSize& out, AvailableSize) override { out = content; }
};

// Height follows the width it is offered: 1000 / width rows of 10 pixels.
struct WrappingText : QVWidget {
    void calculateContentPreferredSize(PreferredSize& out, AvailableSize available) override {
        const int32_t w = available.width >= kUnconstrained ? 1000 : std::max<int32_t>(available.width, 1);
        out = {10, 1000, kUnlimitedSize, 10, ((1000 + w - 1) / w) * 10, kUnlimitedSize, 2};
    }
};

inline std::vector<jx::Rect> childRects(const QVWidget& w) {
    std::vector<jx::Rect> out;
    for (QVWidget* c = w.firstChild(); c; c = c->nextSibling()) out.push_back(c->getRect());
    return out;
}

} // namespace qv::test
