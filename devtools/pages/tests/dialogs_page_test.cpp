// The Dialogs page: the boxes its buttons ask for, the answers it writes,
// the message dialog's platform route, the file dialogs' outcomes and the
// turning star; against scripted boxes and scripted file dialogs.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "devtools/pages/dialogs_page.h"
#include "devtools/pages/tests/page_paint_fixture.h"
#include "ui/core/widget_context.h"
#include "ui/text/edit_field.h"

namespace qv::test {
namespace {

// Keeps every request; answers the scripted button at once, or holds the
// box open until answered.
struct ScriptedBoxes : WidgetServices {
    // The request is stored before any answer is given. Without hold the callback runs inside this
    // call, so the result field is already written when the click returns; with hold it waits in
    // pending until close().
    void showMessageBox(QVWidget*, const platform::MessageBoxRequest& r,
                        jx::Function<void(int32_t)> result) override {
        requests.push_back(r);
        if (hold) {
            pending = std::move(result);
            return;
        }
        result(answer);
    }
    // The callback is moved out and pending cleared before the call, so a callback that opens
    // another held box keeps its new entry. With nothing pending this does nothing.
    void close(int32_t button) {
        jx::Function<void(int32_t)> f = std::move(pending);
        pending = nullptr;
        if (f) f(button);
    }
    std::vector<platform::MessageBoxRequest> requests;
    // The button code handed to the callback when hold is off; the page writes 0 as "None".
    int32_t answer = 0;
    bool hold = false;
    jx::Function<void(int32_t)> pending;
};

class DialogsPage : public PagesTest {
protected:
    // The scripted services and the presenter are installed before the page opens, so no request
    // can reach a real dialog.
    DialogsPage() {
        ctx().services = &boxes;
        setFileDialogPresenter([this](FileDialogRequest& r) {
            dialog = std::make_unique<FileDialogRequest>(r);
            return true;
        });
        page = open<PageDialogs>();
    }
    // Clears the two pointers into this fixture while its members still exist; the base class is
    // torn down after them.
    ~DialogsPage() override {
        setFileDialogPresenter(nullptr);
        ctx().services = nullptr;
    }
    // Looks the field up and reads its text anew on each call. The lookup is not checked, so the
    // page must be alive.
    std::string result() { return std::string(page->getWidget(QVID("result"))->getText().sv()); }
    ScriptedBoxes boxes;
    std::unique_ptr<FileDialogRequest> dialog;
    PageDialogs* page = nullptr;
};

TEST_F(DialogsPage, TheResultFieldStartsReadOnlyWithItsNotice) {
    EXPECT_EQ(std::string(page->getClassName()), "PageDialogs");
    EXPECT_EQ(result(), "No dialog result yet");
    auto* field = jx::typedObjectCast<QVEditField>(page->getWidget(QVID("result")));
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->getReadOnly());
    EXPECT_NE(page->getWidget(QVID("anim_holder"))->firstChild(), nullptr) << "the star";
}

TEST_F(DialogsPage, EachButtonAsksForItsBoxAndTheAnswerIsWritten) {
    const std::string detail = "This is the optional detail / informative text shown below the main message. "
                               "Any unsaved changes will be lost.";
    // Expected from the two rows marked with a detail; the other rows must send an empty string.
    const struct {
        // Each row gives the button's id, the kind and icon it must request, whether a detail goes
        // along, the code the box answers and the word written for it. Answers are not tied to the
        // box's own buttons: msgbox_warning asks for kind 1 yet is answered 5, "Save", and the
        // unknown code 9 is written as "?".
        const char* id;
        int32_t kind, icon;
        bool detail;
        int32_t answer;
        const char* written;
    } cases[] = {
        {"msgbox_ok", 0, 0, false, 1, "Ok"},
        {"msgbox_okcancel", 1, 0, false, 2, "Cancel"},
        {"msgbox_yesno", 2, 4, false, 3, "Yes"},
        {"msgbox_yesnocancel", 3, 4, false, 4, "No"},
        {"msgbox_savenosavecancel", 4, 2, true, 6, "Nosave"},
        {"msgbox_info", 0, 1, false, 0, "None"},
        {"msgbox_warning", 1, 2, false, 5, "Save"},
        {"msgbox_error", 0, 3, false, 9, "?"},
        {"msgbox_question", 2, 4, false, 3, "Yes"},
        {"msgbox_detail", 1, 1, true, 2, "Cancel"},
    };
    for (const auto& c : cases) {
        // Set before the click, because the box answers during it.
        boxes.answer = c.answer;
        ASSERT_TRUE(clickOn(page, c.id)) << c.id;
        ASSERT_FALSE(boxes.requests.empty());
        // A reference into the vector, taken after the click; the next request may reallocate the
        // storage, so it must not outlive this pass.
        const platform::MessageBoxRequest& r = boxes.requests.back();
        EXPECT_EQ(r.kind, c.kind) << c.id;
        EXPECT_EQ(r.icon, c.icon) << c.id;
        EXPECT_EQ(r.title, "MessageBox Test") << c.id;
        EXPECT_EQ(r.text, "This is a native message box opened from PageDialogs.") << c.id;
        EXPECT_EQ(r.detail, c.detail ? detail : std::string()) << c.id;
        EXPECT_EQ(r.defaultButton, 0) << c.id;
        EXPECT_EQ(result(), std::string("Last button: ") + c.written) << c.id;
    }
}

TEST_F(DialogsPage, TheMessageDialogGoesToThePlatformBox) {
    boxes.hold = true; // an answer during the call would count as a refusal
    ASSERT_TRUE(clickOn(page, "msgbox_dialog_native"));
    ASSERT_EQ(boxes.requests.size(), 1u);
    EXPECT_EQ(boxes.requests[0].kind, 4) << "Save, Don't Save, Cancel";
    EXPECT_EQ(boxes.requests[0].icon, 2);
    EXPECT_EQ(boxes.requests[0].title, "MessageDialog (native)");
    EXPECT_EQ(boxes.requests[0].text, "Routed through MessageDialog with m_useNative=true.");
    // The page gets its answer after the click has returned, and code 5 is written with the same
    // word as in the direct boxes.
    boxes.close(5);
    EXPECT_EQ(result(), "Last button: Save");
}

TEST_F(DialogsPage, FileDialogsTakeTheTitleAndReportTheirOutcome) {
    // The page reads this field at each click, so one change covers all four buttons, and clearing
    // it further down gives an untitled dialog.
    page->getWidget(QVID("title"))->setText(jx::ImmutableString("Pick one"));
    const struct {
        const char* id;
        FileDialogKind kind;
    } kinds[] = {{"save", FileDialogKind::SaveFile},
                 {"open_single", FileDialogKind::OpenFile},
                 {"open_multi", FileDialogKind::OpenFiles},
                 {"pick_folder", FileDialogKind::PickFolder}};
    for (const auto& k : kinds) {
        // Without the reset, a button that raised nothing would pass on the request left by the
        // previous one.
        dialog.reset();
        ASSERT_TRUE(clickOn(page, k.id));
        ASSERT_NE(dialog, nullptr) << k.id;
        EXPECT_EQ(dialog->options().kind, int32_t(k.kind)) << k.id;
        EXPECT_EQ(std::string(dialog->options().title.sv()), "Pick one") << k.id;
    }
    const jx::ImmutableString two[] = {jx::ImmutableString("/tmp/a.wav"),
                                       jx::ImmutableString("/tmp/b c.wav")};
    // Answers the folder request, the last one raised by the loop. Each path ends in a line break,
    // the last one included, and the space in "b c.wav" is kept.
    dialog->deliverResult(true, two);
    EXPECT_EQ(result(), "Selected:\n/tmp/a.wav\n/tmp/b c.wav\n");
    ASSERT_TRUE(clickOn(page, "open_single"));
    dialog->deliverResult(false, {});
    EXPECT_EQ(result(), "File dialog cancelled");
    ASSERT_TRUE(clickOn(page, "open_single"));
    // Accepted but with no files is an outcome apart from a cancel and has its own text.
    dialog->deliverResult(true, {});
    EXPECT_EQ(result(), "No files returned");
    page->getWidget(QVID("title"))->setText(jx::ImmutableString(""));
    ASSERT_TRUE(clickOn(page, "save"));
    EXPECT_TRUE(dialog->options().title.sv().empty());
}

TEST_F(DialogsPage, TheStarTurnsWhileABoxIsOpen) {
    boxes.hold = true;
    ASSERT_TRUE(clickOn(page, "msgbox_yesno"));
    auto* star = jx::typedObjectCast<SpinningShape>(page->getWidget(QVID("anim_holder"))->firstChild());
    ASSERT_NE(star, nullptr);
    double delta = 0.05;
    // The context keeps a pointer to this local, so it is set back to null before the test
    // returns.
    ctx().frameDeltaSource = &delta;
    RecordingList recording;
    PaintProps props;
    // Painting is what advances the star, by twice the frame delta: 0.05 adds 0.1, then 0.25 adds
    // 0.5 and the angle reaches 0.6.
    star->paintBoxAndChildren(recording.list, props);
    EXPECT_NEAR(star->angle, 0.1f, 1e-5f);
    delta = 0.25;
    star->paintBoxAndChildren(recording.list, props);
    EXPECT_NEAR(star->angle, 0.6f, 1e-5f);
    // One rotation recorded per paint.
    EXPECT_EQ(recording.floatsOf(kOpRotate, 1).size(), 2u);
    ctx().frameDeltaSource = nullptr;
    EXPECT_EQ(result(), "No dialog result yet") << "the box is still open";
    // The held callback still works after the paints, so the open box blocked neither them nor its
    // own answer.
    boxes.close(4);
    EXPECT_EQ(result(), "Last button: No");
}

TEST_F(DialogsPage, ABoxAnsweredAfterThePageWentIsDropped) {
    boxes.hold = true;
    ASSERT_TRUE(clickOn(page, "msgbox_ok"));
    // The page is taken out of the fixture's list and its parent before the delete. The page
    // member is left dangling, which holds because nothing after this line but the delete reads
    // it.
    pages.pop_back();
    page->parent->removeChild(page, 0);
    delete page;
    // The callback in pending has outlived the page it reports to. There is no state left to
    // compare, so the test passes by getting through this call.
    boxes.close(1); // must not touch the deleted page
    SUCCEED();
}

} // namespace
} // namespace qv::test
