#pragma once
// The file dialog tests' fixture: the list box fixture's widget context
// with windows hosted in the root, a temporary folder holding sub/ (with
// inner.txt), a.png, b.png, c.JPG and notes.txt, HOME pointed at a folder
// beside it, and helpers that open a dialog, wait for its listing and
// record its one answer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "fb_fixture.h"
#include "ui/filebrowser/extra_widget_classes.h"
#include "ui/filebrowser/file_browser.h"
#include "ui/filebrowser/file_dialog.h"
#include "ui/lists/tests/list_box_fixture.h"
#include "ui/menus/menus_library.h"
#include "ui/widgets/windows/message_dialog.h"

namespace qv::fbtest {

struct DialogAnswer {
    int calls = 0;
    int32_t result = -1;
    std::vector<std::string> paths;
};

class FileDialogTest : public qv::test::ListBoxTest {
protected:
    FileDialogTest() {
        async::markUIThread();
        vm.platformWindowOption = false;
        registerExtraWidgetClasses();
        registerMenuWidgets(processWidgetFactories());
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kmo-fdlg-XXXXXX";
        if (mkdtemp(pattern.data())) base_ = pattern;
        dir_ = base_ + "/files";
        home_ = base_ + "/home";
        std::filesystem::create_directories(dir_ + "/sub");
        std::filesystem::create_directories(home_);
        for (const char* name : {"a.png", "b.png", "c.JPG", "notes.txt", "sub/inner.txt"})
            writeFile(dir_ + "/" + name, 3);
        const char* old = std::getenv("HOME");
        if (old) savedHome_ = old;
        setenv("HOME", home_.c_str(), 1);
    }
    ~FileDialogTest() override {
        closeAll();
        std::error_code ec;
        std::filesystem::remove_all(base_, ec);
        if (savedHome_)
            setenv("HOME", savedHome_->c_str(), 1);
        else
            unsetenv("HOME");
    }

    static platform::FileDialogOptions options(int32_t kind) {
        platform::FileDialogOptions o;
        o.kind = kind;
        return o;
    }
    // Images (png, jpg) and Presets (no patterns).
    static void addTestFilters(platform::FileDialogOptions& o) {
        platform::FileDialogFilter images;
        images.name = jx::ImmutableString("Images");
        images.patterns = {jx::ImmutableString("png"), jx::ImmutableString("jpg")};
        platform::FileDialogFilter presets;
        presets.name = jx::ImmutableString("Presets");
        o.filters = {images, presets};
    }
    // Opens over the panel, in the folder unless the options name one.
    QVFileDialog* open(platform::FileDialogOptions o, FileDialogOwnerI* owner = nullptr) {
        if (o.folder.empty()) o.folder = jx::ImmutableString(dir_);
        dialog = QVFileDialog::open(panel, o, owner, [this](int32_t result, const auto& paths) {
            ++answer.calls;
            answer.result = result;
            for (const jx::ImmutableString& p : paths) answer.paths.emplace_back(p.sv());
        });
        if (dialog) settleDialog();
        return dialog;
    }
    // Lays out, pumps and delivers messages until the listing is in.
    void settleDialog() {
        // A dialog that answered is gone.
        if (top<QVFileDialog>() != dialog) dialog = nullptr;
        for (int i = 0; i < 50 && dialog && dialog->browser(); ++i) {
            layOut();
            auto& loader = *dialog->browser()->fileSource().loader();
            ASSERT_TRUE(pumpUntil([&] { return loader.runningJobs() == 0 && loader.pendingJobs() == 0; }));
            async::RunLoop::current().pump();
            queue.processMessages();
            layOut();
            if (loader.runningJobs() == 0 && loader.pendingJobs() == 0 &&
                async::postedToUIThreadCount() == 0 && !dialog->browser()->engine.passPending())
                return;
        }
    }
    void layOut() {
        for (int32_t i = 0; i < 20; ++i) {
            layout();
            QVFileBrowser* b = dialog ? dialog->browser() : nullptr;
            if (!b || (!b->engine.passPending() && !b->pendingLayoutLevel())) break;
        }
    }
    std::vector<std::string> rows() {
        std::vector<std::string> out;
        ItemSourceFileBrowser& s = dialog->browser()->fileSource();
        for (ItemIndex i = s.firstChild(s.rootIndex()); i.isValid(); i = s.nextSibling(i))
            out.emplace_back(s.getItemString(i, 0).sv());
        return out;
    }
    ItemIndex row(const std::string& name) {
        ItemSourceFileBrowser& s = dialog->browser()->fileSource();
        for (ItemIndex i = s.firstChild(s.rootIndex()); i.isValid(); i = s.nextSibling(i))
            if (s.getItemString(i, 0).sv() == name) return i;
        return {};
    }
    // The browser's Click for a row, as the tree view sends it.
    void clickRow(const std::string& name, int32_t count) {
        WidgetEvent click(kEventClick);
        click.item = row(name);
        click.count = count;
        QVWidget::invokeEvent(dialog->browser(), click);
        settleDialog();
    }
    void select(const std::string& name, bool add = false) {
        dialog->browser()->selection.setCurrentItem(row(name), add ? SelectActionAdd : SelectActionReplace,
                                                    SelectReason::Click, false);
        settleDialog();
    }
    void clickWidget(QVWidget* w) {
        WidgetEvent click(kEventClick);
        QVWidget::invokeEvent(w, click);
    }
    template <class T> T* top() {
        for (QVWidget* w = root()->firstChild(); w; w = w->nextSibling())
            if (auto* t = jx::typedObjectCast<T>(w); t && !t->isClosing()) return t;
        return nullptr;
    }
    bool acceptEnabled() { return !(dialog->acceptButton()->widgetState & QVWidget::kStateDisabled); }
    std::string path(const std::string& rel) const { return dir_ + "/" + rel; }
    void closeAll() {
        std::vector<std::weak_ptr<FileSourceLoader>> loaders;
        for (QVWidget* w = root()->firstChild(); w;) {
            QVWidget* next = w->nextSibling();
            if (auto* d = jx::typedObjectCast<QVFileDialog>(w)) {
                if (d->browser()) loaders.push_back(d->browser()->fileSource().loader());
                root()->removeChild(w, 0);
                delete w;
            } else if (jx::typedObjectCast<QVMessageDialog>(w)) {
                root()->removeChild(w, 0);
                delete w;
            }
            w = next;
        }
        dialog = nullptr;
        EXPECT_TRUE(pumpUntil([&] {
            for (auto& l : loaders)
                if (!l.expired()) return false;
            return async::postedToUIThreadCount() == 0;
        }));
    }

    std::string base_, dir_, home_;
    std::optional<std::string> savedHome_;
    QVFileDialog* dialog = nullptr;
    DialogAnswer answer;
};

} // namespace qv::fbtest
