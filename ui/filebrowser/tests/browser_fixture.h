/*
 * Puts a live browser widget over a fresh temporary folder and lets a test drive it step by step.
 * A test creates entries, calls makeBrowser and then reaches rows through find by path relative to
 * that folder. Loader jobs answer through calls posted to the UI thread, so settleAll alternates
 * layout, pumping and message delivery until nothing is left to do. The browser is a raw pointer
 * the fixture owns; the destructor takes it down and waits for its loader while the registry state
 * and the watcher still exist.
 */
#pragma once
// The file browser widget tests' fixture: the list box fixture's widget
// context with a temporary folder on disk, a registry reaching it and a
// watcher without back end; helpers that make a browser over the folder,
// wait for its loads and find its items by name.
#include <filesystem>
#include <string>

#include "fb_fixture.h"
#include "ui/filebrowser/extra_widget_classes.h"
#include "ui/filebrowser/file_browser.h"
#include "ui/lists/tests/list_box_fixture.h"
#include "ui/menus/menus_library.h"

namespace qv::fbtest {

// Rows get a height without fonts or style: a fixed-size expander.
class SizedFileBrowser : public QVFileBrowser {
public:
    using QVFileBrowser::QVFileBrowser;
    void onRowBound(QVVirtualTreeRow* row) override {
        row->expander.setLayoutParams(qv::test::fixedSize(10, 20));
        QVFileBrowser::onRowBound(row);
    }
};

class BrowserTest : public qv::test::ListBoxTest {
protected:
    // An empty TMPDIR counts as unset. mkdtemp writes the chosen name into the pattern itself, and
    // dir_ stays empty when it fails, which the destructor checks before removing anything.
    BrowserTest() {
        async::markUIThread();
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kmo-fbw-XXXXXX";
        if (mkdtemp(pattern.data())) dir_ = pattern;
        failing_ = new FailingFileSystem;
        jx::VirtualFileSystem(&state_).mount(failing_, QVID("failing"));
        // The file clipboard is one instance for the whole process, so a cut or copy of an earlier
        // test would otherwise still enable Paste here.
        FileClipboard::instance().paths.clear();
        FileClipboard::instance().cut = false;
    }
    ~BrowserTest() override {
        if (browser_) {
            // Taken before the browser is deleted: a weak pointer can tell when the loader is gone
            // without keeping it alive.
            std::weak_ptr<FileSourceLoader> loader = browser_->fileSource().loader();
            panel->removeChild(browser_, 0);
            delete browser_;
            browser_ = nullptr;
            // Jobs may outlive the browser and still use state_, which is destroyed after this
            // body, so their end and their posted answers are awaited here.
            EXPECT_TRUE(pumpUntil([&] { return loader.expired() && async::postedToUIThreadCount() == 0; }));
        }
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }

    void mkdir(const std::string& rel) { std::filesystem::create_directories(dir_ + "/" + rel); }
    void touch(const std::string& rel, size_t size = 1) { writeFile(dir_ + "/" + rel, size); }
    bool exists(const std::string& rel) const { return std::filesystem::exists(dir_ + "/" + rel); }
    // Folder paths end in a slash, as currentPath() reports them: folder("sub") gives dir_ +
    // "/sub/" and folder() gives dir_ + "/".
    std::string folder(const std::string& rel = "") const {
        return rel.empty() ? dir_ + "/" : dir_ + "/" + rel + "/";
    }

    // Overwrites browser_, so a test that wants a second browser must first remove and delete the
    // one it has.
    QVFileBrowser& makeBrowser(bool showFiles = true) {
        browser_ = new SizedFileBrowser(jx::VirtualFileSystem(&state_), &watcher_);
        browser_->setShowFiles(showFiles);
        panel->insertChild(browser_, 0, nullptr, 0);
        browser_->setRect({0, 0, 400, 300});
        browser_->setRootFolder(jx::ImmutableString(dir_), false);
        settleAll();
        return *browser_;
    }
    // Lays out, pumps and delivers messages until the loader is idle.
    void settleAll() {
        for (int i = 0; i < 50; ++i) {
            settle();
            const bool idle = pumpUntil([&] {
                auto& l = *browser_->fileSource().loader();
                return l.runningJobs() == 0 && l.pendingJobs() == 0;
            });
            ASSERT_TRUE(idle);
            async::RunLoop::current().pump();
            queue.processMessages();
            settle();
            // Asked again after the messages and the layout, because both can start new loads or
            // request another pass; one idle moment before them proves nothing.
            auto& l = *browser_->fileSource().loader();
            if (l.runningJobs() == 0 && l.pendingJobs() == 0 && async::postedToUIThreadCount() == 0 &&
                !browser_->engine.passPending())
                return;
        }
    }
    void settle() {
        // A layout may itself request another pass, so it repeats until none is pending, at most
        // 20 times.
        for (int32_t i = 0; i < 20; ++i) {
            layout();
            if (!browser_->engine.passPending() && !browser_->pendingLayoutLevel()) break;
        }
    }
    // The node found must also carry the last part of the path as its name: for "sub/a.txt" it has
    // to be called "a.txt". A lookup that ends at some other node thus gives an invalid index.
    ItemIndex find(const std::string& rel) {
        ItemSourceFileBrowser& s = browser_->fileSource();
        const ItemIndex i = s.findNodeByPath(jx::FilePath::fromView(jx::StringView(dir_ + "/" + rel)));
        const ItemNodeFileBrowser* n = s.nodeOf(i);
        std::filesystem::path want(rel);
        return n && std::string(n->name.sv()) == want.filename().string() ? i : ItemIndex{};
    }
    std::string current() { return std::string(browser_->currentPath().sv()); }

    std::string dir_;
    jx::VirtualFileSystemState state_;
    FailingFileSystem* failing_ = nullptr;
    FileSystemWatcher watcher_{std::unique_ptr<FileSystemWatcherBackend>()};
    QVFileBrowser* browser_ = nullptr;
};

} // namespace qv::fbtest
