// The Mouse Cursors page: a button per cursor kind whose cursor the pointer
// takes, cursor files loaded from drops and the file dialog (with a
// scripted loader), the error for files that load no cursor, and the drop
// highlight.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>

#include "devtools/pages/cursors_page.h"
#include "devtools/pages/tests/page_paint_fixture.h"
#include "ui/core/drag_drop.h"
#include "ui/core/widget_context.h"
#include "ui/widgets/windows/message_dialog.h"

namespace qv::test {
namespace {

// Loads every path that ends in ".cur" as a handle of its own; records
// every handle given back.
struct ScriptedCursors : WidgetServices {
    // The handle is the address of a heap int, so every successful load yields a distinct non-null
    // pointer, and growth of the vector moves the owners but not the ints. A null result stands
    // for a file that loads no cursor. The suffix test is case-sensitive.
    const void* loadCursorFile(const char* path) override {
        const std::string p(path);
        // The length check has to come first: for a three-character path the unsigned size() - 4
        // would wrap around and substr would throw.
        if (p.size() < 4 || p.substr(p.size() - 4) != ".cur") return nullptr;
        handles.push_back(std::make_unique<int>(0));
        return handles.back().get();
    }
    // Records the pointer without releasing the int, which stays owned by handles. A test can
    // therefore still compare addresses after the page has given them back.
    void freeCursor(const void* cursor) override { freed.push_back(cursor); }
    // In order of successful loads, so handles[0] belongs to the first path that loaded; refused
    // paths leave no entry.
    std::vector<std::unique_ptr<int>> handles;
    std::vector<const void*> freed;
};

class CursorsPage : public PagesTest {
protected:
    CursorsPage() {
        vm.platformWindowOption = false; // the error dialog opens in the main root
        ctx().services = &cursors;
        // The request is copied into the fixture, so a test can inspect it and deliver its result
        // after the click that raised it has returned.
        setFileDialogPresenter([this](FileDialogRequest& r) {
            dialog = std::make_unique<FileDialogRequest>(r);
            return true;
        });
        page = open<PageCursors>({0, 0, 800, 500});
    }
    // The presenter captures this and the services pointer aims at a member. Both are cleared here
    // because the base class destructor runs after cursors and dialog are already destroyed.
    ~CursorsPage() override {
        setFileDialogPresenter(nullptr);
        ctx().services = nullptr;
    }
    QVWidget* flex() { return page->getWidget(QVID("main_layout")); }
    QVWidget* column() { return page->getWidget(QVID("custom_layout")); }
    // Direct children in sibling order, which is the order the buttons were added; a parent with
    // no children gives an empty vector.
    std::vector<std::string> textsOf(QVWidget* parent) {
        std::vector<std::string> out;
        for (QVWidget* w = parent->firstChild(); w; w = w->nextSibling()) out.emplace_back(w->getText().sv());
        return out;
    }
    // Calls the page's handler directly, without pointer movement or hit testing. The page reads
    // the dragged object from the handler's session and writes its accepted effects back there, so
    // one handler must serve all the steps of a drag.
    bool drag(uint32_t type, QVDragHandlerWidget& handler) {
        WidgetEvent e(type);
        e.data = &handler;
        e.target = page;
        return page->onEvent(e);
    }
    // The mark is one bit of the outer layout's state, not of the page's own, so the other state
    // bits are masked off.
    bool highlighted() { return (page->outerLayout->widgetState & PageCursors::kDropTargetState) != 0; }
    // Searches the root's direct children and returns the first match. It finds the dialog because
    // the constructor turned platform windows off.
    QVMessageDialog* errorDialog() {
        for (QVWidget* w = root()->firstChild(); w; w = w->nextSibling())
            if (auto* d = jx::typedObjectCast<QVMessageDialog>(w)) return d;
        return nullptr;
    }
    ScriptedCursors cursors;
    // Holds the latest request; each new file dialog replaces the one before.
    std::unique_ptr<FileDialogRequest> dialog;
    PageCursors* page = nullptr;
};

TEST_F(CursorsPage, ThirtySixButtonsInKindOrderEachOneHundredTwentyByForty) {
    ASSERT_NE(flex(), nullptr);
    const std::vector<std::string> names = textsOf(flex());
    ASSERT_EQ(names.size(), 36u);
    EXPECT_EQ(names.front(), "default");
    EXPECT_EQ(names[2], "none");
    EXPECT_EQ(names[31], "col-resize");
    EXPECT_EQ(names.back(), "zoom-out");
    // Counts in step with the siblings, so a button's position is its kind: the child at index 31
    // must carry kind 31 and the name "col-resize".
    int32_t kind = 0;
    for (QVWidget* w = flex()->firstChild(); w; w = w->nextSibling(), ++kind) {
        auto* b = jx::typedObjectCast<QVCursorTestWidget>(w);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->cursor.kind, kind);
        // A built-in kind has no file handle, which is what separates it from a loaded cursor.
        EXPECT_EQ(b->cursor.handle, nullptr);
        EXPECT_EQ(std::string(b->getText().sv()), cursorKindName(kind));
        ASSERT_NE(b->getLayoutParams(), nullptr);
        const LayoutParams& lp = *b->getLayoutParams();
        EXPECT_EQ(lp.minWidth, 120);
        EXPECT_EQ(lp.maxWidth, 120);
        EXPECT_EQ(lp.prefHeight, 40);
        EXPECT_EQ(lp.maxHeight, 40);
    }
}

TEST_F(CursorsPage, HoveringAButtonShowsItsCursor) {
    // The order jumps back and forth, so each step must replace the cursor left by the one before.
    for (int32_t kind : {31, 2, 27}) {
        QVWidget* b = flex()->firstChild();
        // Kind 2 takes two steps from the first child and lands on the third button, "none".
        for (int32_t i = 0; i < kind; ++i) b = b->nextSibling();
        const jx::Rect r = b->getRectInRoot();
        // An empty rect would put the computed centre on the button's edge or outside it, so the
        // test stops before moving the pointer.
        ASSERT_GT(r.width, 0);
        move(r.x + r.width / 2, r.y + r.height / 2);
        ASSERT_EQ(QVWidget::getHoveredWidget(), b) << kind;
        CursorRecord cursor;
        ASSERT_TRUE(ctx().pointerCursor(cursor)) << kind;
        EXPECT_EQ(cursor.shape, kind);
    }
}

TEST_F(CursorsPage, DroppedFilesThatLoadGetButtonsTheOthersOneErrorDialog) {
    QVDragHandlerWidget handler;
    // The session holds a raw pointer, so this test deletes the list itself before putting another
    // in its place.
    handler.session.dragData = new DragFileList(
        {jx::ImmutableString("/tmp/cursors/arrow.cur"), jx::ImmutableString("/tmp/cursors/hand.cur")});
    EXPECT_TRUE(drag(kEventDragEnter, handler));
    EXPECT_TRUE(highlighted());
    EXPECT_EQ(handler.session.acceptedEffects, uint32_t(kDropCopy));
    EXPECT_TRUE(drag(kEventDragDrop, handler));
    EXPECT_FALSE(highlighted());
    // The label is the part after the last slash: "/tmp/cursors/arrow.cur" becomes "arrow.cur".
    EXPECT_EQ(textsOf(column()), (std::vector<std::string>{"arrow.cur", "hand.cur"}));
    auto* first = jx::typedObjectCast<QVCursorTestWidget>(column()->firstChild());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->cursor.handle, cursors.handles[0].get());
    EXPECT_EQ(first->getCursor().cursor, cursors.handles[0].get());
    // The buttons were added by the drop, after the page was first opened, so they need a pass of
    // their own before their rects are used for the pointer position.
    stylePass();
    const jx::Rect r = first->getRectInRoot();
    ASSERT_GT(r.width, 0);
    move(r.x + r.width / 2, r.y + r.height / 2);
    ASSERT_EQ(QVWidget::getHoveredWidget(), first);
    CursorRecord shown;
    ASSERT_TRUE(ctx().pointerCursor(shown));
    EXPECT_EQ(shown.handle, cursors.handles[0].get()) << "the pointer takes the loaded cursor";
    EXPECT_EQ(errorDialog(), nullptr);

    delete handler.session.dragData;
    // One good and one bad path in the same drop: the bad one must not discard the good one. The
    // drop comes without a preceding enter event, so loading doesn't depend on the highlight.
    handler.session.dragData =
        new DragFileList({jx::ImmutableString("/tmp/ok.cur"), jx::ImmutableString("/tmp/broken.png")});
    EXPECT_TRUE(drag(kEventDragDrop, handler));
    // Two buttons from the first drop plus ok.cur make three; broken.png adds none.
    EXPECT_EQ(column()->childCount(), 3) << "the valid file is added first";
    QVMessageDialog* error = errorDialog();
    ASSERT_NE(error, nullptr);
    bool found = false, titled = false;
    // Unlike the button labels, the message gives the full path, after a line break.
    const std::string message = "Unable to load cursor:\n/tmp/broken.png";
    // Walks the whole dialog with an explicit stack, so the check doesn't depend on how deep the
    // title and message labels are nested. The visiting order has no effect on the two flags.
    std::vector<QVWidget*> stack{error};
    while (!stack.empty()) {
        QVWidget* w = stack.back();
        stack.pop_back();
        if (std::string(w->getText().sv()) == message) found = true;
        if (std::string(w->getText().sv()) == "Error") titled = true;
        for (QVWidget* c = w->firstChild(); c; c = c->nextSibling()) stack.push_back(c);
    }
    EXPECT_TRUE(found) << "the message names the file that failed";
    EXPECT_TRUE(titled);
    // The dialog is a child of the root and not of the page, so the test takes it down itself.
    error->removeAndDelete();
}

TEST_F(CursorsPage, OnlyFileDragsLightTheDropTarget) {
    QVDragHandlerWidget handler;
    // A plain object is not a DragFileList, which is enough for the page to refuse it.
    handler.session.dragData = new jx::TypedObject(); // text, no files
    // The event still counts as handled; the refusal shows in the missing highlight and the zero
    // effects.
    EXPECT_TRUE(drag(kEventDragEnter, handler));
    EXPECT_FALSE(highlighted());
    EXPECT_EQ(handler.session.acceptedEffects, 0u);
    EXPECT_TRUE(drag(kEventDragDrop, handler));
    EXPECT_EQ(column()->childCount(), 0);
    delete handler.session.dragData;
    handler.session.dragData = new DragFileList({jx::ImmutableString("/tmp/a.cur")});
    // A drag-over lights the target by itself, with no enter event for this list. Leaving then
    // clears the mark without loading a.cur.
    EXPECT_TRUE(drag(kEventDragOver, handler));
    EXPECT_TRUE(highlighted());
    EXPECT_TRUE(drag(kEventDragLeave, handler));
    EXPECT_FALSE(highlighted());
    EXPECT_EQ(column()->childCount(), 0);
}

TEST_F(CursorsPage, TheLoadDialogAsksForCursorFilesAndACancelChangesNothing) {
    ASSERT_TRUE(clickOn(page, "load_custom"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->options().kind, int32_t(FileDialogKind::OpenFiles));
    EXPECT_EQ(std::string(dialog->options().title.sv()), "Load Cursor");
    ASSERT_EQ(dialog->options().filters.size(), 1u);
    EXPECT_EQ(std::string(dialog->options().filters[0].name.sv()), "Cursors");
    ASSERT_EQ(dialog->options().filters[0].patterns.size(), 1u);
    // The pattern is the bare extension, with neither dot nor asterisk.
    EXPECT_EQ(std::string(dialog->options().filters[0].patterns[0].sv()), "cur");
    dialog->deliverResult(false, {});
    EXPECT_EQ(column()->childCount(), 0);
    EXPECT_EQ(errorDialog(), nullptr);
    // The cancelled request is finished, so a second click must raise a new one. Its file then
    // gets a button named as a dropped file would be.
    ASSERT_TRUE(clickOn(page, "load_custom"));
    const jx::ImmutableString chosen[] = {jx::ImmutableString("/home/u/big.cur")};
    dialog->deliverResult(true, chosen);
    EXPECT_EQ(textsOf(column()), (std::vector<std::string>{"big.cur"}));
}

TEST_F(CursorsPage, DeletingThePageGivesTheLoadedHandlesBack) {
    QVDragHandlerWidget handler;
    handler.session.dragData =
        new DragFileList({jx::ImmutableString("/a.cur"), jx::ImmutableString("/b.cur")});
    EXPECT_TRUE(drag(kEventDragDrop, handler));
    ASSERT_EQ(cursors.handles.size(), 2u);
    // Handles are kept for as long as the page lives; nothing is given back right after loading.
    EXPECT_TRUE(cursors.freed.empty());
    // The fixture's entry and the parent's link are both removed before the delete, so neither is
    // left pointing at a dead page.
    pages.pop_back();
    page->parent->removeChild(page, 0);
    delete page;
    page = nullptr;
    // Both lists are sorted because the order of release is not part of the check. Comparing whole
    // vectors still catches a handle that was missed or freed twice.
    std::sort(cursors.freed.begin(), cursors.freed.end());
    std::vector<const void*> loaded{cursors.handles[0].get(), cursors.handles[1].get()};
    std::sort(loaded.begin(), loaded.end());
    EXPECT_EQ(cursors.freed, loaded) << "each loaded cursor once; the built-in kinds have none";
}

} // namespace
} // namespace qv::test
