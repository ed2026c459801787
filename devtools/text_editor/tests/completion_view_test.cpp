// Completion in the text editor, through the input core with a provider of
// fixed candidates: the popup at the caret, keys routed to the controller,
// acceptance and commit characters; and the popup's own parts: its height
// limit, the grip, the user width, the documentation window, the rows'
// kind icons and the click on a row.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "text_editor_fixture.h"
#include "ui/text/text_area.h"

namespace qv::test {
namespace {

// Drives completion end to end in a focused editor, then tests the popup alone against a hand-made
// anchor. In the first half a typed key leads to a query, the provider delivers its fixed list
// before query() returns, and the popup gets rows for what the filter keeps, so a test can look at
// rows and selection straight after typing. The second half leaves the editor out: fill() puts
// candidates straight into the view, and a callback records the rows it reports as chosen. The
// fixtures keep borrowed pointers to the editor, the provider and the widgets.
class FixedProvider : public CompletionProvider {
public:
    explicit FixedProvider(CompletionList list) : list(std::move(list)) {}
    void query(const CompletionRequest& r) override {
        ++queries;
        r.deliver(list);
    }
    CompletionList list;
    int queries = 0;
};

// The detail text is fixed, and RowsShowTheKindsIconClass expects exactly that word in the row.
// Documentation and commit characters default to empty, so a test that needs the documentation
// window or a commit key has to pass them.
CompletionItem candidate(const char* label, int32_t kind = kCompletionKeyword, const char* doc = "",
                         const char* commit = "") {
    CompletionItem c;
    c.label = jx::ImmutableString(label);
    c.kind = kind;
    c.documentation = jx::ImmutableString(doc);
    c.commitCharacters = jx::ImmutableString(commit);
    c.detail = jx::ImmutableString("detail");
    return c;
}

class EditorCompletion : public TextEditorTest {
protected:
    // Completion is attached before the provider is added, and the focus comes last so that the
    // keys sent by type() and press() reach this editor. The ASSERT leaves start() only, not the
    // calling test. May be called again in one test: both pointers are then overwritten.
    void start(CompletionList list) {
        editor = make();
        ASSERT_NE(editor, nullptr);
        editor->attachCompletion();
        auto p = std::make_unique<FixedProvider>(std::move(list));
        // Taken before the move, which leaves p empty; the editor holds the provider from then on.
        provider = p.get();
        editor->addCompletionProvider(std::move(p), 0);
        QVWidget::setFocusedWidget(editor, 0);
    }
    void press(int32_t code, int32_t mods = 0) {
        key(code, true, mods);
        key(code, false, mods);
    }
    CompletionController& controller() { return editor->completionController(); }
    CompletionViewMenu& view() { return editor->completionView(); }
    // Null while no popup is open, which the tests use to check that completion has closed.
    QVMenuWindowDropDown* popup() { return view().getOpenDropdown(); }

    QVTextEditor* editor = nullptr;
    FixedProvider* provider = nullptr;
};

TEST_F(EditorCompletion, TypingOpensThePopupAtTheCaretAndEnterInserts) {
    start({candidate("color"), candidate("column"), candidate("border")});
    // The filter word is "co", not the whole text: border has no c and drops out, leaving color in
    // row 0 and column in row 1. Accepting later replaces those two characters only, giving "x
    // column".
    type("x co");
    ASSERT_TRUE(controller().isActive());
    ASSERT_NE(popup(), nullptr);
    EXPECT_TRUE(popup()->hasClass(QVID("combobox-menu")));
    EXPECT_TRUE(popup()->hasClass(QVID("completion-menu")));
    EXPECT_EQ(view().rows.childCount(view().rows.rootIndex()), 2);
    EXPECT_EQ(popup()->list.highlight.ownText.sv(), "co") << "the rows highlight the typed text";

    // The anchor reaches 6 above and 4 below the caret, at most 250 wide.
    const jx::Rect caret = editor->getCaretRect(), anchor = editor->caretAnchor.getRectInRoot();
    // The two offsets add up in the height: starting 6 higher and ending 4 lower makes the anchor
    // 10 taller than the caret.
    EXPECT_EQ(anchor.y, caret.y - 6);
    EXPECT_EQ(anchor.height, caret.height + 10);
    // The edit field's caret rectangle leaves the gutter out; the anchor stands where the caret is drawn.
    EXPECT_EQ(anchor.x, caret.x + editor->document.gutterWidth);
    EXPECT_LE(anchor.width, 250);
    settle();
    // The subtracted 1 lets the popup overlap the anchor's last pixel row.
    EXPECT_GE(popup()->getRectInRoot().y, anchor.y + anchor.height - 1) << "below the caret";

    press(kKeyDown);
    EXPECT_EQ(controller().selected(), 1);
    EXPECT_EQ(view().getSelectedRow(), 1);
    // From row 1 the first Up goes to row 0 and the second wraps to row 1, the last of two.
    press(kKeyUp);
    press(kKeyUp);
    EXPECT_EQ(controller().selected(), 1) << "wraps around";
    press(kKeyEnter);
    EXPECT_EQ(text(editor), "x column");
    EXPECT_FALSE(controller().isActive());
    EXPECT_EQ(popup(), nullptr);
}

TEST_F(EditorCompletion, PagesMoveByEightClamped) {
    CompletionList many;
    std::vector<std::string> labels;
    for (int i = 0; i < 20; ++i) labels.push_back("co" + std::string(1, char('a' + i)));
    for (const auto& l : labels) many.push_back(candidate(l.c_str()));
    start(many);
    type("co");
    ASSERT_TRUE(controller().isActive());
    // The steps build on each other, so their order matters. With rows 0 to 19, paging down goes
    // 0, 8, 16, and then 24 is clamped to 19; paging up goes 19, 11, 3, and then -5 is clamped to
    // 0. Unlike the arrow keys, paging does not wrap.
    const struct {
        int32_t key, row;
    } steps[] = {{kKeyPageDown, 8}, {kKeyPageDown, 16}, {kKeyPageDown, 19},
                 {kKeyPageUp, 11},  {kKeyPageUp, 3},    {kKeyPageUp, 0}};
    for (const auto& s : steps) {
        press(s.key);
        EXPECT_EQ(controller().selected(), s.row);
    }
}

// Many candidates: the popup gets rows for the best the filter keeps only,
// and the selection goes round those rows.
TEST_F(EditorCompletion, ManyCandidatesBuildTheKeptRowsOnly) {
    CompletionList many;
    // Each label starts with "co", so the filter rejects none and the row limit alone cuts the
    // list to a third.
    for (int i = 0; i < 3 * CompletionCandidates::kMaxRows; ++i)
        many.push_back(candidate(("co" + std::to_string(i)).c_str()));
    start(many);
    type("co");
    ASSERT_TRUE(controller().isActive());
    // The candidate store still counts everything delivered; the popup's rows and its
    // documentation entries, one per row, stop at the limit.
    EXPECT_EQ(controller().candidates().itemCount(), 3 * CompletionCandidates::kMaxRows);
    EXPECT_EQ(view().rows.childCount(view().rows.rootIndex()), CompletionCandidates::kMaxRows);
    EXPECT_EQ(view().documentation.size(), size_t(CompletionCandidates::kMaxRows));
    press(kKeyUp);
    EXPECT_EQ(controller().selected(), CompletionCandidates::kMaxRows - 1) << "wraps to the last row";
    EXPECT_EQ(view().getSelectedRow(), CompletionCandidates::kMaxRows - 1);
    // Copied to a string of its own before Enter, because accepting ends the session the row
    // belongs to.
    const std::string last(controller().candidates().row(CompletionCandidates::kMaxRows - 1).label.sv());
    press(kKeyEnter);
    EXPECT_EQ(text(editor), last);
}

TEST_F(EditorCompletion, CaretKeysAndEscapeClose) {
    for (int32_t k :
         {int32_t(kKeyLeft), int32_t(kKeyRight), int32_t(kKeyHome), int32_t(kKeyEnd), int32_t(key::kEsc)}) {
        start({candidate("color")});
        type("ab co");
        ASSERT_TRUE(controller().isActive()) << k;
        press(k);
        EXPECT_FALSE(controller().isActive()) << k;
        EXPECT_EQ(popup(), nullptr) << k;
        // The caret starts at 5, the end of "ab co". Left moves it to 4 and Home to 0; Right and
        // End have nowhere further to go, and Escape does not move it. Closing the popup therefore
        // does not swallow the caret movement.
        const int32_t expected = k == kKeyLeft ? 4 : k == kKeyHome ? 0 : 5;
        EXPECT_EQ(editor->document.caretOffset(), expected) << k;
        EXPECT_EQ(text(editor), "ab co");
        // Empties the panel so that the next round's start() begins with a new editor. Until then
        // the fixture's editor and provider pointers must not be used.
        panel->deleteAllChildren();
    }
}

TEST_F(EditorCompletion, ACommitCharacterAcceptsAndFollowsTheCandidate) {
    // The fourth argument makes "(" a commit character of this candidate. Typing it first replaces
    // "co" with "color" and then inserts the character itself, so the result is "color(" and not
    // "co(" or "color".
    start({candidate("color", kCompletionProperty, "", "(")});
    type("co(");
    EXPECT_EQ(text(editor), "color(");
}

TEST_F(EditorCompletion, BackspaceInTheWordFiltersAgain) {
    // Matching takes the letters in order, with gaps allowed. "col" fits color and column but not
    // cursor, which has no l; "co" fits cursor as well, through its c and the later o.
    start({candidate("color"), candidate("cursor"), candidate("column")});
    type("col");
    ASSERT_TRUE(controller().isActive());
    EXPECT_EQ(controller().candidates().visibleCount(), 2);
    // Deleting inside the word keeps the session open and widens the filter, so a candidate
    // dropped earlier has to come back as a row.
    press(kKeyBackspace);
    EXPECT_EQ(text(editor), "co");
    EXPECT_TRUE(controller().isActive());
    EXPECT_EQ(controller().candidates().visibleCount(), 3) << "c..o matches cursor too";
    EXPECT_EQ(view().rows.childCount(view().rows.rootIndex()), 3);
}

TEST_F(EditorCompletion, CtrlSpaceAsksExplicitlyAndTabAccepts) {
    start({candidate("color"), candidate("border")});
    type("x ");
    EXPECT_FALSE(controller().isActive()) << "x matched nothing";
    // Typing may already have queried the provider, so only the difference made by Ctrl+Space is
    // checked.
    const int asked = provider->queries;
    press(key::kSpace, kModCtrl);
    ASSERT_TRUE(controller().isActive());
    EXPECT_EQ(provider->queries, asked + 1);
    ASSERT_NE(popup(), nullptr);
    // The caret stands after a space, so the word to filter by is empty and both candidates stay.
    EXPECT_EQ(view().rows.childCount(view().rows.rootIndex()), 2);
    EXPECT_EQ(text(editor), "x ") << "the space is not typed";
    // Tab takes border although color was delivered first: the selection does not simply follow
    // the order of delivery.
    press(kKeyTab);
    EXPECT_FALSE(controller().isActive());
    EXPECT_EQ(text(editor), "x border");
}

TEST_F(EditorCompletion, AClickOnARowChoosesIt) {
    start({candidate("color"), candidate("column")});
    type("co");
    ASSERT_NE(popup(), nullptr);
    // The event is built by hand with the popup's list as its target and the second row as its
    // item, then given to the editor, which has to recognise a click from its own popup. Row 1 is
    // column, so the result differs from what accepting the initial selection would give.
    WidgetEvent click(kEventClick);
    click.target = &popup()->list;
    click.item = view().rows.childAt(1, view().rows.rootIndex());
    EXPECT_TRUE(editor->onEvent(click));
    EXPECT_EQ(text(editor), "column");
    EXPECT_FALSE(controller().isActive());
}

// ---- the popup's parts against an anchor of our own ----

class TestAnchor : public ICompletionAnchor {
public:
    QVWidget* owner() override { return ownerWidget; }
    QVWidget* anchorWidget() override { return widget; }
    DpiScale dpi() override { return {}; }
    CompletionViewStyle viewStyle() override { return {}; }
    // Fixed, so the popup's size does not depend on an editor's layout.
    int32_t availableWidth() override { return 500; }
    void updateAnchor() override {}
    // Both pointers are borrowed and have to be set before the view is shown. The height test
    // swaps the second one for a while and puts it back.
    QVWidget* ownerWidget = nullptr;
    QVWidget* widget = nullptr;
};

class CompletionPopup : public TextEditorTest {
protected:
    void SetUp() override {
        TextEditorTest::SetUp();
        // A skip in the base SetUp does not stop this function, so it has to return by itself
        // before using the panel.
        if (IsSkipped()) return;
        owner = place<QVWidget>(panel, {0, 0, 800, 600});
        anchorWidget = place<QVWidget>(owner, {100, 200, 200, 24});
        // The anchor is filled in before the view receives it, so the view does not see null
        // widgets.
        anchor.ownerWidget = owner;
        anchor.widget = anchorWidget;
        view = std::make_unique<CompletionViewMenu>();
        view->setAnchor(&anchor);
        view->setChoiceCallback([this](int32_t row) { chosen.push_back(row); });
    }
    void TearDown() override {
        // The view goes first, while the anchor and the widgets it refers to still exist.
        view.reset();
        TextEditorTest::TearDown();
    }
    void fill(const std::vector<CompletionItem>& items) {
        // Cleared first because the icon test calls fill() once per case and expects row 0 to be
        // the new candidate. The empty filter then keeps all items.
        candidates.clear();
        candidates.append(items);
        candidates.setFilter("");
        view->setItems(candidates, 0);
    }
    // The cast relies on the view opening no other kind of dropdown; a closed popup stays null
    // through it.
    CompletionMenuWindow* window() { return static_cast<CompletionMenuWindow*>(view->getOpenDropdown()); }

    QVWidget* owner = nullptr;
    QVWidget* anchorWidget = nullptr;
    TestAnchor anchor;
    std::unique_ptr<CompletionViewMenu> view;
    CompletionCandidates candidates;
    std::vector<int32_t> chosen;
};

TEST_F(CompletionPopup, WithoutAnAnchorItNeverOpens) {
    CompletionViewMenu bare;
    bare.setItems(candidates, 0);
    bare.show();
    EXPECT_FALSE(bare.isShown());
}

TEST_F(CompletionPopup, TheHeightFollowsTheRoomAroundTheAnchor) {
    // The anchor's top at 200 in the viewport root; 60 pixels below it after the margin.
    const int32_t rootHeight = 200 + 24 + 16 + 60;
    QVWidget top;
    top.setRect({0, 0, 800, rootHeight});
    QVWidget* a = new QVWidget();
    top.insertChild(a, 0, nullptr, 0);
    a->setRect({100, 200, 200, 24});
    anchor.widget = a;
    // Below the anchor there are 300 - 200 - 24 - 16 = 60 pixels, which is too few, so the room
    // above counts: 200 - 16 = 184.
    EXPECT_EQ(view->maxPopupHeight(), 184);
    top.setRect({0, 0, 800, 200 + 24 + 16 + 120});
    // The room below is now 120 and is used although the 184 above would be more: the popup goes
    // above only when it has to.
    EXPECT_EQ(view->maxPopupHeight(), 120) << "room enough below";
    top.setRect({0, 0, 800, 2000});
    // The room below is 2000 - 240 = 1760 here, so the fixed limit of 280 decides.
    EXPECT_EQ(view->maxPopupHeight(), 280);
    // Put back before the temporary widget is deleted, so the anchor does not keep a pointer to
    // it.
    anchor.widget = anchorWidget;
    top.deleteAllChildren();
}

TEST_F(CompletionPopup, TheGripResizesWithinLimitsAndTheWidthIsKept) {
    fill({candidate("alpha"), candidate("beta")});
    view->show();
    ASSERT_NE(window(), nullptr);
    settle();
    EXPECT_LE(window()->getRect().width, 360) << "before any resize";
    CompletionMenuWindow* w = window();
    // Three requests cover the range: 50 is raised to the minimum of 120, 5000 is cut so that the
    // popup ends 4 pixels before its parent's right edge, and 500 lies between the limits and is
    // taken as it is.
    w->resizeTo(50);
    EXPECT_EQ(w->getRect().width, 120);
    w->resizeTo(5000);
    ASSERT_NE(w->parent, nullptr);
    EXPECT_EQ(w->getRect().width, w->parent->getRect().width - w->getRect().x - 4);
    w->resizeTo(500);
    // The width is stored in the view and not in the window, which is why it outlasts the hide()
    // below. The window is fetched anew after the second show() for the same reason: w belongs to
    // the first popup.
    EXPECT_EQ(view->userWidth, 500);
    view->hide();
    settle();
    view->show();
    ASSERT_NE(window(), nullptr);
    settle();
    EXPECT_EQ(window()->getRect().width, 500) << "the next popup keeps the user's width";
}

TEST_F(CompletionPopup, TheGripShowsTheResizeCursorAndFades) {
    fill({candidate("alpha")});
    view->show();
    settle();
    CompletionMenuWindow* w = window();
    ASSERT_NE(w, nullptr);
    // Two pixels inside the right edge lies on the grip; ten further left, 12 from the edge, does
    // not.
    const int32_t right = w->getRect().width - 2;
    EXPECT_TRUE(w->isOnResizer(right));
    EXPECT_FALSE(w->isOnResizer(right - 10));
    EXPECT_EQ(w->hitTest({right, 5}, false), 2);
    WidgetEvent down(kEventMouseDown);
    down.target = w;
    down.button = 1;
    down.x = right;
    EXPECT_TRUE(w->onEvent(down));
    EXPECT_EQ(w->getCursor().kind, 27);
    DrawList list;
    PaintProps props;
    // The highlight moves by 0.2 with each paint, without a clock. While the grip is held three
    // paints give 0.2, 0.4 and 0.6; after the release the next paint goes back from 0.6 to 0.4.
    for (float expected : {0.2f, 0.4f, 0.6f}) {
        w->onPaintChildren(list, props);
        EXPECT_NEAR(w->resizerHighlight, expected, 1e-5f);
    }
    WidgetEvent up(kEventMouseUp);
    up.target = w;
    EXPECT_TRUE(w->onEvent(up));
    EXPECT_NE(w->getCursor().kind, 27);
    w->onPaintChildren(list, props);
    EXPECT_NEAR(w->resizerHighlight, 0.4f, 1e-5f);
}

TEST_F(CompletionPopup, TheDocumentationWindowFollowsTheSelectedRow) {
    fill({candidate("a-plain"), candidate("b-documented", kCompletionKeyword, "Tells what it does.")});
    view->show();
    settle();
    ASSERT_NE(window(), nullptr);
    // Row 0 has no documentation. The window may not have been created yet or may exist hidden,
    // and both are accepted.
    EXPECT_TRUE(view->docWindow == nullptr || view->docWindow->getVisibility() == QVWidget::kGone);
    view->select(1);
    ASSERT_NE(view->docWindow, nullptr);
    EXPECT_EQ(view->docWindow->getVisibility(), QVWidget::kVisible);
    EXPECT_TRUE(view->docWindow->hasClass(QVID("completion-doc-window")));
    const jx::Rect p = window()->getRect(), d = view->docWindow->getRect();
    EXPECT_EQ(d.width, 260);
    EXPECT_EQ(d.x, p.x + p.width + 4);
    EXPECT_EQ(d.y, p.y);
    EXPECT_EQ(d.height, p.height);
    view->select(0);
    EXPECT_EQ(view->docWindow->getVisibility(), QVWidget::kGone);
    // No room on the right: the window goes left of the popup.
    view->select(1);
    // Moved 400 to the right, the popup no longer has the 260 + 4 pixels the documentation window
    // needs beside it. The window's left edge then lies 264 before the popup's.
    window()->setRect({p.x + 400, p.y, p.width, p.height});
    view->placeDocWindow();
    EXPECT_EQ(view->docWindow->getRect().x, p.x + 400 - 260 - 4);
    EXPECT_TRUE(chosen.empty()) << "the view's own selections never choose";
    view->hide();
    // Hiding the popup drops the documentation window altogether, while selecting a row without
    // documentation only makes it invisible.
    EXPECT_EQ(view->docWindow, nullptr);
}

TEST_F(CompletionPopup, RowsShowTheKindsIconClass) {
    const struct {
        int32_t kind;
        const char* cssClass;
    } cases[] = {{kCompletionText, "completion-text"},
                 {kCompletionValue, "completion-value"},
                 {kCompletionKeyword, "completion-keyword"}};
    for (const auto& c : cases) {
        fill({candidate("x", c.kind)});
        int32_t extra = 0;
        // The row is created without a parent, so the test owns it and frees it at the end of each
        // round.
        std::unique_ptr<QVWidget> row(view->rows.createItemWidget(
            view->rows.childAt(0, view->rows.rootIndex()), 0, nullptr, view.get(), extra));
        ASSERT_NE(row, nullptr);
        QVWidget* icon = row->getWidget(QVID("kindicon"));
        ASSERT_NE(icon, nullptr);
        EXPECT_TRUE(icon->hasClass(QVID(c.cssClass))) << c.kind;
        EXPECT_EQ(icon->getVisibility(), QVWidget::kVisible);
        EXPECT_EQ(text(row->getWidget(QVID("label"))), "x");
        EXPECT_EQ(text(row->getWidget(QVID("detail"))), "detail");
        EXPECT_EQ(view->rows.createItemWidget(view->rows.childAt(0, view->rows.rootIndex()), 1, nullptr,
                                              view.get(), extra),
                  nullptr)
            << "only column 0";
    }
}

} // namespace
} // namespace qv::test
