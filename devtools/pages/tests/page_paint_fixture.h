#pragma once
// The debug pages' tests share this: the debug window's fixture (standard,
// list, menu, text and editor widgets, the CSS engine) and a page placed in
// the main viewport of the recording back end, with a recording draw list
// and the readers of the fills and strokes painted into it.
#include <gtest/gtest.h>

#include <vector>

#include "devtools/debug_window/tests/debug_window_support.h"
#include "render/draw_commands.h"
#include "ui/style/paint_props.h"
#include "ui/text/tests/draw_record.h"

namespace qv::test {

// A path as painted: its circles (x, y, radius) and how it was finished.
struct PaintedPath {
    std::vector<std::vector<float>> circles;
    std::vector<float> points; // move-to and polygon points, x then y
    uint32_t opcode = 0;       // kOpFillColor or kOpStrokeColor
    uint32_t colour = 0, flags = 0;
    float width = 0;
};

inline std::vector<PaintedPath> paintedPaths(const RecordingList& r) {
    std::vector<PaintedPath> out;
    PaintedPath current;
    r.each([&](uint32_t op, const uint8_t* p, const DrawListRecord&) {
        if (op == kOpBeginPath) current = PaintedPath();
        if (op == kOpCircle)
            current.circles.push_back(
                {readField<float>(p, 0), readField<float>(p, 4), readField<float>(p, 8)});
        if (op == kOpMoveTo)
            current.points.insert(current.points.end(), {readField<float>(p, 0), readField<float>(p, 4)});
        if (op == kOpPolygon)
            for (uint32_t i = 0, n = readField<uint32_t>(p, 0); i < n; ++i)
                current.points.insert(current.points.end(),
                                      {readField<float>(p, 4 + 8 * i), readField<float>(p, 8 + 8 * i)});
        if (op == kOpFillColor) {
            current.opcode = op, current.flags = readField<uint32_t>(p, 0),
            current.colour = readField<uint32_t>(p, 4);
            out.push_back(current);
        }
        if (op == kOpStrokeColor) {
            current.opcode = op, current.width = readField<float>(p, 0);
            current.flags = readField<uint32_t>(p, 4), current.colour = readField<uint32_t>(p, 8);
            out.push_back(current);
        }
    });
    return out;
}

class PagesTest : public DebugWindowTest {
protected:
    ~PagesTest() override {
        for (QVWidget* page : pages) {
            if (page->parent) page->parent->removeChild(page, 0);
            delete page;
        }
    }
    template <class Page> Page* open(jx::Rect r = {0, 0, 550, 430}) {
        auto* page = new Page();
        root()->insertChild(page, 0, nullptr, 0);
        page->setRect(r);
        pages.push_back(page);
        stylePass();
        return page;
    }
    static bool clickOn(QVWidget* page, const char* id) {
        WidgetEvent e(kEventClick);
        e.target = page->getWidget(QVID(id));
        return e.target && page->onEvent(e);
    }
    // Sets a toggle's value and tells the page as the toggle would.
    static bool change(QVWidget* page, const char* id, int32_t value) {
        WidgetEvent e(kEventChanged);
        e.target = page->getWidget(QVID(id));
        if (!e.target) return false;
        e.target->setValue(value);
        return page->onEvent(e);
    }
    std::vector<QVWidget*> pages;
};

} // namespace qv::test
