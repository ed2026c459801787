/*
 * Puts a text editor on the menu fixture's panel and gives tests short ways to drive it. SetUp
 * installs the style engine, registers the widget classes and gives the panel its own style
 * context, which useSheet later fills; without that call no sheet is loaded here. make builds and
 * places an editor and runs settle, and tests call settle again after changes that need a new
 * layout. Input goes in by type, through the queue to the focused widget, or by shortcut, straight
 * to a given widget.
 */
#pragma once
// A text editor made from resource text in the main viewport of the
// recording back end, styled by the real CSS engine with a sheet that
// defines the editor's custom properties; keys and characters go through
// the input core to the focused widget.
#include <gtest/gtest.h>

#include <string>

#include "devtools/text_editor/search_box.h"
#include "devtools/text_editor/text_editor.h"
#include "render/draw_list.h"
#include "ui/css/style_context_holder.h"
#include "ui/css/style_engine.h"
#include "ui/css/style_loading.h"
#include "ui/menus/tests/menu_fixture.h"
#include "ui/style/paint_props.h"
#include "ui/text/label.h"

namespace qv::test {

// These must change together with the sheet below: #102030 has red 10, green 20 and blue 30, which
// gives 0xFF302010 with the bytes reversed and full alpha.
constexpr uint32_t kSheetBand = 0xFF302010u, kSheetNumber = 0xFF708090u, kSheetActive = 0xFF00E0F0u;
constexpr uint32_t kSheetCaret = 0xFF0000FFu, kSheetGuide = 0xFF00FF00u, kSheetMatch = 0xFF00FFFFu;
constexpr uint32_t kSheetActiveMatch = 0xFFFF00FFu;

// Colours are written #rrggbb; the words above are 0xAABBGGRR.
inline const char* const kEditorSheet = ":root {"
                                        " --text-editor-line-highlight-background: #102030;"
                                        " --text-editor-line-number-foreground: #908070;"
                                        " --text-editor-line-number-active-foreground: #f0e000;"
                                        " --text-editor-caret: #ff0000;"
                                        " --text-editor-indent-guide-foreground: #00ff00;"
                                        " --text-editor-find-highlight-background: #ffff00;"
                                        " --text-editor-find-highlight-background-active: #ff00ff;"
                                        " --text-editor-gutter-background: #0000ff;"
                                        " --text-editor-tag-whitespace: 12px }"
                                        " QVTextEditor { color: #ffffff }";

class TextEditorTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        // A skip in the base SetUp returns from that function only, so it is tested here before
        // the panel is used.
        if (IsSkipped()) return;
        css::installStyleEngine();
        registerTextWidgetClasses(processWidgetFactories());
        registerEditFieldClass(processWidgetFactories());
        registerTextEditorClass(processWidgetFactories());
        panel->flags2 |= QVWidget::kOwnStyleContext;
        holder.ensureOwnContext(*panel);
    }
    // The custom properties are the style context's variables.
    void useSheet(const char* text = kEditorSheet) {
        // The cast is unchecked and relies on SetUp having installed the style engine before the
        // context was made.
        ASSERT_TRUE(css::loadStyleSheetText(static_cast<css::EngineStyleContext*>(holder.context), text, 1));
    }
    void TearDown() override {
        MenuTest::TearDown();
        // The context is tested because SetUp may have returned before creating it.
        if (holder.context) holder.detach(*panel);
    }
    // Returns null after a recorded failure, since a fatal assertion cannot be used in a function
    // that returns a value; callers check the result.
    QVTextEditor* make(const std::string& attributes = "", jx::Rect r = {20, 20, 500, 300}) {
        QVWidget* w = load("QVTextEditor\n" + attributes);
        auto* e = jx::typedObjectCast<QVTextEditor>(w);
        EXPECT_NE(e, nullptr);
        if (!e) return nullptr;
        e->setRect(r);
        settle();
        return e;
    }
    void settle() {
        root()->resolveStyle();
        panel->resolveStyle();
        layout();
        DrawList list;
        PaintProps props;
        root()->paintRoot(list, props);
    }
    void type(const char* text) {
        // Each byte is posted as its own code, so "Ä" would arrive as 0xC3 and 0x84. The cast
        // keeps bytes above 0x7F from turning negative.
        for (const char* p = text; *p; ++p) core.postChar(main, uint8_t(*p), 0, 0);
        core.drainInputQueue();
    }
    bool shortcut(QVWidget* to, const char* id) {
        WidgetEvent e(kEventShortcut);
        e.refId = QVID(id).value;
        e.target = to;
        return QVWidget::invokeEvent(to, e);
    }
    static std::string text(const QVWidget* w) { return std::string(w->getText().sv()); }

    css::StyleContextHolder holder;
};

} // namespace qv::test
