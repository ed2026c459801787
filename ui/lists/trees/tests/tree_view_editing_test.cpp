// Inline editing of tree rows: when an editor opens, the requests that
// Enter, "close", value changes, presses and focus changes record, their
// execution after the next layout pass, and the ways an edit ends.
#include <gtest/gtest.h>

#include <string>

#include "editable_tree_source.h"
#include "tree_engine_fixture.h"
#include "ui/core/item_source_array_list.h"
#include "ui/core/widget_event.h"
#include "ui/text/edit_field.h"
#include "ui/widgets/check_box.h"

namespace qv::test {
namespace {

struct Ended {
    ItemIndex item;
    int32_t column;
    bool committed;
};

class EditTreeView : public EngineTreeView {
public:
    void onInlineEditEnded(const ItemIndex& item, int32_t column, bool committed) override {
        ended.push_back({item, column, committed});
    }
    std::vector<Ended> ended;
};

QVWidget* makeEditor(const jx::Variant& value) {
    if (value.type() == jx::kVariantBool) {
        auto* box = new QVCheckBox;
        box->setValue(value.getBool() ? 1 : 0);
        return box;
    }
    auto* field = new QVEditField;
    field->setText(value.type() == jx::kVariantString ? value.stringRef() : jx::ImmutableString());
    return field;
}

class TreeEditingTest : public TreeEngineTest {
protected:
    TreeEditingTest() {
        savedFactory_ = ItemSource::valueEditorFactory;
        ItemSource::valueEditorFactory = &makeEditor;
        panel->removeChild(view, 0);
        delete view;
        edit = new EditTreeView;
        view = edit;
        panel->insertChild(view, 0, nullptr, 0);
        view->setRect({0, 0, 300, 200});
        view->setRowSpacing(0);
        outside = place(panel, {400, 0, 100, 40});
        outside->flags |= QVWidget::kFocusable;
    }
    ~TreeEditingTest() override {
        view->setSource(nullptr);
        ItemSource::valueEditorFactory = savedFactory_;
    }
    // Six top-level leaves; item 2 has three children.
    void build() {
        esrc.fill(esrc.root(), 6);
        esrc.fill(esrc.root()->kids[2].get(), 3);
        view->setSource(&esrc);
        view->setEditing(true);
        settle();
    }
    ItemIndex at(std::initializer_list<int32_t> path) {
        qv::testing::TestTreeSource::Node* n = esrc.root();
        for (int32_t r : path) n = n->kids[size_t(r)].get();
        return esrc.indexOf(n);
    }
    std::string nameOf(const ItemIndex& i, int32_t column = 0) {
        return std::string(esrc.getItemValue(i, column).stringRef().sv());
    }
    void send(QVWidget* target, WidgetEvent e) { QVWidget::invokeEvent(target, e); }
    void sendKey(QVWidget* target, int32_t k) {
        WidgetEvent e(kEventKeyDown);
        e.key = k;
        send(target, e);
    }
    void typeText(const char* text) {
        for (const char* c = text; *c; ++c) core.postChar(main, *c, 0, 0);
        core.drainInputQueue();
    }
    int32_t rowY(const ItemIndex& i) { return view->engine.rowViewportY(view->engine.realisedRowOf(i)) + 10; }

    EditableTreeSource esrc;
    EditTreeView* edit = nullptr;
    QVWidget* outside = nullptr;

private:
    QVWidget* (*savedFactory_)(const jx::Variant&) = nullptr;
};

TEST_F(TreeEditingTest, NoEditorOpensWhenEditingIsOffOrTheSourceGivesNone) {
    build();
    view->setEditing(false);
    EXPECT_FALSE(view->startInlineEdit(at({1}), 0));
    view->selectItem(at({1}), SelectReason::Click);
    sendKey(view, 38);
    EXPECT_EQ(view->inlineEditor(), nullptr);
    view->setEditing(true);
    EXPECT_FALSE(view->startInlineEdit(at({1}), -1));
    esrc.editable = false;
    EXPECT_FALSE(view->startInlineEdit(at({1}), 0));
    esrc.editable = true;
    esrc.root()->kids[1]->flags = 0x20; // disabled
    EXPECT_FALSE(view->startInlineEdit(at({1}), 0));

    StringItemSource strings;
    strings.addString(jx::ImmutableString("one"));
    view->setSource(&strings);
    settle();
    EXPECT_FALSE(view->startInlineEdit(strings.childAt(0, strings.rootIndex()), 0));
    EXPECT_FALSE(view->isInlineEditing());
    EXPECT_TRUE(edit->ended.empty());
}

TEST_F(TreeEditingTest, TheEditorLiesOverTheCellAndTakesTheFocus) {
    build();
    ASSERT_TRUE(view->startInlineEdit(at({3}), 0));
    QVWidget* e = view->inlineEditor();
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->hasClass(QVID("inline-editor")));
    EXPECT_EQ(QVWidget::getFocusedWidget(), e);
    QVVirtualTreeRow* row = view->engine.realisedRowOf(at({3}));
    EXPECT_EQ(e->rect, view->rowRectOf(row, 0, view->cellOfColumn(row, 0)));
    EXPECT_EQ(e->getText().sv(), "4");
    // The editor follows its row when the rows move.
    scrollTo(15);
    EXPECT_EQ(e->rect, view->rowRectOf(row, 0, view->cellOfColumn(row, 0)));
}

TEST_F(TreeEditingTest, EnterCommitsTheTypedTextAfterTheNextLayoutPass) {
    build();
    ASSERT_TRUE(view->startInlineEdit(at({1}), 0));
    auto* field = jx::typedObjectCast<QVEditField>(view->inlineEditor());
    ASSERT_NE(field, nullptr);
    field->setText(jx::ImmutableString());
    typeText("Pad");
    EXPECT_EQ(field->getText().sv(), "Pad");
    sendKey(field, key::kEnter);
    EXPECT_TRUE(view->isInlineEditing()) << "carried out after the layout pass, not inside the event";
    EXPECT_EQ(esrc.writes, 0);
    settle();
    EXPECT_FALSE(view->isInlineEditing());
    EXPECT_EQ(nameOf(at({1})), "Pad");
    EXPECT_EQ(QVWidget::getFocusedWidget(), view);
    ASSERT_EQ(edit->ended.size(), 1u);
    EXPECT_TRUE(edit->ended[0].committed);
    EXPECT_EQ(edit->ended[0].item, at({1}));
}

TEST_F(TreeEditingTest, TheCloseShortcutCancelsAndTheViewTakesTheFocusBack) {
    build();
    ASSERT_TRUE(view->startInlineEdit(at({1}), 0));
    QVWidget* e = view->inlineEditor();
    e->setText(jx::ImmutableString("changed"));
    WidgetEvent close(kEventShortcut);
    close.refId = QVID("close").value;
    send(e, close);
    settle();
    EXPECT_FALSE(view->isInlineEditing());
    EXPECT_EQ(esrc.writes, 0);
    EXPECT_EQ(nameOf(at({1})), "2");
    EXPECT_EQ(QVWidget::getFocusedWidget(), view);
    ASSERT_EQ(edit->ended.size(), 1u);
    EXPECT_FALSE(edit->ended[0].committed);
}

TEST_F(TreeEditingTest, APressOnAnotherRowCommitsAndDoesNotSelectIt) {
    build();
    view->selectItem(at({0}), SelectReason::Click);
    ASSERT_TRUE(view->startInlineEdit(at({0}), 0));
    view->inlineEditor()->setText(jx::ImmutableString("renamed"));
    press(50, rowY(at({4})));
    release(50, rowY(at({4})));
    EXPECT_FALSE(view->isInlineEditing());
    EXPECT_EQ(nameOf(at({0})), "renamed");
    EXPECT_FALSE(view->selection.isItemSelected(at({4})));
    EXPECT_TRUE(view->selection.isItemSelected(at({0})));
    EXPECT_EQ(edit->ended.size(), 1u);
}

TEST_F(TreeEditingTest, LeavingATextEditorCommitsWithoutTakingTheFocusBack) {
    build();
    ASSERT_TRUE(view->startInlineEdit(at({1}), 0));
    view->inlineEditor()->setText(jx::ImmutableString("left"));
    settle(); // the focus has been inside the editor
    QVWidget::setFocusedWidget(outside, 4);
    settle();
    EXPECT_FALSE(view->isInlineEditing());
    EXPECT_EQ(nameOf(at({1})), "left");
    EXPECT_EQ(QVWidget::getFocusedWidget(), outside);
}

TEST_F(TreeEditingTest, ChangedEventsEndAnEditByTheEditorsValueType) {
    struct Case {
        uint32_t type;
        uint8_t inProgress;
        bool editing; // after the pass
        int32_t writes;
    };
    const Case cases[] = {
        {1, 0, true, 0},  // text: Changed while typing does not end the edit
        {2, 1, true, 0},  // number still being dragged
        {2, 0, false, 1}, // number: commit
        {3, 0, false, 1}, // bool: commit
        {0, 0, true, 1},  // no value type: apply and keep editing
    };
    build();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "type " << c.type << " in progress " << int(c.inProgress));
        esrc.editorType = int32_t(c.type);
        esrc.writes = 0;
        ASSERT_TRUE(view->startInlineEdit(at({1}), 0));
        WidgetEvent changed(kEventChanged);
        changed.repeat = c.inProgress;
        send(view->inlineEditor(), changed);
        settle();
        EXPECT_EQ(view->isInlineEditing(), c.editing);
        EXPECT_EQ(esrc.writes, c.writes);
        if (view->isInlineEditing()) view->finishInlineEdit(false, true);
    }
}

TEST_F(TreeEditingTest, TogglingACheckBoxEditorCommitsAtOnce) {
    build();
    esrc.bools[esrc.root()->kids[1].get()] = false;
    ASSERT_TRUE(view->startInlineEdit(at({1}), 0));
    auto* box = jx::typedObjectCast<QVCheckBox>(view->inlineEditor());
    ASSERT_NE(box, nullptr);
    settle();
    const jx::Rect r = QVWidget::getScrolledRectIn(&box->mark, root(), false);
    press(r.x + r.width / 2, r.y + r.height / 2);
    release(r.x + r.width / 2, r.y + r.height / 2);
    settle();
    EXPECT_FALSE(view->isInlineEditing());
    EXPECT_EQ(esrc.writes, 1);
    ASSERT_EQ(edit->ended.size(), 1u);
    EXPECT_TRUE(edit->ended[0].committed);
}

TEST_F(TreeEditingTest, ScrollingTheRowOutOfTheRealisedRangeCancels) {
    esrc.fill(esrc.root(), 200);
    view->setSource(&esrc);
    view->setEditing(true);
    settle();
    ASSERT_TRUE(view->startInlineEdit(at({0}), 0));
    view->inlineEditor()->setText(jx::ImmutableString("lost"));
    scrollTo(2000);
    EXPECT_FALSE(view->isInlineEditing());
    EXPECT_EQ(esrc.writes, 0);
    ASSERT_EQ(edit->ended.size(), 1u);
    EXPECT_FALSE(edit->ended[0].committed);
}

// The source removing the edited item, or an item above it, ends the edit
// without committing; the focus is not taken back to the view.
TEST_F(TreeEditingTest, RemovingTheEditedItemEndsTheEditWithoutTakingTheFocus) {
    const struct {
        std::vector<int32_t> edited;
        std::vector<int32_t> parent;
        int32_t row;
    } cases[] = {{{1}, {}, 1}, {{2, 1}, {}, 2}, {{2, 1}, {2}, 1}};
    for (const auto& c : cases) {
        esrc.root()->kids.clear();
        build();
        view->setExpanded(at({2}), true);
        settle();
        qv::testing::TestTreeSource::Node* n = esrc.root();
        for (int32_t r : c.edited) n = n->kids[size_t(r)].get();
        ASSERT_TRUE(view->startInlineEdit(esrc.indexOf(n), 0)) << c.row;
        view->inlineEditor()->setText(jx::ImmutableString("gone"));
        settle();
        ASSERT_TRUE(QVWidget::isAncestorOf(view->inlineEditor(), QVWidget::getFocusedWidget()));
        edit->ended.clear();
        const ItemIndex parent = c.parent.empty() ? esrc.rootIndex() : at({c.parent[0]});
        esrc.remove(parent, {{c.row, c.row}});
        settle();
        EXPECT_FALSE(view->isInlineEditing()) << c.row;
        EXPECT_EQ(esrc.writes, 0);
        ASSERT_EQ(edit->ended.size(), 1u);
        EXPECT_FALSE(edit->ended[0].committed);
        EXPECT_NE(QVWidget::getFocusedWidget(), view) << "edited row " << c.row;
        view->setSource(nullptr);
    }
}

TEST_F(TreeEditingTest, ADoublePressEditsALeafsCellAndTogglesABranch) {
    esrc.columns = 2;
    build();
    // The second cell starts at x 100 (cells are 100 wide, after the expander).
    QVVirtualTreeRow* row = view->engine.realisedRowOf(at({1}));
    const jx::Rect second = QVWidget::getScrolledRectIn(view->cellOfColumn(row, 1), root(), false);
    press(second.x + 5, rowY(at({1})));
    release(second.x + 5, rowY(at({1})));
    press(second.x + 5, rowY(at({1})));
    ASSERT_TRUE(view->isInlineEditing());
    EXPECT_EQ(view->editColumn, 1);
    release(second.x + 5, rowY(at({1})));
    view->finishInlineEdit(false, true);

    ctx().clock += 1.0;
    press(50, rowY(at({2})));
    release(50, rowY(at({2})));
    press(50, rowY(at({2})));
    release(50, rowY(at({2})));
    settle();
    EXPECT_FALSE(view->isInlineEditing());
    EXPECT_TRUE(view->engine.realisedRowOf(at({2}))->expanded);
}

TEST_F(TreeEditingTest, F2EditsTheFirstEditableColumnOfTheCurrentItem) {
    esrc.columns = 2;
    esrc.firstReadOnly = true;
    build();
    view->selectItem(at({3}), SelectReason::Click);
    QVWidget::setFocusedWidget(view, 4);
    key(38, true);
    key(38, false);
    ASSERT_TRUE(view->isInlineEditing());
    EXPECT_EQ(view->editColumn, 1);
    EXPECT_EQ(view->editItem.index(), at({3}));
}

TEST_F(TreeEditingTest, ACommitThatEndsTheEditAgainIsIgnoredAndTheEditorDies) {
    build();
    ASSERT_TRUE(view->startInlineEdit(at({1}), 0));
    WidgetSafePtrT<QVWidget> editorAlive(view->inlineEditor());
    esrc.onWrite = [this] { view->finishInlineEdit(true, true); };
    view->finishInlineEdit(true, true);
    EXPECT_EQ(esrc.writes, 1);
    EXPECT_EQ(edit->ended.size(), 1u);
    EXPECT_FALSE(editorAlive);
    // Removing the edited item while editing ends the edit uncommitted.
    esrc.onWrite = nullptr;
    ASSERT_TRUE(view->startInlineEdit(at({4}), 0));
    esrc.remove(esrc.rootIndex(), {{4, 4}});
    settle();
    EXPECT_FALSE(view->isInlineEditing());
    ASSERT_EQ(edit->ended.size(), 2u);
    EXPECT_FALSE(edit->ended[1].committed);
    // A view deleted while editing takes its editor with it.
    ASSERT_TRUE(view->startInlineEdit(at({0}), 0));
    WidgetSafePtrT<QVWidget> last(view->inlineEditor());
    view->setSource(nullptr);
    EXPECT_FALSE(last);
    EXPECT_FALSE(view->isInlineEditing());
}

} // namespace
} // namespace qv::test
