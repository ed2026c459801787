// The Keyboard page: a line per key down, key up and character of the UI
// context, shown or not; the modifier buttons; key names; Esc and Clear.
#include "devtools/pages/keyboard_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devtools/pages/tests/pages_fixture.h"
#include "ui/text/edit_field.h"
#include "ui/widgets/button.h"

namespace qv::test {
namespace {

// Drives the keyboard page inside a real debug window and compares its log line by line. Key and
// character events enter through the Core's queue while an edit field in the panel's left half
// holds the focus, so the page has to log input that goes to another widget. A test calls open
// first, which fills keys, then usually focusedField, and clears the log where exact lines are
// expected from its start. Reading through log drains the message queue first, so lines still
// waiting there are counted.
class KeyboardPageTest : public DebugPagesTest {
protected:
    PageKeyInput* open(const char* tab = "Keyboard") {
        if (!openOn(tab)) return nullptr;
        // The search goes through the tabs whether shown or not, so keys is also set when another
        // tab, such as Log, is in front.
        keys = page<PageKeyInput>();
        return keys;
    }
    std::vector<std::string> log() { return shown(keys ? keys->log : nullptr); }
    QVEditField* focusedField() {
        auto* field = place<QVEditField>(panel, {20, 80, 200, 24});
        frames();
        QVWidget::setFocusedWidget(field, 0);
        return field;
    }
    PageKeyInput* keys = nullptr;
};

TEST_F(KeyboardPageTest, ShiftAInATextFieldLogsDownCharAndUp) {
    EXPECT_EQ(titleOf(keyboardPageLayoutText()), "Keyboard Input");
    ASSERT_NE(open(), nullptr);
    EXPECT_STREQ(keys->getClassName(), "PageKeyInput");
    EXPECT_GT(keys->log->getRect().width, 300) << "the log fills the page";
    EXPECT_GT(keys->log->getRect().height, 300);
    QVEditField* field = focusedField();
    keys->log->clear();
    // The key and its character are posted separately; the single Char line expected below comes
    // from postChar.
    key(key::kA, true, kModShift, 'A');
    core.postChar(main, 'A', 0, kModShift);
    core.drainInputQueue();
    EXPECT_EQ(keys->shiftButton->getValue(), 1) << "Shift shows on";
    EXPECT_EQ(keys->ctrlButton->getValue(), 0);
    key(key::kA, false, kModShift, 'A');
    const std::vector<std::string> expected = {
        "Down   : Key A           | | |S| |  ch:[A] base:[ ]",
        "Char   : [ A ]           | | |S| | ",
        "Up     : Key A           | | |S| |  ch:[A] base:[ ]",
    };
    EXPECT_EQ(log(), expected);
    EXPECT_EQ(std::string(field->getText().sv()), "A") << "the field got its character";
    // The buttons mirror the modifier mask of the latest event. The key-up still carried Shift, so
    // it stays on; the next key-down has Ctrl, Alt and Win only, which turns it off.
    EXPECT_EQ(keys->shiftButton->getValue(), 1);
    key(key::kA + 1, true, kModCtrl | kModAlt | kModWin, 'b');
    EXPECT_EQ(log().back(), "Down   : Key B           |A|C| |M|  ch:[b] base:[ ]");
    EXPECT_EQ(keys->shiftButton->getValue(), 0);
    EXPECT_EQ(keys->altButton->getValue(), 1);
    EXPECT_EQ(keys->metaButton->getValue(), 1);
}

TEST_F(KeyboardPageTest, AHeldKeyLogsRepeatedDownLines) {
    ASSERT_NE(open(), nullptr);
    focusedField();
    keys->log->clear();
    key(key::kZ, true, 0, 'z');
    for (int i = 0; i < 2; ++i) {
        // Unlike the first press, these events must be logged with the word repeat.
        core.postKey(main, key::kZ, true, 0, true, 0, 'z', key::kZ);
        core.drainInputQueue();
    }
    const std::vector<std::string> lines = log();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Down   : Key Z           | | | | |  ch:[z] base:[ ]");
    EXPECT_EQ(lines[1], "Down   : Key Z           | | | | | repeat ch:[z] base:[ ]");
    EXPECT_EQ(lines[2], lines[1]);
}

TEST_F(KeyboardPageTest, KeysTypedElsewhereAreLoggedWhileThePageIsHidden) {
    ASSERT_NE(open("Log"), nullptr);
    EXPECT_EQ(keys->getVisibility(), QVWidget::kGone);
    focusedField();
    key(key::kDigit0 + 4, true, 0, '4');
    key(key::kDigit0 + 4, false, 0, '4');
    const std::vector<std::string> lines = log();
    ASSERT_GE(lines.size(), 2u);
    // The last line belongs to the key-up, so the key-down is the one before it.
    EXPECT_EQ(lines[lines.size() - 2], "Down   : Key 4           | | | | |  ch:[4] base:[ ]");
}

TEST_F(KeyboardPageTest, EscReachingThePageIsConsumedAndClearEmptiesTheLog) {
    ASSERT_NE(open(), nullptr);
    WidgetEvent esc(kEventKeyDown);
    esc.key = key::kEsc;
    EXPECT_TRUE(QVWidget::invokeEvent(keys->log, esc)) << "consumed on its way up";
    WidgetEvent enter(kEventKeyDown);
    enter.key = key::kEnter;
    EXPECT_FALSE(keys->onEvent(enter));
    // Without lines beforehand, the empty log after the click would prove nothing.
    ASSERT_FALSE(log().empty());
    clickOn(keys->getWidget(QVID("clear")));
    EXPECT_TRUE(log().empty());
    focusedField();
    key(key::kSpace, true, 0, ' ');
    EXPECT_EQ(log(), std::vector<std::string>{"Down   : Space           | | | | |  ch:[ ] base:[ ]"});
}

TEST(KeyCodeNames, ThirteenCharactersForEveryCode) {
    // The range runs past 109, the highest named code in the table below, so the padding of
    // undefined codes is checked too.
    for (uint32_t code = 0; code < 300; ++code) EXPECT_EQ(keyCodeName(code).size(), 13u) << code;
    // Runs of codes are checked at their ends: F1 at 37 and F12 at 37 + 11 = 48, Key A at 69 and
    // Key Z at 69 + 25 = 94. The largest 32-bit value must also give the undefined name.
    const std::pair<uint32_t, const char*> cases[] = {
        {0, "UNDEFINED    "},   {1, "LeftAlt      "},           {10, "Esc          "},
        {25, "Print        "},  {29, "RightBracket "},          {36, "Tilde        "},
        {37, "F1           "},  {48, "F12          "},          {49, "NumPad 0     "},
        {68, "Key 9        "},  {69, "Key A        "},          {94, "Key Z        "},
        {95, "Pad A        "},  {102, "Pad ShlderR  "},         {109, "Pad Guide    "},
        {110, "UNDEFINED    "}, {0xFFFFFFFFu, "UNDEFINED    "},
    };
    for (const auto& [code, name] : cases) EXPECT_EQ(keyCodeName(code), name) << code;
}

} // namespace
} // namespace qv::test
