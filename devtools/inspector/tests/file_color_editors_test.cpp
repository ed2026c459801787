// The file and colour editors: hex texts typed and set, the colour button,
// the drop target and the open-file dialog, also after the editor went.
#include <gtest/gtest.h>

#include <memory>

#include "devtools/inspector/file_color_editors.h"
#include "devtools/inspector/tests/editor_fixtures.h"
#include "ui/core/drag_drop.h"
#include "ui/core/widget_event.h"

namespace qv::test {
namespace {

std::string textOf(const QVWidget& w) {
    return std::string(w.getText().sv());
}

class FileColorEditorTest : public EditorTest {
protected:
    FileColorEditorTest() {
        // The presenter keeps its own copy of the request, so a test can answer it later, even
        // once the editor that asked has been deleted.
        setFileDialogPresenter([this](FileDialogRequest& r) {
            dialog = std::make_unique<FileDialogRequest>(r);
            return true;
        });
    }
    // The presenter's lambda holds this fixture's address. Left installed, it would write into a
    // destroyed fixture at the next file request.
    ~FileColorEditorTest() override { setFileDialogPresenter(nullptr); }
    // Sends the click straight to the browse button, so the test depends on neither the button's
    // position nor a pointer.
    void clickBrowse(PropertyEditorFile* e) {
        WidgetEvent click(kEventClick);
        QVWidget::invokeEvent(&e->browse, click);
    }
    // Sends one drag event to the field with a handler carrying `data`.
    bool drag(PropertyEditorFile* e, uint32_t type, QVDragHandlerWidget& handler) {
        // The event carries only a pointer to the handler, so the handler must outlive the call.
        // The tests read the accepted effects back from its session afterwards.
        WidgetEvent ev(type);
        ev.data = &handler;
        return QVWidget::invokeEvent(&e->field, ev);
    }
    std::unique_ptr<FileDialogRequest> dialog;
};

TEST_F(FileColorEditorTest, TypingAShortColourWritesOnlyOnceItParses) {
    knob.tint = jx::Color(0, 0, 255);
    auto* e = editorFor<PropertyEditorColor>("tint");
    EXPECT_EQ(textOf(e->field), "#0000FF");
    e->field.setText(jx::ImmutableString(""));
    EXPECT_EQ(knob.tint, jx::Color(0, 0, 255)) << "an empty text writes nothing";
    focus(&e->field);
    // The texts "#", "#f" and "#f0" are no colours yet, so the old blue must survive each of these
    // keystrokes.
    for (const char* c : {"#", "f", "0"}) {
        typeText(c);
        EXPECT_EQ(knob.tint, jx::Color(0, 0, 255)) << "after " << textOf(e->field);
    }
    // The fourth character completes "#f00". Each digit is doubled, giving ff, 00 and 00, and the
    // missing alpha becomes 255.
    typeText("0");
    EXPECT_EQ(knob.tint, jx::Color(255, 0, 0, 255));
    EXPECT_EQ(e->button.getColor(), jx::Color(255, 0, 0, 255));
    EXPECT_EQ(textOf(e->field), "#f00") << "kept while the field has focus";
    // Losing the focus is what rewrites the text in its long upper-case form. The alpha of 255 is
    // left out of it.
    focus(nullptr);
    EXPECT_EQ(textOf(e->field), "#FF0000");
}

// Every prefix of four or five characters parses; the field must not be
// rewritten under the user's fingers, or six digits could never be typed.
TEST_F(FileColorEditorTest, ASixDigitColourCanBeTyped) {
    auto* e = editorFor<PropertyEditorColor>("tint");
    e->field.setText(jx::ImmutableString(""));
    focus(&e->field);
    // On the way, "#ff0" already parses as ff, ff, 00. Rewriting the field to "#FFFF00" at that
    // point would put the remaining digits behind a text that is already full.
    typeText("#ff0000");
    EXPECT_EQ(textOf(e->field), "#ff0000");
    EXPECT_EQ(knob.tint, jx::Color(255, 0, 0, 255));
    focus(nullptr);
    EXPECT_EQ(textOf(e->field), "#FF0000");
}

TEST_F(FileColorEditorTest, EnterShowsTheCanonicalText) {
    auto* e = editorFor<PropertyEditorColor>("tint");
    e->field.setText(jx::ImmutableString(""));
    focus(&e->field);
    typeText("#0f0");
    EXPECT_EQ(textOf(e->field), "#0f0");
    // Enter rewrites the text although the field still has the focus, while typing alone left
    // "#0f0" as it was.
    pressEnter();
    EXPECT_EQ(textOf(e->field), "#00FF00");
    EXPECT_EQ(knob.tint, jx::Color(0, 255, 0, 255));
}

TEST_F(FileColorEditorTest, TextsSetAtOnce) {
    // For a refused text, `written` is not used and `shown` is the text as it was set, because
    // only a parsed colour leads to a rewrite.
    struct Case {
        const char* text;
        bool writes;
        jx::Color written;
        const char* shown;
    };
    // Four digits stand for red, green, blue and alpha, each doubled: "#ff00" gives 255, 255, 0,
    // 0. Seven digits fit no accepted length, and colour names are not read.
    const Case cases[] = {
        {"#ff000080", true, jx::Color(255, 0, 0, 0x80), "#FF000080"},
        {"#ff00", true, jx::Color(255, 255, 0, 0), "#FFFF0000"},
        {"red", false, {}, "red"},
        {"#ff00000", false, {}, "#ff00000"},
        {"#1234567", false, {}, "#1234567"},
    };
    for (const Case& c : cases) {
        const jx::Color before(1, 2, 3);
        // Set before the editor is bound, so the button starts from the same colour. A refused
        // text must then leave both the knob and the button at it.
        knob.tint = before;
        auto* e = editorFor<PropertyEditorColor>("tint");
        e->field.setText(jx::ImmutableString(c.text));
        EXPECT_EQ(knob.tint, c.writes ? c.written : before) << c.text;
        EXPECT_EQ(e->button.getColor(), c.writes ? c.written : before) << c.text;
        EXPECT_EQ(textOf(e->field), c.shown) << c.text;
        // Each case gets a freshly bound editor. The panel must let go of the old one before the
        // delete, or it would keep a dangling child.
        panel->removeChild(e, 0);
        delete e;
    }
}

TEST_F(FileColorEditorTest, TheColourButtonWritesAndRefreshes) {
    auto* e = editorFor<PropertyEditorColor>("tint");
    // The alpha of 0x78 is not 255, so the text needs all eight digits.
    e->button.setColor(jx::Color(0x12, 0x34, 0x56, 0x78));
    EXPECT_EQ(knob.tint, jx::Color(0x12, 0x34, 0x56, 0x78));
    EXPECT_EQ(textOf(e->field), "#12345678");
}

TEST_F(FileColorEditorTest, AnUnreadableColourShowsEmptyAndBlack) {
    // This editor is bound to no row, so there is no value to read. The button gets another colour
    // first to show that refresh really resets it.
    PropertyEditorColor e;
    e.button.setColor(jx::Color(9, 9, 9));
    e.refresh();
    EXPECT_EQ(textOf(e.field), "");
    EXPECT_EQ(e.button.getColor(), jx::Color(0, 0, 0, 255));
    EXPECT_EQ(e.button.padding[0], 2);
    EXPECT_EQ(e.button.padding[3], 2);
}

TEST_F(FileColorEditorTest, DroppingFilesWritesTheFirstNormalised) {
    auto* e = editorFor<PropertyEditorFile>("file");
    QVDragHandlerWidget handler;
    // Only the first path counts, and it is normalised before the write: "x/.." cancels out and
    // leaves "/tmp/a.wav". The second path must leave no trace.
    handler.session.dragData =
        new DragFileList({jx::ImmutableString("/tmp/x/../a.wav"), jx::ImmutableString("/b")});
    EXPECT_TRUE(drag(e, kEventDragEnter, handler));
    EXPECT_EQ(handler.session.acceptedEffects, 7u);
    // The state bit marks the field as drop target from the enter event on. The drop has to clear
    // it again, since no leave event follows.
    EXPECT_NE(e->field.widgetState & 0x20000u, 0u);
    EXPECT_TRUE(drag(e, kEventDragDrop, handler));
    EXPECT_EQ(std::string(knob.file.sv()), "/tmp/a.wav");
    EXPECT_EQ(e->field.widgetState & 0x20000u, 0u);
}

TEST_F(FileColorEditorTest, DraggingOtherDataOnlyMarksTheDropTarget) {
    knob.file = jx::ImmutableString("/keep");
    auto* e = editorFor<PropertyEditorFile>("file");
    QVDragHandlerWidget handler;
    // A plain object is not a file list. The field still accepts the drag and marks itself, so the
    // refusal shows only in the drop, which leaves the file unchanged.
    handler.session.dragData = new jx::TypedObject();
    EXPECT_TRUE(drag(e, kEventDragOver, handler));
    EXPECT_EQ(handler.session.acceptedEffects, 7u);
    EXPECT_NE(e->field.widgetState & 0x20000u, 0u);
    EXPECT_TRUE(drag(e, kEventDragLeave, handler));
    EXPECT_EQ(e->field.widgetState & 0x20000u, 0u);
    EXPECT_TRUE(drag(e, kEventDragDrop, handler));
    EXPECT_EQ(std::string(knob.file.sv()), "/keep");
}

TEST_F(FileColorEditorTest, TheDialogWritesTheChosenPath) {
    auto* e = editorFor<PropertyEditorFile>("file");
    clickBrowse(e);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->options().kind, 0);
    // The chosen path goes through the same normalising as a dropped one: "/tmp/./song.wav"
    // becomes "/tmp/song.wav".
    const jx::ImmutableString chosen("/tmp/./song.wav");
    dialog->deliverResult(true, {&chosen, 1});
    EXPECT_EQ(std::string(knob.file.sv()), "/tmp/song.wav");
    EXPECT_EQ(textOf(e->field), "/tmp/song.wav");

    // The second click replaces the stored request with a new one. Its result comes with a path
    // but with false, so that path must be ignored.
    clickBrowse(e);
    const jx::ImmutableString other("/other");
    dialog->deliverResult(false, {&other, 1});
    EXPECT_EQ(std::string(knob.file.sv()), "/tmp/song.wav") << "cancelled";
}

TEST_F(FileColorEditorTest, ADialogOfADeletedEditorWritesNothing) {
    knob.file = jx::ImmutableString("/keep");
    auto* e = editorFor<PropertyEditorFile>("file");
    clickBrowse(e);
    ASSERT_TRUE(dialog);
    // The request outlives the editor here. Delivering the late result must neither touch the
    // freed editor nor write to the knob it was bound to.
    panel->removeChild(e, 0);
    delete e;
    const jx::ImmutableString chosen("/late");
    dialog->deliverResult(true, {&chosen, 1});
    EXPECT_EQ(std::string(knob.file.sv()), "/keep");
}

} // namespace
} // namespace qv::test
