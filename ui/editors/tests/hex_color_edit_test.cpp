// The hex colour field: formatting, typed commits, focus loss, the
// "close" shortcut and its reader.
#include "ui/editors/hex_color_edit.h"

#include <gtest/gtest.h>

#include <string>

#include "number_edit_support.h"

namespace qv::test {
namespace {

// Fixture for a single field. Replacing the text alone changes no colour; that takes a commit,
// either by Enter or by losing the focus.
class HexFieldTest : public NumberEditTest {
protected:
    QVHexColorEditField* hexField() { return place<QVHexColorEditField>(panel, {10, 10, 200, 24}); }
    // Replaces the field's text as typing would and presses Enter.
    void typeAndEnter(QVHexColorEditField* f, const char* text) {
        QVWidget::setFocusedWidget(f, 2);
        f->setTextWithCaret(jx::ImmutableString(text), true);
        tap(key::kEnter);
    }
};

// The digits run red, green, blue, alpha, so 255, 136, 0, 192 reads FF 88 00 C0. The longest form
// has 9 characters and fits the 16 bytes together with its terminator.
TEST(HexColorText, FormatsEveryCaseAndAlpha) {
    struct Case {
        bool alpha, upper;
        const char* text;
    } cases[] = {{true, true, "#FF8800C0"},
                 {true, false, "#ff8800c0"},
                 {false, true, "#FF8800"},
                 {false, false, "#ff8800"}};
    for (const Case& c : cases) {
        char out[16];
        const int32_t n = formatHexColorText(out, sizeof out, jx::Color(255, 136, 0, 192), c.alpha, c.upper);
        EXPECT_EQ(std::string(out, size_t(n)), c.text);
    }
    // With 4 bytes the text is cut to 3 characters plus the terminator. The result counts what was
    // written, not the 9 characters of the full text, and the string built without a length relies
    // on the terminator.
    char tiny[4];
    EXPECT_EQ(formatHexColorText(tiny, sizeof tiny, jx::Color(1, 2, 3, 4), true, true), 3);
    EXPECT_EQ(std::string(tiny), "#01");
}

// Each digit of the short form is doubled: #abc becomes AA, BB, CC with alpha FF. Packed, the
// bytes appear in reverse order, and the commit rewrites the text in the full form.
TEST_F(HexFieldTest, TypedShortFormCommitsWithTwoDigitsEach) {
    auto* f = hexField();
    EXPECT_EQ(textOf(f), "#000000FF");
    panel->events.clear();
    QVWidget::setFocusedWidget(f, 2);
    f->setTextWithCaret(jx::ImmutableString(""), true);
    typeText("#abc");
    tap(key::kEnter);
    EXPECT_EQ(f->getColor().packed(), 0xFFCCBBAAu);
    EXPECT_EQ(textOf(f), "#AABBCCFF");
    EXPECT_EQ(changesOf(f), std::vector<int>{0});
    typeAndEnter(f, "#AABBCC");
    EXPECT_EQ(changesOf(f), std::vector<int>{0}) << "the same colour again sends nothing";
}

// Without alpha the last two of eight digits are dropped and not stored, so 44 is lost and the
// alpha becomes FF.
TEST_F(HexFieldTest, WithoutAlphaEightDigitsBecomeOpaque) {
    auto* f = hexField();
    f->setShowAlpha(false);
    EXPECT_EQ(textOf(f), "#000000");
    typeAndEnter(f, "#11223344");
    EXPECT_EQ(f->getColor().packed(), 0xFF332211u);
    EXPECT_EQ(textOf(f), "#112233");
}

// Enter on text that is no colour leaves both text and colour alone, so the user can go on
// correcting it. Losing the focus then restores the text of the current colour, and neither step
// sends a change.
TEST_F(HexFieldTest, UnparsedTextStaysUntilFocusLeaves) {
    auto* f = hexField();
    f->setColor(jx::Color(1, 2, 3, 255));
    panel->events.clear();
    typeAndEnter(f, "orange");
    EXPECT_EQ(textOf(f), "orange");
    EXPECT_EQ(f->getColor().packed(), 0xFF030201u);
    QVWidget::setFocusedWidget(nullptr, 0);
    EXPECT_EQ(textOf(f), "#010203FF");
    EXPECT_TRUE(changesOf(f).empty());
}

// Leaving the field commits readable text just as Enter does: alpha 78 ends up in the highest byte
// and red 12 in the lowest.
TEST_F(HexFieldTest, FocusLossCommitsTypedColour) {
    auto* f = hexField();
    QVWidget::setFocusedWidget(f, 2);
    f->setTextWithCaret(jx::ImmutableString("#12345678"), true);
    panel->events.clear();
    QVWidget::setFocusedWidget(nullptr, 0);
    EXPECT_EQ(f->getColor().packed(), 0x78563412u);
    EXPECT_EQ(changesOf(f), std::vector<int>{0});
}

// Changes made from code rewrite the text but send nothing; only a user's commit does.
TEST_F(HexFieldTest, SettersSendNothingAndCloseUndoesTyping) {
    auto* f = hexField();
    panel->events.clear();
    f->setColor(jx::Color(255, 136, 0, 255));
    f->setUppercase(false);
    EXPECT_EQ(textOf(f), "#ff8800ff");
    f->setShowAlpha(false);
    EXPECT_EQ(textOf(f), "#ff8800");
    QVWidget::setFocusedWidget(f, 2);
    f->setTextWithCaret(jx::ImmutableString("#00"), true);
    // The shortcut carries its name as an id in refId. The field reports it as handled and drops
    // the uncommitted "#00" in favour of the current colour's text.
    WidgetEvent close(kEventShortcut);
    close.refId = QVID("close").value;
    EXPECT_TRUE(QVWidget::invokeEvent(f, close));
    EXPECT_EQ(textOf(f), "#ff8800");
    EXPECT_TRUE(changesOf(f).empty());
}

} // namespace
} // namespace qv::test
