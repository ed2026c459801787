// An edit field made from resource text in a UI context, with the
// standard widget types installed: pressed, typed into and driven by keys
// through the root as the input core delivers them, beside a text area in
// one select area.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "testing/ui_env/test_ui_context.h"
#include "ui/core/widget_factory_registry.h"
#include "ui/creation/widgets_reader.h"
#include "ui/text/edit_field.h"
#include "ui/text/label.h"
#include "ui/text/tests/label_test_support.h"
#include "ui/text/tests/text_select_support.h"
#include "ui/text/text_area.h"
#include "ui/text/text_select_area.h"
#include "ui/widgets/widgets_library.h"

namespace qv {
namespace {

class EditFieldEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fonts.open()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
        registerWidgetFactories(processWidgetFactories());
        registerTextWidgetClasses(processWidgetFactories());
        installStandardWidgetTypes();
        context.emplace();
        root.setRect({0, 0, 400, 200});
        ASSERT_TRUE(widgetsReader().loadResourceText(&root, "QVTextSelectArea\n"
                                                            "\tQVTextArea\n"
                                                            "\t\ttext visible words\n"
                                                            "\tQVEditField\n"
                                                            "\t\tid name\n"
                                                            "\t\tplaceholder Name\n"
                                                            "\t\tclear-button 1\n"
                                                            "\t\tuse-select-area 1\n"
                                                            "\tQVEditField\n"
                                                            "\t\tid secret\n"
                                                            "\t\ttype password\n"
                                                            "\t\tuse-select-area 1\n"));
        area = static_cast<QVTextSelectArea*>(root.firstChild());
        ASSERT_TRUE(area && area->isOfTypeId(QVTextSelectArea::staticTypeId()));
        area->setRect({0, 0, 400, 200});
        neighbour = static_cast<QVTextArea*>(area->firstChild());
        name = static_cast<QVEditField*>(static_cast<QVWidget*>(area)->getWidget(QVID("name")));
        secret = static_cast<QVEditField*>(static_cast<QVWidget*>(area)->getWidget(QVID("secret")));
        ASSERT_TRUE(neighbour && name && secret);
        neighbour->setRect({0, 0, 400, 20});
        name->setRect({0, 30, 200, 24});
        secret->setRect({0, 70, 200, 24});
        root.addEventHandler(
            [this](QVWidget*, const WidgetEvent& e) {
                if (e.type == kEventKeyDown && e.key == key::kEnter) ++entersSeen;
                return false;
            },
            this);
        layoutPass();
    }
    void TearDown() override {
        root.deleteAllChildren();
        context.reset();
    }
    // The select area opens for its sources while they lay out.
    void layoutPass() {
        LayoutPassContext c;
        area->pushActive(true);
        for (QVWidget* w = area->firstChild(); w; w = w->nextSibling()) w->layoutChildren(c, false, false);
        area->updateDragSelection();
        if (area->inLayoutStack) {
            WidgetContext::current()->textSelectSources.pop_back();
            area->inLayoutStack = 0;
        }
    }
    void typeInto(const char* text) {
        for (const char* p = text; *p; ++p) root.handleCharacter(uint8_t(*p), 0, 0);
    }
    bool key(int32_t code, int32_t modifiers = 0) {
        return root.handleKey(code, false, modifiers, true, 0, 0, 0);
    }
    // A shortcut as the input core hands it to the focused widget first.
    bool command(const char* id, QVWidget* to = nullptr) {
        WidgetEvent e(kEventShortcut);
        e.refId = QVID(id).value;
        return QVWidget::invokeEvent(to ? to : QVWidget::getFocusedWidget(), e);
    }
    void click(QVWidget* w) {
        const WidgetPoint p = w->convertToRoot({5, 10});
        root.invokePointerDown(p, 1, 1, 0, false);
        root.handlePointerUp(p, 1, 0, false);
    }

    test::LabelFonts fonts;
    test::MemoryClipboard clipboard;
    // Made after the installs, as a UI context of the process is.
    std::optional<kmo_test::TestUIContext> context;
    QVWidget root;
    QVTextSelectArea* area = nullptr;
    QVTextArea* neighbour = nullptr;
    QVEditField* name = nullptr;
    QVEditField* secret = nullptr;
    int32_t entersSeen = 0;
};

TEST_F(EditFieldEndToEnd, TypingEnterClearAndTheSharedSelection) {
    EXPECT_EQ(name->area, area) << "a text field joins its select area while laid out";
    EXPECT_EQ(secret->area, nullptr) << "a password does not";
    click(name);
    ASSERT_EQ(QVWidget::getFocusedWidget(), name);
    typeInto("Moog");
    EXPECT_EQ(std::string(name->getText().sv()), "Moog");
    EXPECT_EQ(name->findClearButton()->getVisibility(), QVWidget::kVisible);
    EXPECT_FALSE(key(key::kEnter)) << "Enter goes on to the parent";
    EXPECT_EQ(entersSeen, 1);
    key(kKeyBackspace);
    EXPECT_EQ(std::string(name->getText().sv()), "Moo");

    click(secret);
    ASSERT_EQ(QVWidget::getFocusedWidget(), secret);
    typeInto("hunter2");
    EXPECT_EQ(std::string(secret->getText().sv()), "hunter2");
    clipboard.text = "kept";
    EXPECT_TRUE(command("selectall"));
    EXPECT_TRUE(command("copy"));
    EXPECT_TRUE(command("cut"));
    EXPECT_EQ(clipboard.text, "kept") << "a password never reaches the clipboard";
    EXPECT_EQ(std::string(secret->getText().sv()), "hunter2");

    // Select-all and copy from the text area take every joined source.
    ASSERT_EQ(neighbour->area, area);
    EXPECT_TRUE(command("selectall", neighbour));
    EXPECT_TRUE(command("copy", neighbour));
    EXPECT_NE(clipboard.text.find("visible"), std::string::npos) << clipboard.text;
    EXPECT_NE(clipboard.text.find("Moo"), std::string::npos) << clipboard.text;
    EXPECT_EQ(clipboard.text.find("hunter"), std::string::npos) << clipboard.text;

    WidgetEvent press(kEventClick);
    QVWidget::invokeEvent(name->findClearButton(), press);
    EXPECT_TRUE(name->getText().empty());
    EXPECT_EQ(QVWidget::getFocusedWidget(), name);
}

} // namespace
} // namespace qv
