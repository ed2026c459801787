#pragma once
// The preset manager tests' fixture: the editor root's fixture with the root
// built over the whole panel (the strip at its bottom) against a
// temporary preset folder, and helpers that open the drawer, run a frame,
// pick scopes and rows and read the status line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor_shell/preset_manager.h"
#include "editor_shell/tests/editor_root_fixture.h"

namespace qv::test {

class PresetManagerTest : public EditorRootTest {
protected:
    // The editor over the whole panel (800 x 600), the strip at its bottom.
    // A larger editor needs a larger window first (`growWindow`).
    void build(int32_t height = 600, int32_t width = 800) {
        buildEditor({0, 0, width, height}, {0, height - 64, width, 64});
        ASSERT_NE(manager(), nullptr);
    }
    void growWindow(int32_t width, int32_t height) {
        setFrame(main, 100, 50, width, height);
        panel->setRect({0, 0, width, height});
    }
    PresetManager* manager() { return editor->presetManager; }
    qva::PresetLibrary& lib() { return editor->library; }
    void open() {
        InstantAnimationScope instant;
        editor->togglePresetManager();
        frame();
    }
    std::string status() { return manager()->statusText(); }
    void selectScope(int32_t scope) {
        manager()->bankTree.selectItem(manager()->bankSource.indexOfScope(scope), SelectReason::Click);
    }
    // Selects the list rows of these presets (by the program).
    void selectRows(const std::vector<int32_t>& presets) {
        PresetManager& m = *manager();
        bool first = true;
        if (presets.empty()) m.presetList.selection.clearSelection(true);
        for (size_t r = 0; r < m.rows.size(); ++r)
            for (int32_t p : presets)
                if (m.rows[r].preset == p) {
                    m.presetList.selectItemWithAction(
                        m.presetSource.childAt(int32_t(r), m.presetList.rootItem()),
                        first ? SelectActionReplace : SelectActionAdd, SelectReason::Unknown);
                    first = false;
                }
        m.refreshDetails();
    }
    int32_t userPreset(const std::string& relative) {
        return lib().findUserPreset(home.root + "/" + relative + ".ostrelpreset");
    }
    std::string text(QVWidget* w) { return std::string(w->getText().sv()); }
};

} // namespace qv::test
