// The editor's find bar: matches, match case, stepping with wrap-around,
// the incremental anchor, the counter, keys that never reach the document,
// following the caret and the document, and closing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text_editor_fixture.h"
#include "ui/widgets/context_managers.h"
#include "ui/widgets/windows/tooltip.h"

namespace qv::test {
namespace {

// Each test calls openOn first, which fills editor and box; the other helpers use both without a
// null check. Queries then take the real input path: type posts characters to the focused widget,
// so they reach the bar only while its query field has the focus.
class FindBar : public TextEditorTest {
protected:
    // An editor with the text and the bar opened over it.
    void openOn(const std::string& content, int32_t caret = 0) {
        editor = make();
        ASSERT_NE(editor, nullptr);
        editor->setText(jx::ImmutableString(content));
        // The caret and the editor's focus are set before the shortcut, so the bar opens over a
        // known state. Opening moves the focus to the query field, which the last assertion checks
        // because find and type depend on it.
        editor->document.setCaretOffset(caret, false, true);
        QVWidget::setFocusedWidget(editor, 0);
        ASSERT_TRUE(shortcut(editor, "find"));
        box = editor->searchBox();
        ASSERT_EQ(QVWidget::getFocusedWidget(), box->find);
    }
    // The query arrives one character at a time and each one searches, so "aa" is first a search
    // for "a" and then for "aa". The field is emptied first because typing adds to what it holds.
    void find(const char* query) {
        box->find->setText(jx::ImmutableString(""));
        type(query);
    }
    std::vector<int32_t> offsets() const {
        std::vector<int32_t> out;
        for (const auto& m : box->state.matches()) out.push_back(m.documentOffset);
        return out;
    }
    std::string selected() const {
        std::string out;
        editor->document.getSelectedText(out);
        return out;
    }
    int32_t caret() const { return editor->document.caretOffset(); }
    // The label is read only after a full style, layout and paint pass, so a test sees the text
    // the bar would show then.
    std::string counter() {
        settle();
        return text(box->counter);
    }
    void press(int32_t code, int32_t mods = 0) {
        key(code, true, mods);
        key(code, false, mods);
    }

    QVTextEditor* editor = nullptr;
    SearchBox* box = nullptr;
};

TEST_F(FindBar, MatchesNeverOverlapAndFollowMatchCase) {
    openOn("aaaa");
    find("aa");
    // The search resumes at the end of a match: after 0..2 it goes on at 2, so the "aa" at offset
    // 1 is not reported.
    EXPECT_EQ(offsets(), (std::vector<int32_t>{0, 2}));

    // These cases set matchCase and call search directly, without the query field or the button.
    // Case is folded for ASCII letters only, so "RGER" finds "rger" but the two-byte "Ä" does not
    // find "ä". A line break takes one offset: in "one\ntwo one\none" the last match is at 12. An
    // empty query gives no matches.
    const struct {
        const char* text;
        const char* query;
        bool matchCase;
        std::vector<int32_t> at;
    } cases[] = {
        {"hello Hello HELLO", "HELLO", false, {0, 6, 12}},         {"hello Hello HELLO", "HELLO", true, {12}},
        {"\xC3\x84rger \xC3\xA4rger", "\xC3\x84RGER", false, {0}}, // "Ä" only as "Ä"
        {"one\ntwo one\none", "one", false, {0, 8, 12}},           {"abc", "", false, {}},
    };
    for (const auto& c : cases) {
        editor->setText(jx::ImmutableString(c.text));
        box->state.matchCase = c.matchCase;
        box->state.search(jx::ImmutableString(c.query));
        EXPECT_EQ(offsets(), c.at) << c.text << " / " << c.query;
        EXPECT_EQ(box->state.count, int32_t(c.at.size()));
    }
}

TEST_F(FindBar, TheMatchCaseButtonSearchesAgain) {
    openOn("word Word");
    find("word");
    EXPECT_EQ(box->state.count, 2);
    QVWidget* toggle = box->getWidget(QVID("match_case"));
    ASSERT_NE(toggle, nullptr);
    toggle->setValue(1);
    // The test sends the change event itself, with the button as target; its handler must both
    // update matchCase and repeat the search, which drops the "Word" at 5.
    WidgetEvent changed(kEventChanged);
    changed.target = toggle;
    EXPECT_TRUE(QVWidget::invokeEvent(toggle, changed));
    EXPECT_TRUE(box->state.matchCase);
    EXPECT_EQ(offsets(), (std::vector<int32_t>{0}));
}

TEST_F(FindBar, NextAndPreviousWrapAround) {
    openOn("ab ab ab");
    find("ab");
    ASSERT_EQ(offsets(), (std::vector<int32_t>{0, 3, 6}));
    EXPECT_EQ(box->state.current, 0);
    EXPECT_EQ(selected(), "ab");
    box->findNext();
    box->findNext();
    EXPECT_EQ(box->state.current, 2);
    box->findNext();
    EXPECT_EQ(box->state.current, 0) << "next on the last wraps to the first";
    // A step leaves the caret at the end of the match, here 0 + 2; the last match starts at 6,
    // hence the 8 below.
    EXPECT_EQ(caret(), 2);
    box->findPrevious();
    EXPECT_EQ(box->state.current, 2) << "prev on the first wraps to the last";
    EXPECT_EQ(caret(), 8);
    box->findPrevious();
    EXPECT_EQ(box->state.current, 1);
}

// The matches are 0..2 and 2..4, so the caret at 2 touches both and its offset alone cannot tell
// which is current. The next step must still go to index 1, neither staying nor skipping.
TEST_F(FindBar, AdjacentMatchesKeepTheSelectedOneCurrent) {
    openOn("aaaa");
    find("aa");
    EXPECT_EQ(box->state.current, 0) << "the caret at the end of match 0 is also the start of match 1";
    EXPECT_EQ(counter(), "1 of 2");
    box->findNext();
    EXPECT_EQ(box->state.current, 1);
    EXPECT_EQ(counter(), "2 of 2");
}

TEST_F(FindBar, TypingNarrowsFromWhereTheSearchBegan) {
    openOn("fo fa fo");
    type("f");
    EXPECT_EQ(box->state.current, 0);
    EXPECT_EQ(caret(), 1);
    // The "f" matched at 0, 3 and 6 and left the caret at 1. Searching for "fo" from there would
    // pick the match at 6, index 1; starting from the anchor keeps index 0.
    type("o");
    EXPECT_EQ(text(box->find), "fo");
    EXPECT_EQ(offsets(), (std::vector<int32_t>{0, 6}));
    EXPECT_EQ(box->state.current, 0) << "from the anchor at 0, not from the caret after the first f";
    EXPECT_EQ(selected(), "fo");
    EXPECT_EQ(text(editor), "fo fa fo") << "typing in the bar never edits the document";
}

TEST_F(FindBar, KeysInTheBarStayThereAndEnterSteps) {
    openOn("x1 x2 x3");
    find("x");
    EXPECT_EQ(box->state.current, 0);
    press(key::kEnter);
    EXPECT_EQ(box->state.current, 1);
    press(key::kEnter, kModShift);
    EXPECT_EQ(box->state.current, 0);
    press(key::kEnter, kModShift);
    EXPECT_EQ(box->state.current, 2);
    // The match at 6 is selected in the document at this point, so a Backspace or Delete that got
    // through to the editor would remove its "x" and the text comparison below would fail.
    for (int32_t k : {int32_t(kKeyBackspace), int32_t(kKeyDelete), int32_t(kKeyTab), int32_t(kKeyEnd)})
        press(k);
    type("yz");
    EXPECT_EQ(text(editor), "x1 x2 x3");
    EXPECT_TRUE(box->isOpen());
    // Escape is the bar's close.
    press(key::kEsc);
    EXPECT_FALSE(box->isOpen());
    EXPECT_EQ(QVWidget::getFocusedWidget(), editor);
}

TEST_F(FindBar, TheCounterNamesAMatchThatExists) {
    openOn("a a a a a b");
    find("a");
    EXPECT_EQ(box->state.count, 5);
    box->findNext();
    EXPECT_EQ(counter(), "2 of 5");
    // The matches are at 0, 2, 4, 6 and 8. Three more steps take the index from 1 to 4 and the
    // caret to 9, the end of the last match.
    for (int i = 0; i < 3; ++i) box->findNext();
    EXPECT_EQ(counter(), "5 of 5");
    // A new search with fewer matches: the current index stays inside.
    box->state.search(jx::ImmutableString("a a"));
    // "a a" matches at 0 and 4, since the search goes on at 3 after the first. The old index 4
    // would lie past the end of this list, so it comes down to 1.
    EXPECT_EQ(box->state.count, 2);
    EXPECT_EQ(counter(), "2 of 2");
    find("zz");
    EXPECT_EQ(counter(), "None");
    EXPECT_EQ(box->state.current, -1);
    EXPECT_EQ(caret(), 9) << "with no match the caret goes back to the anchor the last step left";
    EXPECT_FALSE(editor->document.hasSelection());
}

TEST_F(FindBar, TheDocumentAndTheCaretAreFollowed) {
    openOn("cat cat cat");
    find("cat");
    ASSERT_EQ(box->state.count, 3);
    // An edit while the bar is open searches again at once.
    editor->document.selectNone();
    // Offset 11 is the end of the text, so the inserted space lands at 11 and the new "cat" at 12.
    editor->document.setCaretOffset(11, false, true);
    // The characters go straight to the editor, because type would send them to the focused query
    // field.
    for (const char* c = " cat"; *c; ++c) editor->insertCharacter(*c, 0);
    EXPECT_EQ(offsets(), (std::vector<int32_t>{0, 4, 8, 12}));
    // Moving the caret onto a match makes it current.
    editor->document.selectNone();
    editor->document.setCaretOffset(9, false, true);
    // The caret was moved on the document directly, so the change is reported by hand. Offset 9
    // lies inside the match 8..11, which is index 2.
    editor->reportCaretChange(false);
    EXPECT_EQ(box->state.current, 2);
    EXPECT_EQ(counter(), "3 of 4");
}

TEST_F(FindBar, ClosingUnlinksResetsAndFocusesTheEditor) {
    openOn("one two one");
    find("one");
    // Checked before closing, so that the unlinked state expected afterwards is a real change.
    ASSERT_TRUE(box->state.highlighter.isLinked());
    QVWidget* close = box->getWidget(QVID("close"));
    ASSERT_NE(close, nullptr);
    WidgetEvent click(kEventClick);
    click.target = close;
    EXPECT_TRUE(QVWidget::invokeEvent(close, click));
    EXPECT_FALSE(box->isOpen());
    EXPECT_FALSE(box->state.highlighter.isLinked());
    EXPECT_TRUE(box->state.matches().empty());
    EXPECT_EQ(box->state.anchor, -1);
    EXPECT_EQ(QVWidget::getFocusedWidget(), editor);
    // Edits after closing do not search.
    for (const char* c = "one"; *c; ++c) editor->insertCharacter(*c, 0);
    // The text still contains "one", so a search set off by these edits would have filled the list
    // again.
    EXPECT_TRUE(box->state.matches().empty());
    // The close shortcut from the bar closes it too.
    ASSERT_TRUE(shortcut(editor, "find"));
    EXPECT_TRUE(box->isOpen());
    // The shortcut is sent to the query field, not to the editor, so this covers closing from
    // where the focus is while typing.
    EXPECT_TRUE(shortcut(box->find, "close"));
    EXPECT_FALSE(box->isOpen());
}

// The pointer comes to rest on each button in small steps: after the show
// delay its tooltip names what it does.
TEST_F(FindBar, EachButtonSaysWhatItDoesInATooltipUnderThePointer) {
    vm.platformWindowOption = false;
    TooltipManager tips{&queue};
    tips.attach(&ctx());
    openOn("one two one");
    settle();
    const struct {
        const char* id;
        const char* tooltip;
    } cases[] = {
        {"match_case", "Match Case"},
        {"prev", "Previous Match"},
        {"next", "Next Match"},
        {"close", "Close (Escape)"},
    };
    // Without the icon font the icon buttons have no size of their own here.
    for (const auto& c : cases) {
        QVWidget* button = box->getWidget(QVID(c.id));
        ASSERT_NE(button, nullptr);
        LayoutParams lp;
        // Equal minimum and preferred sizes give each button a 20 by 20 area to hover; the settle
        // after this loop applies them before the rectangles are read.
        lp.minWidth = lp.prefWidth = lp.minHeight = lp.prefHeight = 20;
        button->setLayoutParams(lp);
    }
    settle();
    // The test clock, which only moves forward and is shared by all the buttons.
    double t = 10.0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        QVWidget* button = box->getWidget(QVID(c.id));
        ASSERT_NE(button, nullptr);
        const jx::Rect r = button->getRectInRoot();
        ASSERT_GT(r.width, 0);
        // Away from the bar long enough for any tooltip to be long closed.
        runUntil(t);
        move(r.x + r.width / 2, r.y + r.height + 200);
        t += 5.0;
        runUntil(t);
        const WidgetPoint centre{r.x + r.width / 2, r.y + r.height / 2};
        // Offsets 40, 37 and so on down to 1 make 14 moves, 0.01 apart, coming from below. The
        // loop stops short of the centre, so the move after it sets the resting point.
        for (int32_t y = centre.y + 40; y > centre.y; y -= 3) {
            t += 0.01;
            runUntil(t);
            move(centre.x, y);
        }
        move(centre.x, centre.y);
        // The hovered widget may be a child of the button, so a descendant counts as well.
        ASSERT_TRUE(ctx().hovered == button || QVWidget::isAncestorOf(button, ctx().hovered));
        runUntil(t + 1.0);
        QVTooltip* tip = tips.currentTooltip();
        ASSERT_NE(tip, nullptr);
        // The target is compared too, so a tooltip left over from the button before cannot pass.
        EXPECT_EQ(tip->getTarget(), button);
        EXPECT_EQ(tip->getText().sv(), c.tooltip);
        // The clock has already run to t + 1.0, so adding 2.0 keeps the next runUntil ahead of it.
        t += 2.0;
    }
    tips.detach();
}

} // namespace
} // namespace qv::test
