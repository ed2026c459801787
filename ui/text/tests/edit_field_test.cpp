/*
 * Drives a live edit field with keys, pointer, wheel, shortcuts, focus changes and composition,
 * and checks its text, caret, selection and the events it sends. Work that the field posts, such
 * as select-all on focus, waits in the fixture's queue until a test processes it or hands the
 * message over itself. Font and zoom changes likewise reach the document when ensureFonts() or
 * resolveFont() runs, so tests call these before they measure. The last fixture puts a password
 * field and a text area into one select area to check what selection and copying take in.
 */
#include "ui/text/edit_field.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "edit_field_support.h"
#include "text_select_support.h"
#include "ui/text/text_area.h"
#include "ui/text/text_area_menu.h"
#include "ui/text/text_select_area.h"

namespace qv {
namespace {

using test::EditFieldTest;

class EditFields : public EditFieldTest {};

TEST_F(EditFields, EnterInASingleLineFieldIsLeftToTheParent) {
    field->setText(jx::ImmutableString("hello"));
    EXPECT_EQ(field->document.caretOffset(), 0);
    // False means the event was not consumed, so the parent can still act on Enter. The field
    // reacts all the same: the caret goes from 0 to the end at 5, or, with focus-select-all, the
    // whole text is selected.
    EXPECT_FALSE(send(keyDown(key::kEnter)));
    EXPECT_EQ(field->document.caretOffset(), 5);
    EXPECT_FALSE(field->document.hasSelection());
    field->setFocusSelectAll(true);
    EXPECT_FALSE(send(keyDown(key::kEnter)));
    EXPECT_TRUE(field->document.isAllSelected());
    EXPECT_EQ(text(), "hello") << "Enter inserts nothing";
}

TEST_F(EditFields, FocusSelectAllByKeyboardAndPointer) {
    field->setText(jx::ImmutableString("some words"));
    field->setFocusSelectAll(true);
    for (int32_t reason : {44, 2}) {
        // Dropping the focus starts each round afresh. It also removes the selection of the round
        // before, since a single-line field loses its selection with the focus; without that the
        // assertion below would fail for the second reason.
        QVWidget::setFocusedWidget(nullptr, 0);
        ASSERT_FALSE(field->document.hasSelection());
        QVWidget::setFocusedWidget(field, reason);
        ASSERT_NE(field->findMessage(QVID("focusSelectall")), nullptr) << reason;
        // Focusing only posts the select-all; nothing is selected until the queue runs.
        queue.processMessages();
        EXPECT_TRUE(field->document.isAllSelected()) << reason;
        EXPECT_EQ(field->document.caretOffset(), 10);
        // The flag stays set after the select-all has run. The drag in the next test is what
        // resets it to 0.
        EXPECT_EQ(field->selectAllPending, 1);
    }
}

TEST_F(EditFields, APressAndADragBeyondTheTapThresholdSelectsNormally) {
    field->setText(jx::ImmutableString("some words here"));
    field->setFocusSelectAll(true);
    // The press focuses the field; the posted select-all follows in the next frame.
    root.invokePointerDown({2, 10}, 1, 1, 0, false);
    ASSERT_EQ(QVWidget::getFocusedWidget(), field);
    queue.processMessages();
    ASSERT_TRUE(field->document.isAllSelected());
    // This move is 2 pixels from the press at x 2, and the next one is 38. Only the second passes
    // the threshold and replaces the select-all with a selection that starts at the press.
    root.handlePointerMove({4, 10}, 0, false);
    EXPECT_TRUE(field->document.isAllSelected()) << "a move within the tap threshold is ignored";
    root.handlePointerMove({40, 10}, 0, false);
    EXPECT_EQ(field->selectAllPending, 0);
    int32_t s = 0, e = 0;
    ASSERT_TRUE(field->getSelectionRange(s, e));
    EXPECT_EQ(s, 0);
    // The exact end depends on glyph widths, so it is only bounded: past the second character and
    // short of all 15.
    EXPECT_GT(e, 2);
    EXPECT_LT(e, 15) << "the drag selects from the press, not everything";
    root.handlePointerUp({40, 10}, 1, 0, false);
}

// A touch press is deferred to its release, which places the caret there;
// a release after the click was cancelled (a drag that scrolled or
// changed a value) leaves the caret where it was.
TEST_F(EditFields, ADeferredPressPlacesTheCaretOnlyWhenTheClickStands) {
    for (const bool cancelled : {false, true}) {
        field->setText(jx::ImmutableString("some words here"));
        // The first round leaves the caret in the middle of the text, so Home brings it back to 0;
        // otherwise the cancelled round could not show that the caret stayed put.
        send(keyDown(kKeyHome));
        ASSERT_EQ(field->document.caretOffset(), 0);
        root.invokePointerDown({60, 10}, 1, 1, 0, true);
        EXPECT_EQ(field->document.caretOffset(), 0) << "the press only records the point";
        // The cancellation has to fall between press and release, because the release is what
        // places the caret.
        if (cancelled) QVWidget::setCancelClick(true);
        root.handlePointerUp({60, 10}, 1, 0, true);
        if (cancelled)
            EXPECT_EQ(field->document.caretOffset(), 0);
        else
            EXPECT_GT(field->document.caretOffset(), 2);
        // The cancel flag is static, not part of a widget, so it is reset here to keep it from
        // reaching the next round or a later test.
        QVWidget::setCancelClick(false);
    }
}

TEST_F(EditFields, ReadOnlyRefusesEditsButCopiesAndSelects) {
    test::MemoryClipboard clipboard;
    field->setClearButton(true);
    field->setText(jx::ImmutableString("fixed"));
    EXPECT_EQ(field->findClearButton()->getVisibility(), QVWidget::kVisible);
    // The text is still there, yet the button hides, because clearing would be an edit. The
    // editing shortcuts below return false for the same reason, while selectall and copy are still
    // handled.
    field->setReadOnly(true);
    EXPECT_EQ(field->findClearButton()->getVisibility(), QVWidget::kInvisible);
    for (const char* c : {"cut", "paste", "delete", "undo", "redo"}) EXPECT_FALSE(send(shortcut(c))) << c;
    EXPECT_TRUE(send(shortcut("selectall")));
    EXPECT_TRUE(field->document.isAllSelected());
    EXPECT_TRUE(send(shortcut("copy")));
    EXPECT_EQ(clipboard.text, "fixed");
    EXPECT_EQ(text(), "fixed");
    EXPECT_FALSE(field->acceptsTextInput());
}

TEST_F(EditFields, CtrlWheelZoomDoublesAndStaysInItsRange) {
    WidgetEvent wheel(kEventWheel);
    wheel.modifiers = kModCtrl;
    // A negative wheelY enlarges and a positive one shrinks, by a factor of two per event.
    wheel.wheelY = -24;
    EXPECT_FALSE(send(wheel)) << "without wheel-zoom the wheel is the parent's";
    field->setWheelZoom(true);
    // The fonts must be in place before the line height is read, as it is the base for the
    // comparison after zooming.
    field->ensureFonts();
    const int32_t lineHeight = field->document.lineHeightFor();
    EXPECT_TRUE(send(wheel));
    EXPECT_FLOAT_EQ(field->zoom, 2.0f);
    field->resolveFont();
    EXPECT_DOUBLE_EQ(field->document.fontDescription.size(), 32.0) << "the document's font follows";
    EXPECT_GT(field->document.lineHeightFor(), lineHeight * 3 / 2);
    // From 2, two events reach 8 and the other three change nothing. On the way down six halvings
    // lead from 8 to 0.125, and the remaining six of the twelve are held there.
    for (int i = 0; i < 5; ++i) send(wheel);
    EXPECT_FLOAT_EQ(field->zoom, 8.0f);
    wheel.wheelY = 24;
    for (int i = 0; i < 12; ++i) send(wheel);
    EXPECT_FLOAT_EQ(field->zoom, 0.125f);
    jx::FontDescription out, inherited;
    inherited.setSize(16);
    // The inherited size is multiplied by the zoom: 16 x 0.125 = 2.
    field->resolveFontDescription(out, inherited, jx::FontDescription());
    EXPECT_DOUBLE_EQ(out.size(), 2.0) << "the font follows the zoom";
}

// The document draws with the font it was handed: a field whose font was
// already used must hand it over again when its font, or the scale that
// sizes it, changes afterwards.
TEST_F(EditFields, TheDocumentFollowsAFontChangedAfterItsFirstUse) {
    // Starting from the resolved font keeps everything but the size, so size is the only thing
    // that changes between the steps.
    jx::FontDescription font = field->resolvedFont;
    font.setSize(12);
    field->setFontDescription(font);
    field->ensureFonts();
    ASSERT_DOUBLE_EQ(field->document.fontDescription.size(), 12);
    font.setSize(24);
    field->setFontDescription(font);
    field->ensureFonts();
    EXPECT_DOUBLE_EQ(field->document.fontDescription.size(), 24) << "a font of its own";
    // 24 x 0.5 gives 12 again. It cannot be the first font left over, because the document was at
    // 24 one step earlier.
    field->setScale(0.5f, false);
    field->ensureFonts();
    EXPECT_DOUBLE_EQ(field->document.fontDescription.size(), 12) << "half the scale";
}

TEST_F(EditFields, DeleteCommandAndBackspace) {
    field->setText(jx::ImmutableString("abc"));
    field->document.setCaretOffset(2, true, false);
    // The command counts as handled even with nothing selected, but it does not fall back to
    // deleting a character as a key would. Backspace then removes the b before the caret at 2, and
    // the command removes the selected a.
    EXPECT_TRUE(send(shortcut("delete")));
    EXPECT_EQ(text(), "abc") << "no selection, nothing deleted";
    EXPECT_TRUE(send(keyDown(kKeyBackspace)));
    EXPECT_EQ(text(), "ac");
    field->document.selectRange(0, 1);
    EXPECT_TRUE(send(shortcut("delete")));
    EXPECT_EQ(text(), "c");
}

TEST_F(EditFields, CaretAndSelectionReportsAreDistinct) {
    field->setText(jx::ImmutableString("abcdef"));
    // Setting the text may send reports of its own; they are dropped so that the counts start at
    // the first key.
    edits.clear();
    send(keyDown(key::kRight));
    EXPECT_EQ(countEdits("caret_changed"), 1);
    EXPECT_EQ(countEdits("selection_changed"), 0);
    send(keyDown(key::kRight, kModShift));
    EXPECT_EQ(countEdits("selection_changed"), 1);
    EXPECT_EQ(countEdits("caret_changed"), 1) << "a selection change sends only selection_changed";
    // The caret also ends a selection here, and that makes it a selection report only. End then
    // moves it with nothing selected, which is a caret report again.
    send(keyDown(key::kRight));
    EXPECT_EQ(countEdits("selection_changed"), 2) << "Right without Shift drops the selection";
    EXPECT_EQ(countEdits("caret_changed"), 1);
    send(keyDown(kKeyEnd));
    EXPECT_EQ(countEdits("caret_changed"), 2);
    changes = 0;
    type("x");
    EXPECT_EQ(changes, 1) << "every document change sends Changed";
}

// Counts what the field's document tells its highlighters outside painting.
struct CountingHighlighter : SyntaxHighlighter {
    int32_t documentChanges = 0, caretMoves = 0, styleChanges = 0;
    QVWidget* styled = nullptr;
    void onDocumentChanged(StyleEdit&) override { ++documentChanges; }
    void onCaretMoved(StyleEdit&) override { ++caretMoves; }
    void onStyleChanged(StyleEdit&, QVWidget* owner) override { ++styleChanges, styled = owner; }
};

TEST_F(EditFields, HighlightersHearOfCaretTextAndStyleChanges) {
    field->setText(jx::ImmutableString("abcdef"));
    CountingHighlighter h;
    // The document keeps this pointer, so the highlighter has to stay alive until it is removed.
    field->document.addSyntaxHighlighter(&h, false);
    EXPECT_EQ(h.documentChanges, 1) << "linking one counts as a change";
    const struct {
        const char* name;
        WidgetEvent key;
        // Running totals since linking, not the change per step. The second End adds nothing
        // because the caret is already at the end, and the document count stays at the 1 from
        // linking.
        int32_t caretMoves, documentChanges;
    } steps[] = {
        {"Right", keyDown(key::kRight), 1, 1},
        {"Shift+Right", keyDown(key::kRight, kModShift), 2, 1},
        {"End", keyDown(kKeyEnd), 3, 1},
        {"End again", keyDown(kKeyEnd), 3, 1},
    };
    for (const auto& s : steps) {
        send(s.key);
        EXPECT_EQ(h.caretMoves, s.caretMoves) << s.name;
        EXPECT_EQ(h.documentChanges, s.documentChanges) << s.name;
    }
    type("x");
    EXPECT_EQ(h.caretMoves, 4) << "typing moves the caret";
    EXPECT_EQ(h.documentChanges, 2);
    field->onComputedStyleChanged(nullptr);
    EXPECT_EQ(h.styleChanges, 1);
    EXPECT_EQ(h.styled, field);
    // The highlighter is a local and dies before TearDown deletes the field, so it must be
    // unlinked within the test.
    field->document.removeSyntaxHighlighter(&h);
    type("y");
    EXPECT_EQ(h.documentChanges, 2) << "unlinked: not told any more";
}

TEST_F(EditFields, EditTypesAddTheirClassesOnceChanged) {
    EXPECT_FALSE(field->hasClass(QVID("edit-type-text"))) << "a new field carries no type class";
    // Indexed by the edit type's value, 0 to 6.
    const char* names[] = {"edit-type-text",  "edit-type-search", "edit-type-password", "edit-type-email",
                           "edit-type-phone", "edit-type-url",    "edit-type-number"};
    // Moving to number first makes the loop's first step, type 0, a real change; a new field has
    // no class for its type until the type changes.
    field->setEditType(kEditTypeNumber);
    for (int32_t t = 0; t <= kEditTypeNumber; ++t) {
        field->setEditType(t);
        // Checking all the names for each type shows that the class of the type before is taken
        // off, not just the new one added.
        for (int32_t k = 0; k <= kEditTypeNumber; ++k)
            EXPECT_EQ(field->hasClass(QVID(names[k])), k == t) << t;
        EXPECT_EQ(field->document.has(StyleEdit::kPassword), t == kEditTypePassword);
    }
    // 7 is the first value after the last type and has no class name.
    EXPECT_EQ(editTypeClassName(7), nullptr);
}

TEST_F(EditFields, ClearButtonClearsAndFocuses) {
    field->setClearButton(true);
    QVWidget* button = field->findClearButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->id, QVID("QVEditField.clear"));
    EXPECT_TRUE(button->hasClass(QVID("clear-btn")));
    // The button cannot take the focus itself; the click below gives it to the field, so typing
    // can go on there.
    EXPECT_FALSE(button->flags & QVWidget::kFocusable);
    EXPECT_EQ(button->getVisibility(), QVWidget::kInvisible) << "hidden while empty";
    field->setText(jx::ImmutableString("text"));
    EXPECT_EQ(button->getVisibility(), QVWidget::kVisible);
    WidgetEvent click(kEventClick);
    EXPECT_TRUE(send(button, click));
    EXPECT_EQ(text(), "");
    EXPECT_EQ(QVWidget::getFocusedWidget(), field);
    // Switching the option off removes the button, so the pointer taken above is not used after
    // this.
    field->setClearButton(false);
    EXPECT_EQ(field->findClearButton(), nullptr);
}

TEST_F(EditFields, CaretBlinksOnlyWithFocusAndInView) {
    field->setText(jx::ImmutableString("abc"));
    EXPECT_EQ(field->findMessage(QVID("blink")), nullptr);
    QVWidget::setFocusedWidget(field, 2);
    Message* blink = field->findMessage(QVID("blink"));
    ASSERT_NE(blink, nullptr);
    EXPECT_NEAR(blink->due - currentTime(), 0.55, 0.05);
    const uint8_t shown = field->document.caretShown;
    // The queued message is handed over directly, which flips the caret without waiting for its
    // due time of about 0.55 seconds.
    field->onMessageReceived(*blink);
    EXPECT_NE(field->document.caretShown, shown) << "each blink flips the caret";
    // Removes any blink still queued, so that the search below could only find one posted by the
    // second call.
    field->deleteMessage(QVID("blink"));
    // Far to the right of a field 200 wide, so the caret counts as out of view.
    field->document.caretX = 5000;
    Message m;
    m.id = QVID("blink");
    field->onMessageReceived(m);
    EXPECT_EQ(field->findMessage(QVID("blink")), nullptr) << "no next blink while the caret is out of view";
    QVWidget::setFocusedWidget(nullptr, 0);
    EXPECT_EQ(field->findMessage(QVID("blink")), nullptr);
}

TEST_F(EditFields, CaretRectFallsBackToTwoBySixteen) {
    // A size of zero stands for a caret not measured yet, and the field then reports 2 x 16. Sizes
    // that are set pass through, as the 19 below shows.
    field->document.caretWidth = 0, field->document.caretHeight = 0;
    const jx::Rect r = field->getCaretRect();
    EXPECT_EQ(r.width, 2);
    EXPECT_EQ(r.height, 16);
    field->document.caretWidth = 3, field->document.caretHeight = 19;
    EXPECT_EQ(field->getCaretRect().height, 19);
}

TEST_F(EditFields, CompositionReplacesThePreviousText) {
    field->setText(jx::ImmutableString("ab"));
    field->document.placeCaretAtEdge(1);
    // The first argument is the text composed so far, which the second replaces. The k goes in
    // after ab, and the next call swaps that k for the new text instead of adding to it.
    field->onTextComposition(jx::ImmutableString(), jx::ImmutableString("k"));
    field->onTextComposition(jx::ImmutableString("k"), jx::ImmutableString("\xE3\x81\x8B"));
    EXPECT_EQ(text(), "ab\xE3\x81\x8B");
    // Composition bypasses the key events, so the read-only check has to hold here too.
    field->setReadOnly(true);
    field->onTextComposition(jx::ImmutableString("\xE3\x81\x8B"), jx::ImmutableString("x"));
    EXPECT_EQ(text(), "ab\xE3\x81\x8B");
}

TEST_F(EditFields, LosingFocusDropsASingleLineSelection) {
    QVEditFieldCustom* other = make(100, 24);
    field->setText(jx::ImmutableString("abc def"));
    QVWidget::setFocusedWidget(field, 2);
    field->document.selectAll();
    // Focus has to move to another field for the loss to happen. The same steps are repeated after
    // setMultiline(true), where the selection survives.
    QVWidget::setFocusedWidget(other, 2);
    EXPECT_FALSE(field->document.hasSelection());
    field->setMultiline(true);
    QVWidget::setFocusedWidget(field, 2);
    field->document.selectAll();
    QVWidget::setFocusedWidget(other, 2);
    EXPECT_TRUE(field->document.hasSelection()) << "a multi-line field keeps its selection";
}

TEST_F(EditFields, AfterEnterNavigationKeysPassThrough) {
    QVWidget::setFocusedWidget(field, 2);
    send(keyDown(key::kEnter));
    EXPECT_EQ(field->enterCommitted, 1);
    EXPECT_FALSE(send(keyDown(key::kTab))) << "Tab after Enter goes on";
    EXPECT_EQ(field->enterCommitted, 1);
    // type() sends character events only, so the Left press is needed to give the field another
    // key-down.
    type("a");
    send(keyDown(key::kLeft));
    EXPECT_EQ(field->enterCommitted, 0) << "any other key press ends it";
}

TEST_F(EditFields, ZoomKeepsTheTopBlockInPlace) {
    field->setMultiline(true);
    field->setRect({0, 0, 200, 60});
    std::string lines;
    for (int i = 0; i < 40; ++i) lines += "line " + std::to_string(i) + "\n";
    field->setText(jx::ImmutableString(lines));
    TextBlock* tenth = field->document.blockAt(10);
    // Scrolling to half the block's height puts the top edge in its middle, which is where the
    // anchor fraction of 0.5 comes from.
    field->setScrollPosition(0, tenth->y + tenth->height / 2, true);
    field->setWheelZoom(true);
    WidgetEvent wheel(kEventWheel);
    wheel.modifiers = kModCtrl;
    wheel.wheelY = -24;
    send(wheel);
    // The wheel event only records the line and the fraction at the top edge. resolveFont()
    // applies the larger font, scrolls back to that spot and sets the line to -1, which means that
    // no anchor is waiting.
    EXPECT_EQ(field->zoomAnchorLine, 10);
    EXPECT_NEAR(field->zoomAnchorFraction, 0.5f, 0.05f);
    field->resolveFont();
    EXPECT_EQ(field->zoomAnchorLine, -1);
    EXPECT_EQ(field->document.blockAtY(field->scrollY), tenth) << "the same block stays at the top";
    // The block's y and height are read again here, after the zoom, so the expected position is
    // the new one. Two pixels are allowed for rounding.
    EXPECT_NEAR(field->scrollY, tenth->y + tenth->height / 2, 2);
}

// Records the menu the field opens.
struct RecordedMenu : TextAreaMenuWindowI {
    void open(WidgetPoint p, const std::vector<TextAreaMenuItem>& list) override {
        at = p, items = list, ++opened;
    }
    WidgetPoint at;
    std::vector<TextAreaMenuItem> items;
    int32_t opened = 0;
};
// The maker lambda captures nothing and finds the test's local menu through this pointer, which is
// valid only while that test runs.
RecordedMenu* gMenu = nullptr;

uint32_t flagsOf(const std::vector<TextAreaMenuItem>& items, const char* id) {
    for (const TextAreaMenuItem& i : items)
        if (i.id == QVID(id)) return i.flags;
    // A missing id fails the test, so an expected flag value of 0 cannot pass merely because the
    // item is absent.
    ADD_FAILURE() << id;
    return 0;
}

TEST_F(EditFields, ContextMenuItemsAndTheirFlags) {
    RecordedMenu menu;
    gMenu = &menu;
    // The maker is shared state outside the fixture. It is set back to null further down, before
    // the local menu goes out of scope.
    textAreaMenuMakers().make = [](QVWidget*, QVID id) -> TextAreaMenuWindowI* {
        return id == QVID("popupmenu") ? gMenu : nullptr;
    };
    WidgetEvent context(kEventContextMenu);
    context.x = 30, context.y = 10;
    EXPECT_TRUE(send(context));
    ASSERT_EQ(menu.opened, 1);
    // The menu opens one pixel left of and above the event: 30, 10 becomes 29, 9.
    EXPECT_EQ(menu.at.x, 29);
    EXPECT_EQ(menu.at.y, 9);
    ASSERT_EQ(menu.items.size(), 6u);
    const char* ids[] = {"cut", "copy", "paste", "delete", "", "selectall"};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(menu.items[i].separator, i == 4);
        if (i != 4) {
            EXPECT_EQ(menu.items[i].id, QVID(ids[i]));
        }
    }
    EXPECT_EQ(std::string(menu.items[0].text.sv()), "Cut");
    // Nothing is selected, so cut is shown but disabled. Hidden is kept for what the field's kind
    // rules out: cut and copy in a password field, paste and delete in a read-only one.
    EXPECT_EQ(flagsOf(menu.items, "cut"), TextAreaMenuItem::kDisabled);
    EXPECT_EQ(flagsOf(menu.items, "paste"), 0u);
    EXPECT_EQ(flagsOf(menu.items, "selectall"), TextAreaMenuItem::kDisabled) << "empty document";
    field->setText(jx::ImmutableString("secret"));
    field->document.selectAll();
    field->setEditType(kEditTypePassword);
    send(context);
    EXPECT_EQ(flagsOf(menu.items, "cut"), TextAreaMenuItem::kHidden);
    EXPECT_EQ(flagsOf(menu.items, "copy"), TextAreaMenuItem::kHidden);
    EXPECT_EQ(flagsOf(menu.items, "delete"), 0u);
    EXPECT_EQ(flagsOf(menu.items, "selectall"), 0u);
    field->setReadOnly(true);
    send(context);
    EXPECT_EQ(flagsOf(menu.items, "paste"), TextAreaMenuItem::kHidden);
    EXPECT_EQ(flagsOf(menu.items, "delete"), TextAreaMenuItem::kHidden);
    // Three menus have opened by now, and the shared list still has six entries instead of growing
    // each time.
    EXPECT_EQ(editContextMenuState()->items.size(), 6u) << "made once per context";
    field->setNoMenu(true);
    EXPECT_FALSE(send(context));
    textAreaMenuMakers().make = nullptr;
    field->setNoMenu(false);
    EXPECT_TRUE(send(context)) << "without a maker the items are still made";
    // The three are the plain, the password and the read-only opening. The no-menu event and the
    // one without a maker do not add to the count.
    EXPECT_EQ(menu.opened, 3);
    WidgetEvent chosen(kEventClick);
    QVWidget row;
    // The field recognises a menu choice by the target's id together with the item's id in refId,
    // so a bare widget can play the menu row.
    row.setId(QVID("popupmenu"));
    chosen.refId = QVID("selectall").value;
    // Cleared first so that the final check can only pass through the chosen item. Select-all
    // works although the field is still a read-only password.
    field->document.selectNone();
    chosen.target = &row;
    EXPECT_TRUE(field->onEvent(chosen));
    EXPECT_TRUE(field->document.isAllSelected());
}

// A password field in a select area beside a text area.
class PasswordInArea : public EditFieldTest {
protected:
    void SetUp() override {
        EditFieldTest::SetUp();
        // A skip in the base SetUp only returns from that function, so without this check the code
        // below would run without fonts.
        if (IsSkipped()) return;
        area = new QVTextSelectArea();
        root.insertChild(area, 0, nullptr, 0);
        area->setRect({0, 0, 300, 100});
        neighbour = new QVTextArea();
        area->insertChild(neighbour, 0, nullptr, 0);
        neighbour->setRect({0, 0, 300, 20});
        neighbour->setText(jx::ImmutableString("visible"));
        password = make(200, 24);
        // make() puts the field under root, so it is taken out there before it becomes a child of
        // the area. From then on the area's tree holds it, and TearDown deletes it through root.
        root.removeChild(password, 0);
        area->insertChild(password, 0, nullptr, 0);
        password->setRect({0, 30, 200, 24});
        password->setText(jx::ImmutableString("hunter2"));
        password->setArea(area);
        neighbour->setArea(area);
    }
    QVTextSelectArea* area = nullptr;
    QVTextArea* neighbour = nullptr;
    QVEditFieldCustom* password = nullptr;
    test::MemoryClipboard clipboard;
};

TEST_F(PasswordInArea, NoPartOfAPasswordReachesTheClipboard) {
    ASSERT_EQ(password->area, area);
    password->setEditType(kEditTypePassword);
    EXPECT_EQ(password->area, nullptr) << "a password leaves its area";
    EXPECT_TRUE(password->selectableText().empty());
    clipboard.text.clear();
    // Select-all sent to the neighbour covers the whole area, which would include the password if
    // it were still attached.
    EXPECT_TRUE(send(neighbour, shortcut("selectall")));
    EXPECT_TRUE(send(neighbour, shortcut("copy")));
    EXPECT_EQ(clipboard.text.find("hunter"), std::string::npos) << clipboard.text;
    // A known value shows that copy and cut write nothing at all, not even an empty string. Copy
    // still returns true, so the shortcut is consumed.
    clipboard.text = "before";
    send(password, shortcut("selectall"));
    EXPECT_TRUE(password->document.isAllSelected());
    EXPECT_TRUE(send(password, shortcut("copy")));
    send(password, shortcut("cut"));
    EXPECT_EQ(clipboard.text, "before");
    // Nor does it join an open area while it stays a password.
    password->setUseSelectArea(true);
    area->pushActive(true);
    LayoutPassContext c;
    // A field joins the open area during layout, so layout runs once as a password and once as
    // plain text to show that the type decides.
    password->layoutChildren(c, false, false);
    EXPECT_EQ(password->area, nullptr);
    password->setEditType(kEditTypeText);
    password->layoutChildren(c, false, false);
    EXPECT_EQ(password->area, area) << "a plain field joins the open area";
    // Undoes pushActive() by hand, so that the context keeps no entry for the area once TearDown
    // has deleted it.
    scope.context.textSelectSources.pop_back();
    area->inLayoutStack = 0;
}

TEST_F(PasswordInArea, AnAttachedFieldLeavesTheSelectionToItsArea) {
    // While attached, the document is marked as having its selection managed from outside. Leaving
    // the area clears the mark, and the field's own selection calls work again.
    EXPECT_TRUE(password->document.has(StyleEdit::kOutsideSelection));
    password->setUseSelectArea(true);
    password->setUseSelectArea(false);
    EXPECT_EQ(password->area, nullptr) << "turning the option off leaves the area";
    EXPECT_FALSE(password->document.has(StyleEdit::kOutsideSelection));
    // The ends are given in reverse. The range is reported in order, 2 to 5, while the caret sits
    // at 5.
    password->setSelectionRange(5, 2);
    int32_t s = -1, e = -1;
    ASSERT_TRUE(password->getSelectionRange(s, e));
    EXPECT_EQ(s, 2);
    EXPECT_EQ(e, 5);
    EXPECT_EQ(password->document.caretOffset(), 5);
    // The text has seven characters, so selecting from 3 to the end gives 3 to 7.
    password->selectToEnd(3);
    ASSERT_TRUE(password->getSelectionRange(s, e));
    EXPECT_EQ(s, 3);
    EXPECT_EQ(e, 7);
    password->clearSelection();
    EXPECT_FALSE(password->getSelectionRange(s, e));
    // s was 3 before the call, so the -1 is written by the call that reports no selection.
    EXPECT_EQ(s, -1);
}

} // namespace
} // namespace qv
