#pragma once
// The docking fixture with a window manager over the root and the
// container, and the window types A to D (dock windows, no limit).
#include "base/text_id.h"
#include "docking/tests/dock_fixture.h"
#include "docking/window_manager.h"

namespace qv::test {

class ManagedDockTest : public DockTest {
protected:
    ManagedDockTest() {
        manager.setDesktop(root());
        manager.setMainDockContainer(container);
        for (const char* name : {"A", "B", "C", "D"}) type(name, 0);
    }
    void type(const char* name, int32_t limit) {
        manager.registerWindowType(
            jx::ImmutableString(name), [] { return static_cast<QVWindow*>(new QVDockWindow); }, 0, limit);
    }
    QVDockWindow* open(const char* name) {
        return static_cast<QVDockWindow*>(manager.showWindowById(QVID(name)));
    }

    // A in the container, B to its right and C below B; titled A, B, C.
    struct Panes {
        QVDockWindow *a, *b, *c;
    };
    Panes dockThree() {
        Panes p{open("A"), open("B"), open("C")};
        p.a->setText(jx::ImmutableString("A"));
        p.b->setText(jx::ImmutableString("B"));
        p.c->setText(jx::ImmutableString("C"));
        p.a->dockIntoContainer(container);
        EXPECT_TRUE(p.b->dockBeside(p.a, kDockRight));
        EXPECT_TRUE(p.c->dockBeside(p.b, kDockBottom));
        return p;
    }

    WindowManager manager;
};

} // namespace qv::test
