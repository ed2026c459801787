#pragma once
// The docking tests' fixture: the animated standard widgets' fixture with
// the context's UI configuration made the thread's and the docking classes
// registered; a dock container covering the panel and floating windows.
#include <string>

#include "docking/dock_container.h"
#include "docking/dock_tabs.h"
#include "docking/dock_window.h"
#include "docking/docking_library.h"
#include "ui/widgets/tests/widget_test_fixture.h"

namespace qv::test {

class DockTest : public AnimatedWidgetsTest {
protected:
    DockTest() {
        setThreadUIConfig(&ctx().config);
        registerDockingWidgets(processWidgetFactories());
        container = place<QVDockContainer>(panel, {0, 0, 800, 600});
    }
    ~DockTest() override {
        // Layouts that went during the test are deleted when their
        // animations end: let them end.
        frames(10.0, 4);
        setThreadUIConfig(nullptr);
    }

    // A floating window under the root.
    QVDockWindow* floating(const char* title, jx::Rect r = {300, 200, 200, 150}) {
        auto* w = new QVDockWindow;
        w->setText(jx::ImmutableString(title));
        root()->insertChild(w, 0, nullptr, 0);
        w->setRect(r);
        return w;
    }
    // The tree under a widget as text: sub layouts as "x[...]" / "y[...]"
    // (with "s" for a side layout), windows by their titles, tab groups
    // as "tabs(...)", the content layout as "C".
    std::string tree(QVWidget* w) const {
        if (w == &container->contentLayout) return "C";
        if (auto* window = jx::typedObjectCast<QVDockWindow>(w)) return std::string(window->getText().sv());
        if (auto* tabs = jx::typedObjectCast<QVDockTabContainer>(w)) {
            std::string out = "tabs(";
            for (int32_t i = 0; i < tabs->getTabCount(); ++i) out += (i ? "," : "") + tree(tabs->getPage(i));
            return out + ")";
        }
        if (isDockSubLayout(w)) {
            auto* layout = static_cast<QVDockSubLayout*>(w);
            std::string out = layout->autoDelete == QVDockSubLayout::kZero ? "s" : "";
            out += layout->getAxis() ? "y[" : "x[";
            bool first = true;
            for (QVWidget* c = w->firstChild(); c; c = c->nextSibling()) {
                out += (first ? "" : ",") + tree(c);
                first = false;
            }
            return out + "]";
        }
        return "?";
    }
    std::string mainTree() const { return tree(container->mainLayout.firstChild()); }
    // What a layout holds, each child as tree() writes it (tree() of the
    // content layout itself is only "C").
    std::string contents(QVWidget* w) const {
        std::string out;
        for (QVWidget* c = w->firstChild(); c; c = c->nextSibling())
            out += (out.empty() ? "" : ",") + tree(c);
        return out;
    }

    QVDockContainer* container = nullptr;
};

} // namespace qv::test
