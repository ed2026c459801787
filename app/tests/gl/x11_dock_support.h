#pragma once
// What the X11 docking tests build their windows from: a dock container
// over a content root and dock windows showing one colour below a title
// of 24 pixels.
#include <cstdint>

#include "app/tests/gl/x11_program_fixture.h"
#include "docking/dock_container.h"
#include "docking/dock_window.h"

namespace kmo_test::x11 {

inline qv::QVDockContainer* fillWithDockContainer(qv::QVWidget* content) {
    auto* container = new qv::QVDockContainer;
    content->insertChild(container, 0, nullptr, 0);
    container->setGravity(15);
    container->setRect({0, 0, content->getRect().width, content->getRect().height});
    return container;
}

inline qv::QVDockWindow* colouredDockWindow(uint32_t colour, Patch** fillOut = nullptr) {
    auto* window = new qv::QVDockWindow;
    qv::LayoutParams lp;
    lp.minHeight = lp.prefHeight = lp.maxHeight = 24;
    window->titleLayout.setLayoutParams(lp);
    auto* fill = new Patch;
    fill->colour = colour;
    fill->setGravity(15);
    window->insertChild(fill, 0, nullptr, 0);
    if (fillOut) *fillOut = fill;
    return window;
}

} // namespace kmo_test::x11
