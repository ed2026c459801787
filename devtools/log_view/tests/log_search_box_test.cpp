// The find bar over a log: opened by the "find" shortcut, its counter,
// Return and Shift+Return, the match-case toggle and the close shortcut.
#include <gtest/gtest.h>

#include <string>

#include "devtools/log_view/log_search_box.h"
#include "devtools/resources/search_bar_layout.h"
#include "log_view_fixture.h"
#include "ui/text/edit_field.h"
#include "ui/widgets/button.h"
#include "ui/widgets/toggle_container.h"

namespace qv::test {
namespace {

// Drives the log's search box over three fixed rows, "a hit", "nothing" and "hit hit", which hold
// three matches of "hit". SetUp writes and delivers the rows, builds the log and runs frames
// before it takes the box, so the tests start from a widget that is already laid out. A test then
// sends an event through the widget tree or hands one straight to the box, and reads the outcome
// from the counter's text and the log's search state. The last two tests need no widget: they
// check the shared layout text and the folding of key events into single values.
class LogFindBar : public LogViewTest {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp and keeps the test body from running, so no test meets box
        // while it is still null.
        if (!fontsOpen) GTEST_SKIP() << "fonts-dejavu-core is not installed";
        for (const char* t : {"a hit", "nothing", "hit hit"}) write(jx::kLogInfo, t);
        deliver();
        makeLog(500, 300);
        frames();
        box = log->searchBox();
        // A fatal failure in SetUp also stops the body, which lets the tests use box and these
        // three parts without null checks.
        ASSERT_NE(box, nullptr);
        ASSERT_NE(box->findField, nullptr);
        ASSERT_NE(box->counter, nullptr);
        ASSERT_NE(box->drawer, nullptr);
    }
    // Goes through invokeEvent with a chosen target, so a test can start the shortcut at the log
    // or at the find field. The result tells whether it was handled.
    bool shortcut(QVWidget* target, const char* id) {
        WidgetEvent e(kEventShortcut);
        e.target = target;
        e.refId = QVID(id).value;
        return QVWidget::invokeEvent(target, e);
    }
    // Hands the key to the box directly with the field as target, so the result does not depend on
    // which widget has the focus.
    bool keyDownOnField(int32_t mods) {
        WidgetEvent e(kEventKeyDown);
        e.target = box->findField;
        e.key = 11; // Return
        e.modifiers = mods;
        return box->onEvent(e);
    }
    void typeFind(const char* text) {
        box->findField->setText(jx::ImmutableString(text));
        frames();
    }
    std::string counter() const { return std::string(box->counter->getText().sv()); }

    QVLogWidgetSearchBox* box = nullptr;
};

TEST_F(LogFindBar, StartsInvisibleAndClosedOverTheLog) {
    EXPECT_EQ(box->parent, log) << "a child of the widget, not of its scrolled rows";
    EXPECT_EQ(box->getVisibility(), QVWidget::kInvisible);
    EXPECT_EQ(box->drawer->getValue(), 0);
    EXPECT_FALSE(log->isSearchOpen());
    EXPECT_EQ(counter(), "No Results");
    EXPECT_TRUE(box->flags & QVWidget::kIgnoreDirectInput);
    for (const char* id : {"toggle", "layout", "find", "count", "match_case", "prev", "next", "close"})
        EXPECT_NE(box->getWidget(QVID(id)), nullptr) << id;
}

TEST_F(LogFindBar, TheFindShortcutOpensAndSearchesTheFieldsTextAtOnce) {
    // The text is set while the bar is still closed, so the three matches below must come from
    // opening it.
    box->findField->setText(jx::ImmutableString("hit"));
    EXPECT_TRUE(shortcut(log, "find"));
    frames();
    EXPECT_TRUE(log->isSearchOpen());
    EXPECT_EQ(box->getVisibility(), QVWidget::kVisible);
    EXPECT_EQ(box->rect.width, log->getContentRect().width) << "placed over the content";
    EXPECT_GT(box->rect.height, 0);
    EXPECT_EQ(QVWidget::getFocusedWidget(), box->findField);
    // Starting both at -1 makes a range that was not filled in give a length of 0, which fails the
    // check for 3.
    int32_t a = -1, b = -1;
    box->findField->getSelectionRange(a, b);
    EXPECT_EQ(b - a, 3) << "the field's text is selected";
    EXPECT_EQ(log->search().matchCount(), 3);
    EXPECT_EQ(counter(), "1 of 3");
}

TEST_F(LogFindBar, TheCounterFollowsNextPreviousAndReadsNoneWithoutMatches) {
    shortcut(log, "find");
    typeFind("hit");
    EXPECT_EQ(counter(), "1 of 3");
    box->next();
    EXPECT_EQ(counter(), "2 of 3");
    EXPECT_TRUE(keyDownOnField(0)) << "Return: next";
    EXPECT_EQ(counter(), "3 of 3");
    EXPECT_TRUE(keyDownOnField(0));
    EXPECT_EQ(counter(), "1 of 3") << "wraps";
    EXPECT_TRUE(keyDownOnField(kModShift)) << "Shift+Return: previous";
    EXPECT_EQ(counter(), "3 of 3");
    EXPECT_FALSE(keyDownOnField(kModCtrl)) << "Ctrl+Return does nothing here";
    EXPECT_EQ(counter(), "3 of 3");
    // A search that finds nothing reads "None", unlike the "No Results" the counter shows before
    // the first search.
    typeFind("absent");
    EXPECT_EQ(counter(), "None");
    WidgetEvent click(kEventClick);
    click.target = box->getWidget(QVID("next"));
    EXPECT_TRUE(box->onEvent(click));
    EXPECT_EQ(counter(), "None");
}

TEST_F(LogFindBar, MatchCaseTogglesTheResultSetAndAnUnchangedValueDoesNotSearch) {
    // The rows hold only lower-case "hit", so this pattern finds three matches with match case off
    // and none with it on.
    box->findField->setText(jx::ImmutableString("HIT"));
    shortcut(log, "find");
    frames();
    EXPECT_EQ(log->search().matchCount(), 3) << "match case starts off";
    QVWidget* toggle = box->getWidget(QVID("match_case"));
    ASSERT_NE(toggle, nullptr);
    WidgetEvent changed(kEventChanged);
    changed.target = toggle;
    toggle->setValue(1);
    EXPECT_TRUE(box->onEvent(changed));
    EXPECT_EQ(log->search().matchCount(), 0);
    EXPECT_EQ(counter(), "None");
    // The match count could not reveal a repeated search, since it would be 0 again; the
    // generation can.
    const int32_t generation = log->search().generation();
    EXPECT_TRUE(box->onEvent(changed)) << "the same value again";
    EXPECT_EQ(log->search().generation(), generation) << "no new search";
    toggle->setValue(0);
    EXPECT_TRUE(box->onEvent(changed));
    EXPECT_EQ(log->search().matchCount(), 3);
    EXPECT_EQ(counter(), "1 of 3");
}

TEST_F(LogFindBar, TheCloseShortcutClosesClearsAndGivesTheFocusBack) {
    box->findField->setText(jx::ImmutableString("hit"));
    shortcut(log, "find");
    frames();
    ASSERT_FALSE(rowArea(0)->highlightRanges.empty());
    EXPECT_TRUE(shortcut(box->findField, "close"));
    frames();
    EXPECT_FALSE(log->isSearchOpen());
    EXPECT_EQ(box->getVisibility(), QVWidget::kVisible) << "the box stays, its drawer is shut";
    EXPECT_TRUE(log->search().pattern().empty());
    EXPECT_TRUE(rowArea(0)->highlightRanges.empty());
    EXPECT_EQ(QVWidget::getFocusedWidget(), log);
    // Fails only if the second close is reported as handled and the search is open. When it is not
    // handled, && skips the second question.
    EXPECT_FALSE(shortcut(log, "close") && log->isSearchOpen());
    // Opening again searches the text left in the field.
    shortcut(log, "find");
    EXPECT_EQ(log->search().matchCount(), 3);
}

TEST(SearchBarLayout, IsOneTreeWithTheBarsIds) {
    const std::string text = searchBarLayoutText();
    for (const char* id :
         {"id toggle", "id layout", "id find", "id count", "id match_case", "id prev", "id next", "id close",
          "toggle drawer-top", "css-class search-window", "text No Results"})
        EXPECT_NE(text.find(id), std::string::npos) << id;
    EXPECT_EQ(text.find("Log"), std::string::npos) << "nothing of one owner in the shared text";
}

TEST(LogFindBarKeys, KeyValuesFoldLettersDigitsAndModifiers) {
    WidgetEvent e(kEventKeyDown);
    e.key = 11;
    // Return yields no character, so the value is the key number 11 (0xB) with bit 31 set. Shift
    // adds bit 33, which gives 0x28000000B.
    EXPECT_EQ(QVLogWidgetSearchBox::keyValue(e), 0x8000000Bull);
    e.modifiers = kModShift;
    EXPECT_EQ(QVLogWidgetSearchBox::keyValue(e), 0x28000000Bull);
    e.modifiers = 0;
    e.key = 69;
    EXPECT_EQ(QVLogWidgetSearchBox::keyValue(e), uint64_t('a'));
    e.key = 59;
    EXPECT_EQ(QVLogWidgetSearchBox::keyValue(e), uint64_t('0'));
    // The key is still 59, which alone gave '0': a character in the event takes precedence and
    // keeps its case.
    e.character = 'Q';
    EXPECT_EQ(QVLogWidgetSearchBox::keyValue(e), uint64_t('Q'));
}

} // namespace
} // namespace qv::test
