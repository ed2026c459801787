#pragma once
// The menu tests' fixture with the instrument's editor root over the panel,
// against the real runtime and a temporary preset folder: the root and its
// status strip, the browser the root builds into the strip, and clicks as
// posted events.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "base/background_writer.h"
#include "editor_shell/ost_root.h"
#include "editor_shell/status_strip.h"
#include "presets/tests/library_fixture.h"
#include "ui/menus/tests/menu_fixture.h"

namespace qv::test {

using presets_test::WriterGate;

class EditorRootTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(home.ok);
    }
    void TearDown() override {
        MenuTest::TearDown();
        editor = nullptr;
        strip = nullptr;
    }
    // The root at `area` of the panel, the strip at `stripArea` of the root,
    // and the browser built into the strip.
    void buildEditor(const jx::Rect& area, const jx::Rect& stripArea) {
        editor = place<OstRoot>(panel, area);
        editor->runtime = &home.runtime;
        editor->folderWatcher = folderWatcher;
        strip = place<StatusStrip>(editor, stripArea);
        editor->buildBrowser(strip, panel);
    }
    void clickOn(QVWidget* w) {
        const jx::Rect r = w->getRectInRoot();
        clickAt({r.x + r.width / 2, r.y + r.height / 2});
    }
    // One frame of the editor's upkeep.
    void frame() { editor->refreshPresets(); }
    // Frames run until the state holds, for at most a minute: whether it
    // does (frames, when given: how many ran).
    bool followUntil(const std::function<bool()>& done, int* frames = nullptr) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        int ran = 0;
        while (!done() && std::chrono::steady_clock::now() < until) {
            frame();
            ++ran;
            std::this_thread::yield();
        }
        if (frames != nullptr) *frames = ran;
        return done();
    }

    presets_test::PresetHome home;
    OstRoot* editor = nullptr;
    // The watcher the editor watches its preset folder through; none when
    // null.
    FileSystemWatcher* folderWatcher = nullptr;
    StatusStrip* strip = nullptr;
};

} // namespace qv::test
