#pragma once
// The debug pages' tests: the debug window's fixture (standard widgets,
// lists, editors, the developer tools' widgets, the CSS engine and fonts)
// with a Debug Info window opened on the right half of a wide root, so the
// pages run with the real widgets and the debug sheet, while the panel's
// left half holds the application's widgets. Input goes through the
// Core's queue; log sinks are drained through the fixture's queue.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/logger.h"
#include "base/node_tree.h"
#include "devtools/debug_window/tests/debug_window_support.h"
#include "devtools/log_view/log_widget.h"
#include "ui/core/widget_context.h"
#include "ui/widgets/tab_container.h"

namespace qv::test {

class DebugPagesTest : public DebugWindowTest {
protected:
    // The application's widgets go before the fonts they hold.
    ~DebugPagesTest() override { panel->deleteAllChildren(); }
    // Widens the root to 1600 x 600, opens the window on its right half
    // and shows the tab titled `tab`.
    QVDebugWindow* openOn(const char* tab) {
        setFrame(main, 100, 50, 1600, 600);
        window = openWindow();
        if (!window) return nullptr;
        window->setRect({800, 0, 800, 600});
        show(tab);
        return window;
    }
    void show(const char* tab) {
        for (int32_t i = 0; window->tabs.getPage(i); ++i)
            if (window->tabs.getPageTabText(window->tabs.getPage(i)).sv() == tab)
                window->tabs.setCurrentIndex(i, false);
        frames();
    }
    template <class Page> Page* page() {
        for (int32_t i = 0; window && window->tabs.getPage(i); ++i)
            if (auto* p = jx::typedObjectCast<Page>(window->tabs.getPage(i))) return p;
        return nullptr;
    }
    void frames() {
        stylePass();
        queue.processMessages();
    }
    void tap(int32_t k, int32_t mods = 0) {
        key(k, true, mods);
        key(k, false, mods);
    }
    void typeText(const char* text, int32_t mods = 0) {
        for (const char* p = text; *p; ++p) {
            core.postChar(main, uint8_t(*p), 0, mods);
            core.drainInputQueue();
        }
    }
    void clickOn(const QVWidget* w) {
        const jx::Rect r = w->getRectInRoot();
        click(r.x + r.width / 2, r.y + r.height / 2);
    }
    // The lines a log widget shows, without their colour sequences.
    std::vector<std::string> shown(QVLogWidget* log) {
        queue.processMessages();
        std::vector<std::string> out;
        for (int32_t i = 0; log && i < log->rowSource().rowCount(); ++i)
            if (const jx::LogRecord* r = log->rowSource().recordOfRow(i))
                out.push_back(plain(std::string(r->text.sv())));
        return out;
    }
    static std::string plain(const std::string& text) {
        std::string out;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\x1b') {
                while (i < text.size() && text[i] != 'm') ++i;
                continue;
            }
            out += text[i];
        }
        return out;
    }
    // The "WindowInfo>title" of a page's resource text.
    static std::string titleOf(const char* layout) {
        std::unique_ptr<QVNode> node(QVNode::create(jx::StringView("")));
        const std::string text = layout;
        if (!node->readData(jx::StringView(text.data(), text.size()), QVNode::kReadStrict)) return {};
        return std::string(node->getString("WindowInfo>title").sv());
    }

    QVDebugWindow* window = nullptr;
};

} // namespace qv::test
