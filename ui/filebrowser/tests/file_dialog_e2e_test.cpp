// The file dialog end to end: a panel read from resource text whose button
// asks for a save dialog through a file-dialog request; painted with real
// glyphs and driven by pointer and key events posted to the input core,
// the dialog lists the folder, opens sub/ on a double click, takes a typed
// name and answers the request's path callback on Enter.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/file_dialog_request.h"
#include "render/draw_list.h"
#include "ui/core/item_widget.h"
#include "ui/lists/trees/tree_view.h"
#include "ui/menus/combo_box.h"
#include "ui/style/paint_props.h"
#include "ui/text/edit_field.h"
#include "ui/text/tests/draw_record.h"
#include "ui/text/tests/label_test_support.h"
#include "ui/text/text_library.h"
#include "ui/widgets/button.h"

#include "file_dialog_support.h"

namespace qv::fbtest {
namespace {

using qv::test::PaintedRun;

struct Owner : FileDialogOwnerI {
    bool addListener(FileDialogOwnerLink*) override { return true; }
    void removeListener(FileDialogOwnerLink*) override {}
};

// The glyphs painted inside a widget's rectangle.
size_t glyphsIn(const std::vector<PaintedRun>& runs, const QVWidget* w) {
    const jx::Rect r = w->getRectInRoot();
    size_t n = 0;
    for (const PaintedRun& run : runs)
        if (run.x >= float(r.x) - 1 && run.x <= float(r.x + r.width) && run.y >= float(r.y) - 1 &&
            run.y <= float(r.y + r.height) + 1)
            n += run.glyphs;
    return n;
}

// Whether one run of exactly n glyphs is painted inside the widget's rectangle.
bool hasRunIn(const std::vector<PaintedRun>& runs, const QVWidget* w, size_t n) {
    const jx::Rect r = w->getRectInRoot();
    for (const PaintedRun& run : runs)
        if (run.glyphs == n && run.x >= float(r.x) - 1 && run.x <= float(r.x + r.width) &&
            run.y >= float(r.y) - 1 && run.y <= float(r.y + r.height) + 1)
            return true;
    return false;
}

class FileDialogEndToEnd : public FileDialogTest {
protected:
    void SetUp() override {
        if (!fonts.open()) GTEST_SKIP() << "no DejaVu Sans";
        // Rows of text areas, as the program makes them.
        installTextLibrary();
        setFileDialogPresenter([this](FileDialogRequest& request) {
            held = request;
            return QVFileDialog::open(panel, request.options(), request.owner(),
                                      [this](int32_t result, const std::vector<jx::ImmutableString>& paths) {
                                          held.deliverResult(result == 1, paths);
                                      }) != nullptr;
        });
    }
    void TearDown() override {
        setFileDialogPresenter(nullptr);
        closeAll();
        setItemTextCellMaker(nullptr);
        panel->deleteAllChildren();
    }
    void clickAt(const QVWidget* w) {
        const jx::Rect r = w->getRectInRoot();
        click(r.x + r.width / 2, r.y + r.height / 2);
    }
    void typeText(const std::string& text) {
        for (char c : text) {
            core.postChar(main, c, 0, 0);
            core.drainInputQueue();
        }
    }
    std::vector<PaintedRun> paint() {
        qv::test::RecordingList rec;
        PaintProps props;
        root()->paintRoot(rec.list, props);
        return rec.paintedRuns();
    }
    QVVirtualTreeRow* shownRow(const std::string& name) { return dialog->browser()->rowWidgetOf(row(name)); }

    qv::test::LabelFonts fonts;
    // Before the request: the request's link tells its owner when it goes.
    Owner owner;
    FileDialogRequest held;
};

TEST_F(FileDialogEndToEnd, AButtonAsksAndPostedInputSavesIntoASubfolder) {
    QVWidget* box = load("QVBoxLayout\n\taxis y\n\tQVButton\n\t\tid export\n\t\ttext Export\n");
    ASSERT_NE(box, nullptr);
    box->setRect({0, 0, 200, 60});
    QVWidget* button = box->getWidget(QVID("export"));
    ASSERT_NE(button, nullptr);
    std::vector<std::string> saved;
    button->addEventHandler(
        [&](QVWidget* target, const WidgetEvent& e) {
            if (e.type != kEventClick || target != button) return false;
            FileDialogRequest request(FileDialogKind::SaveFile);
            const jx::StringView images[] = {"png", "jpg"};
            request.addFilter("Images", images);
            request.addFilter("Presets", {});
            request.options().fileName = jx::ImmutableString("untitled.txt");
            request.options().folder = jx::ImmutableString(dir_);
            request.showWithPathCallback(
                &owner, [&saved](const jx::ImmutableString& p) { saved.emplace_back(p.sv()); });
            return true;
        },
        this);
    layout();
    clickAt(button);
    dialog = top<QVFileDialog>();
    ASSERT_NE(dialog, nullptr) << "the button's click showed the dialog";
    settleDialog();
    EXPECT_EQ(dialog->getText().sv(), "Save File");
    EXPECT_EQ(rows(), (std::vector<std::string>{"sub", "a.png", "b.png", "c.JPG"}));

    const std::vector<PaintedRun> runs = paint();
    for (const char* name : {"sub", "a.png", "b.png", "c.JPG"}) {
        QVVirtualTreeRow* r = shownRow(name);
        ASSERT_NE(r, nullptr) << name;
        // The modified column's "MM/DD/YY hh:mm" (the name goes through the
        // core's image-and-text cell, which paints nothing here).
        EXPECT_TRUE(hasRunIn(runs, r, 14)) << name << " is not painted in its row";
    }
    EXPECT_EQ(glyphsIn(runs, dialog->acceptButton()), 4u) << "Save";
    EXPECT_EQ(glyphsIn(runs, dialog->cancelButton()), 6u) << "Cancel";
    EXPECT_GT(glyphsIn(runs, dialog->typeChoice()), 0u);
    EXPECT_EQ(dialog->typeChoice()->getText().sv(), "Images (*.png;*.jpg)");

    // A double click on sub opens it; the rows follow.
    QVVirtualTreeRow* sub = shownRow("sub");
    ASSERT_NE(sub, nullptr);
    clickAt(sub);
    clickAt(sub);
    settleDialog();
    EXPECT_EQ(std::string(dialog->browser()->rootPath().sv()), dir_ + "/sub/");
    EXPECT_TRUE(rows().empty()) << "inner.txt is not an image";

    // The name field's text replaced, then Enter.
    clickAt(dialog->nameField());
    key(key::kA, true, kModCtrl, 'a');
    key(key::kA, false, kModCtrl, 'a');
    typeText("notes.txt");
    EXPECT_EQ(dialog->nameField()->getText().sv(), "notes.txt");
    key(key::kEnter, true);
    key(key::kEnter, false);
    EXPECT_EQ(saved, std::vector<std::string>{dir_ + "/sub/notes.txt"});
    EXPECT_EQ(top<QVFileDialog>(), nullptr);
    button->removeEventHandlers(this);
}

} // namespace
} // namespace qv::fbtest
