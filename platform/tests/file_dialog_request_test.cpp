/*
 * Plays both sides of a file dialog without opening one: a presenter that merely records the
 * request stands in for the desktop, and the tests hand in the user's answer through
 * deliverResult. What a request does with the answer depends on the callback set last and on
 * whether its owner still lives, which it learns through the listener link it registers with the
 * owner. The presenter is global state, so the fixture installs it before each of its tests and
 * takes it away afterwards. The folder memory is tested by itself, since it needs neither an owner
 * nor a presenter.
 */
#include "platform/file_dialog_request.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/virtual_file_system.h"

namespace {

using qv::FileDialogKind;
using qv::FileDialogOwnerI;
using qv::FileDialogOwnerLink;
using qv::FileDialogRequest;

// A widget stand-in that keeps its listeners and tells them when it goes.
struct Owner : FileDialogOwnerI {
    // The body runs before the members are destroyed, so the list is still whole while the links
    // are told. Without this call a request that outlives its owner would keep a dangling pointer.
    ~Owner() override {
        for (FileDialogOwnerLink* l : links) l->ownerDeleted();
    }
    // Returning false stands for a widget already being destroyed: the link is not kept and will
    // never be told of the deletion.
    bool addListener(FileDialogOwnerLink* l) override {
        if (deleting) return false;
        links.push_back(l);
        return true;
    }
    void removeListener(FileDialogOwnerLink* l) override { std::erase(links, l); }
    std::vector<FileDialogOwnerLink*> links;
    bool deleting = false;
};

class FileDialogRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        jx::virtualFileSystem().mountDefaults();
        // mkdtemp replaces the six X in place, so it needs a writable buffer; afterwards pattern
        // holds the real folder name.
        std::string pattern = (std::filesystem::temp_directory_path() / "kmo-dialog-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        std::ofstream(dir_ + "/preset.bin") << "x";
        // Returning true reports the dialog as shown. The lambda holds this, so it must not
        // outlast the fixture.
        qv::setFileDialogPresenter([this](FileDialogRequest& r) {
            shown_.push_back(&r);
            return true;
        });
    }
    void TearDown() override {
        // Removed first, as the presenter points into a fixture about to be destroyed.
        qv::setFileDialogPresenter(nullptr);
        std::filesystem::remove_all(dir_);
    }
    std::string dir_;
    std::vector<FileDialogRequest*> shown_;
};

// A path to an existing folder becomes the folder as given and leaves the file name alone. Any
// other path is split after its last slash, even if no such file exists, so a new name can be
// proposed for saving.
TEST_F(FileDialogRequestTest, InitialPathOfAFileGivesItsFolderAndName) {
    FileDialogRequest r(FileDialogKind::SaveFile);
    r.setInitialPath(dir_ + "/preset.bin");
    EXPECT_EQ(r.options().fileName.sv(), "preset.bin");
    EXPECT_EQ(r.options().folder.sv(), dir_ + "/");

    FileDialogRequest folder(FileDialogKind::SaveFile);
    folder.options().fileName = jx::ImmutableString("keep.bin");
    folder.setInitialPath(dir_);
    EXPECT_EQ(folder.options().fileName.sv(), "keep.bin");
    EXPECT_EQ(folder.options().folder.sv(), dir_);

    FileDialogRequest missing(FileDialogKind::SaveFile);
    missing.setInitialPath(dir_ + "/new.bin");
    EXPECT_EQ(missing.options().fileName.sv(), "new.bin");
    EXPECT_EQ(missing.options().folder.sv(), dir_ + "/");
}

// The folder of the last accepted answer: a file's folder, a chosen
// folder itself; nothing for an empty answer. Options that name a folder
// keep it.
TEST(FileDialogFolderMemory, RemembersWhereTheLastAnswerChose) {
    // With several files the first one decides: /tmp/a/x.bin gives /tmp/a/, and /srv/y.bin is
    // ignored. The kind matters because /home/ann/banks as a chosen folder must not be cut back to
    // /home/ann/.
    const struct {
        FileDialogKind kind;
        std::vector<const char*> paths;
        const char* folder;
    } cases[] = {
        {FileDialogKind::SaveFile,
         {"/home/ann/Music/KM-Ostrel/User.ostrelbank"},
         "/home/ann/Music/KM-Ostrel/"},
        {FileDialogKind::OpenFiles, {"/tmp/a/x.bin", "/srv/y.bin"}, "/tmp/a/"},
        {FileDialogKind::PickFolder, {"/home/ann/banks"}, "/home/ann/banks"},
        {FileDialogKind::OpenFile, {""}, ""},
        {FileDialogKind::OpenFiles, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        qv::FileDialogFolderMemory memory;
        std::vector<jx::ImmutableString> paths;
        for (const char* p : c.paths) paths.emplace_back(p);
        memory.remember(int32_t(c.kind), paths);
        EXPECT_EQ(memory.folder().sv(), c.folder);
        qv::platform::FileDialogOptions open;
        memory.startIn(open);
        EXPECT_EQ(open.folder.sv(), c.folder);
        qv::platform::FileDialogOptions given;
        given.folder = jx::ImmutableString("/given");
        memory.startIn(given);
        EXPECT_EQ(given.folder.sv(), "/given");
    }
}

TEST_F(FileDialogRequestTest, ShowingNeedsAWidgetAndKeepsOnlyTheLastCallback) {
    FileDialogRequest r(FileDialogKind::OpenFiles);
    // Without an owner the call fails before the presenter is asked, and no callback is stored.
    EXPECT_FALSE(r.showWithPathCallback(nullptr, [](const jx::ImmutableString&) {}));
    EXPECT_TRUE(shown_.empty());
    EXPECT_EQ(r.callbackIndex(), 0u);

    Owner owner;
    int results = 0, paths = 0;
    std::string first;
    EXPECT_TRUE(r.showWithResultCallback(&owner, [&](const qv::FileDialogResult&) { ++results; }));
    EXPECT_TRUE(r.showWithPathCallback(&owner, [&](const jx::ImmutableString& p) {
        ++paths;
        first = std::string(p.sv());
    }));
    // Showing again for the same owner must not register a second link.
    EXPECT_EQ(owner.links.size(), 1u);
    EXPECT_EQ(r.callbackIndex(), 2u);
    std::vector<jx::ImmutableString> three = {jx::ImmutableString("a"), jx::ImmutableString("b"),
                                              jx::ImmutableString("c")};
    // The path callback replaced the result callback and gets just the first of the three paths.
    r.deliverResult(true, three);
    EXPECT_EQ(results, 0);
    EXPECT_EQ(paths, 1);
    EXPECT_EQ(first, "a");
    r.deliverResult(false, three); // a cancelled dialog calls no path callback
    EXPECT_EQ(paths, 1);
}

TEST_F(FileDialogRequestTest, ResultCallbackRunsOnCancelButNotForADeletedOwner) {
    FileDialogRequest r(FileDialogKind::OpenFile);
    std::vector<qv::FileDialogResult> got;
    {
        Owner owner;
        r.showWithResultCallback(&owner, [&](const qv::FileDialogResult& res) { got.push_back(res); });
        std::vector<jx::ImmutableString> one = {jx::ImmutableString("")};
        // Unlike a path callback, a result callback is told of a cancelled dialog too, with
        // accepted false and the paths passed through.
        r.deliverResult(false, one);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_FALSE(got[0].accepted);
        EXPECT_EQ(got[0].kind, 0);
        EXPECT_EQ(got[0].paths.size(), 1u);
    }
    // The owner's destructor has run by now and its link cleared the pointer, so the answer below
    // is dropped and the count stays at 1.
    EXPECT_EQ(r.owner(), nullptr);
    std::vector<jx::ImmutableString> one = {jx::ImmutableString("/x")};
    r.deliverResult(true, one);
    EXPECT_EQ(got.size(), 1u);
}

TEST_F(FileDialogRequestTest, AnOwnerThatRefusesListenersLeavesNoOwner) {
    Owner owner;
    // Set before showing, so that registration is refused; the request then keeps no owner, and a
    // later answer reaches no callback.
    owner.deleting = true;
    FileDialogRequest r;
    int calls = 0;
    r.showWithPathsCallback(&owner, [&](std::span<const jx::ImmutableString>) { ++calls; });
    EXPECT_EQ(r.owner(), nullptr);
    std::vector<jx::ImmutableString> one = {jx::ImmutableString("/x")};
    r.deliverResult(true, one);
    EXPECT_EQ(calls, 0);
}

} // namespace
