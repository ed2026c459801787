// The file operations: unique names, new folder, rename, delete, copy and
// move, with links planted in the way and failures injected by the test
// file system.
#include <gtest/gtest.h>

#include <unistd.h>

#include "base/memory_file_system.h"

#include "ui/filebrowser/tests/fb_fixture.h"

namespace qv::fbtest {
namespace {

using Flags = FileNodeFlags;

// Turns a test path into the string type of transferPaths' source list.
jx::ImmutableString text(const std::string& s) {
    return jx::ImmutableString(jx::StringView(s));
}

// A tree view that records the rows it was asked to scroll to.
class ScrollingView : public FileBrowserTreeViewI {
public:
    explicit ScrollingView(ItemSourceViewer* v) : viewer_(v) {}
    // Both views in the rename test hand back the same viewer, so the scroll requests have to
    // reach each view and not just each viewer.
    ItemSourceViewer* viewer() override { return viewer_; }
    bool isShownExpanded(const ItemIndex&) override { return false; }
    void scrollItemIntoView(const ItemIndex& index) override { scrolled.push_back(index); }
    std::vector<ItemIndex> scrolled;

private:
    // Held but not owned: the viewer has to be declared before the view, so that it is destroyed
    // after it.
    ItemSourceViewer* viewer_;
};

// One call of the operation-failed callback, copied into own strings so that it can be checked
// after the call has returned.
struct Failure {
    std::string kind, path;
};

class OperationsTest : public FileBrowserTest {
protected:
    // Lists the root only. What a test wants to see as rows must be on disk before this call, and
    // a subfolder shows its children only after a load of its own.
    ItemSourceFileBrowser& loaded() {
        ItemSourceFileBrowser& s = makeSource();
        s.setOperationFailedCallback([this](jx::StringView kind, const jx::FilePath& p) {
            failures.push_back({std::string(kind.sv()), std::string(p.view().sv())});
        });
        load(s.rootIndex());
        return s;
    }
    // Grows in the order the failures are reported. A test with several phases clears it in
    // between, since the checks count entries from the start.
    std::vector<Failure> failures;
};

TEST_F(OperationsTest, UniqueCopyNames) {
    writeFile(path("report.txt"), 1);
    writeFile(path(".profile"), 1);
    ItemSourceFileBrowser& s = loaded();
    // The target is a file, so its folder takes the copy. There report.txt is taken, which gives
    // "report copy.txt".
    s.transferPaths(child("report.txt"), {text(path("report.txt"))}, false, false);
    // Lets the first copy land on disk, so that the next one finds both names taken and goes on to
    // "report copy 2.txt".
    settle();
    s.transferPaths(s.rootIndex(), {text(path("report.txt"))}, false, false);
    // The leading dot starts no extension: " copy" goes behind the whole name, not in front of
    // ".profile".
    s.transferPaths(s.rootIndex(), {text(path(".profile"))}, false, false);
    settle();
    EXPECT_EQ(names(), (std::vector<std::string>{".profile", ".profile copy", "report copy 2.txt",
                                                 "report copy.txt", "report.txt"}));
    // The three calls all end up in the root and walk through the names: "untitled folder",
    // "untitled folder copy", then "untitled folder copy 2".
    EXPECT_TRUE(s.createFolder(s.rootIndex()).isValid());
    EXPECT_TRUE(s.createFolder(child("report.txt")).isValid()); // a file's folder
    const ItemIndex third = s.createFolder(ItemIndex{});
    ASSERT_TRUE(third.isValid());
    EXPECT_EQ(s.getItemString(third, 0).sv(), "untitled folder copy 2");
    EXPECT_TRUE(fs::is_directory(path("untitled folder copy")));
    EXPECT_EQ(names()[1], "untitled folder copy");
}

TEST_F(OperationsTest, DanglingLinkCountsAsTaken) {
    writeFile(path("report.txt"), 7);
    const std::string elsewhere = base_ + "/elsewhere.txt";
    // The link's target does not exist, so a check that follows links would call "report copy.txt"
    // free.
    ASSERT_EQ(symlink(elsewhere.c_str(), path("report copy.txt").c_str()), 0);
    ItemSourceFileBrowser& s = loaded();
    EXPECT_EQ(s.uniqueCopyPath(jx::FilePath::fromView(dir_), "report.txt").view().sv(),
              path("report copy 2.txt"));
    s.transferPaths(s.rootIndex(), {text(path("report.txt"))}, false, false);
    settle();
    EXPECT_EQ(readFile(path("report copy 2.txt")).size(), 7u);
    // Had the copy been written through the link, this file would now exist.
    EXPECT_FALSE(fs::exists(elsewhere));
    EXPECT_TRUE(fs::is_symlink(path("report copy.txt")));
}

TEST_F(OperationsTest, NewFolderWhenEveryNameIsTaken) {
    ItemSourceFileBrowser& s = loaded();
    const std::string prefix = path("untitled folder");
    // Names starting with the prefix count as taken although the folder on disk is empty, which
    // spares the test from creating them.
    failing_->phantom = [prefix](std::string_view p) { return p.starts_with(prefix); };
    LogViewer viewer(&s);
    EXPECT_FALSE(s.createFolder(s.rootIndex()).isValid());
    // A refused folder must leave neither a row nor a directory behind, and an empty path is how
    // uniqueCopyPath says that it found no name.
    EXPECT_TRUE(viewer.log.empty());
    EXPECT_TRUE(fs::is_empty(dir_));
    EXPECT_TRUE(s.uniqueCopyPath(jx::FilePath::fromView(dir_), "untitled folder").isEmpty());
    // The last free number is still found.
    failing_->phantom = [prefix](std::string_view p) {
        return p.starts_with(prefix) && p != prefix + " copy 99999";
    };
    // Only the name with 99999 is free here, so a search that gave up at a lower number would
    // return an empty path.
    EXPECT_EQ(s.uniqueCopyPath(jx::FilePath::fromView(dir_), "untitled folder").view().sv(),
              prefix + " copy 99999");
}

TEST_F(OperationsTest, RenameRefusals) {
    writeFile(path("a.txt"), 1);
    writeFile(path("b.txt"), 1);
    ASSERT_EQ(symlink((base_ + "/target").c_str(), path("link").c_str()), 0);
    ItemSourceFileBrowser& s = loaded();
    // Either kind of separator, an empty name, a name held by a file, and one held by a link whose
    // target is missing. The last looks free to a check that follows links.
    const char* refused[] = {"x/y", "x\\y", "", "b.txt", "link"};
    for (const char* name : refused) {
        EXPECT_FALSE(s.renameNode(child("a.txt"), name)) << name;
        EXPECT_TRUE(fs::exists(path("a.txt")));
    }
    // The refused rename neither replaced the link nor created anything at the place it points to.
    EXPECT_TRUE(fs::is_symlink(path("link")));
    EXPECT_FALSE(fs::exists(base_ + "/target"));
    EXPECT_FALSE(s.renameNode(s.rootIndex(), "x"));
    EXPECT_FALSE(s.renameNode(ItemIndex{}, "x"));
    // The same name succeeds without touching the disk.
    failing_->fail = [](std::string_view, std::string_view) { return true; };
    // The test file system now fails whatever operation it is asked about, so success means that
    // none was needed.
    EXPECT_TRUE(s.renameNode(child("a.txt"), "a.txt"));
    failing_->fail = nullptr;
    // Through the name column.
    jx::Variant v;
    v.setString(jx::ImmutableString("c.txt"));
    EXPECT_TRUE(s.setItemValue(child("a.txt"), 0, v));
    EXPECT_FALSE(s.setItemValue(child("b.txt"), 1, v));
    EXPECT_TRUE(fs::exists(path("c.txt")));
    // The node's own path has to change with the name, since later operations on the row start
    // from it.
    EXPECT_EQ(s.nodeOf(child("c.txt"))->path.view().sv(), path("c.txt"));
}

TEST_F(OperationsTest, RenameMovesTheRowAndScrollsEveryTreeView) {
    for (const char* n : {"a", "b", "c", "d"}) writeFile(path(n), 1);
    fs::create_directories(path("dir/sub"));
    ItemSourceFileBrowser& s = loaded();
    load(child("dir"));
    LogViewer viewer(&s);
    // Two views on one viewer: each must get its own scroll request, exactly one per rename.
    ScrollingView one(&viewer), two(&viewer);
    s.addTreeView(&one);
    s.addTreeView(&two);
    ASSERT_TRUE(s.renameNode(child("a"), "e"));
    settle();
    // Folders come before files, so the rows go from dir, a, b, c, d to dir, b, c, d, e.
    EXPECT_EQ(names(), (std::vector<std::string>{"dir", "b", "c", "d", "e"}));
    ASSERT_EQ(one.scrolled.size(), 1u);
    ASSERT_EQ(two.scrolled.size(), 1u);
    EXPECT_EQ(one.scrolled[0], child("e"));
    // The log gives removals as first and last row, insertions as row and count. The renamed node
    // changes at row 1, leaves rows 1 to 1, and comes back as one row at 4, counted after the
    // removal.
    EXPECT_EQ(viewer.log,
              (std::vector<std::string>{"changed root 1:1", "remove root 1:1", "insert root 4:1"}));
    // A folder's paths below it follow, and it stays watched.
    ASSERT_TRUE(s.renameNode(child("dir"), "folder"));
    settle();
    // A folder node's path ends in a slash, while the watched folder below is recorded without
    // one.
    EXPECT_EQ(s.nodeOf(child("sub", child("folder")))->path.view().sv(), path("folder/sub/"));
    EXPECT_EQ(s.watchedFolders().back().sv(), path("folder"));
    // The views are locals and the source lives on in the fixture, so they must be taken out
    // before they go out of scope.
    s.removeTreeView(&one);
    s.removeTreeView(&two);
}

TEST_F(OperationsTest, DeleteSubmitsOneDeletionPerTree) {
    fs::create_directories(path("dir"));
    writeFile(path("dir/inner"), 1);
    writeFile(path("other"), 1);
    ItemSourceFileBrowser& s = loaded();
    load(child("dir"));
    // The inner file goes with its folder, and the root and the invalid index are passed over, so
    // four indexes come down to one deletion.
    s.deleteNodes({child("inner", child("dir")), child("dir"), s.rootIndex(), ItemIndex{}});
    // Running and pending are added because a worker may or may not have picked up the job by now.
    EXPECT_EQ(s.loader()->runningJobs() + s.loader()->pendingJobs(), 1u);
    // The row is gone before the deletion has been settled. The next test covers how it comes back
    // if that fails.
    EXPECT_EQ(names(), (std::vector<std::string>{"other"}));
    settle();
    EXPECT_FALSE(fs::exists(path("dir")));
    EXPECT_TRUE(failures.empty());
}

TEST_F(OperationsTest, FailedDeleteBringsTheRowBack) {
    fs::create_directories(path("dir"));
    writeFile(path("dir/locked"), 1);
    writeFile(path("dir/free"), 1);
    ItemSourceFileBrowser& s = loaded();
    // Only the one file resists, which leaves its folder impossible to remove as well.
    failing_->fail = [](std::string_view op, std::string_view p) {
        return op == "deleteFile" && p.ends_with("/locked");
    };
    s.deleteNodes({child("dir")});
    EXPECT_TRUE(names().empty());
    settle();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].kind, "delete");
    // The report names the path that was asked for, not the file inside it that caused the
    // failure.
    EXPECT_EQ(failures[0].path, path("dir"));
    EXPECT_EQ(names(), (std::vector<std::string>{"dir"}));
    EXPECT_TRUE(fs::exists(path("dir/locked")));
    // A failed delete is not undone: what could be removed stays removed, and the returning row
    // stands for the rest.
    EXPECT_FALSE(fs::exists(path("dir/free")));
}

// Links inside a deleted or copied folder are never followed.
TEST_F(OperationsTest, LinksAreDeletedAndCopiedAsLinks) {
    const std::string outside = base_ + "/outside";
    fs::create_directories(outside + "/folder");
    writeFile(outside + "/folder/kept", 3);
    writeFile(outside + "/file", 5);
    fs::create_directories(path("dir"));
    ASSERT_EQ(symlink((outside + "/folder").c_str(), path("dir/to-folder").c_str()), 0);
    ASSERT_EQ(symlink((outside + "/file").c_str(), path("dir/to-file").c_str()), 0);
    // A fifo is neither file, folder nor link, which makes it a handy entry that the copy has to
    // refuse.
    ASSERT_EQ(mkfifo(path("dir/pipe").c_str(), 0600), 0);
    fs::create_directory(path("target"));
    ItemSourceFileBrowser& s = loaded();

    // A fifo is not copied: the copy fails and takes its own part back.
    s.transferPaths(child("target"), {text(path("dir"))}, false, false);
    settle();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].kind, "copy");
    EXPECT_FALSE(fs::exists(path("target/dir")));
    fs::remove(path("dir/pipe"));
    failures.clear();

    s.transferPaths(child("target"), {text(path("dir"))}, false, false);
    settle();
    EXPECT_TRUE(failures.empty());
    EXPECT_TRUE(fs::is_symlink(path("target/dir/to-folder")));
    // Compares the text of the link, so a copy that pointed to a duplicate inside target would
    // fail here.
    EXPECT_EQ(fs::read_symlink(path("target/dir/to-folder")).string(), outside + "/folder");
    EXPECT_EQ(fs::read_symlink(path("target/dir/to-file")).string(), outside + "/file");

    // Unlike a copy, a delete has to cope with the fifo, so it is put back first.
    ASSERT_EQ(mkfifo(path("dir/pipe").c_str(), 0600), 0);
    s.deleteNodes({child("dir"), child("target")});
    settle();
    EXPECT_TRUE(failures.empty());
    EXPECT_FALSE(fs::exists(path("dir")));
    EXPECT_FALSE(fs::exists(path("target")));
    // The folder behind the link still has its content: the deletes removed the links in dir and
    // in its copy, not what they lead to.
    EXPECT_EQ(readFile(outside + "/folder/kept").size(), 3u);
    EXPECT_EQ(readFile(outside + "/file").size(), 5u);
}

// On the platform file system alone, where deletes and copies go by
// descriptors: a tree deeper than those keep open goes whole, the copy of
// it too, and nothing outside it is touched.
TEST_F(OperationsTest, DeepTreesCopyAndDeleteOnThePlatformFileSystem) {
    // The file system is given a pointer to this state, so the state is declared first and
    // destroyed last.
    jx::VirtualFileSystemState state;
    jx::VirtualFileSystem platform(&state);
    platform.mount(new jx::PlatformFileSystem("/"), QVID("platform"));
    const std::string outside = base_ + "/outside";
    fs::create_directories(outside);
    writeFile(outside + "/kept", 4);
    ASSERT_EQ(readFile(outside + "/kept").size(), 4u);
    std::string deep = path("deep");
    for (int i = 0; i < 140; ++i) {
        deep += "/level";
        fs::create_directories(deep);
        // Sizes run from 0 to 6 bytes, so empty files are among those copied.
        writeFile(deep + "/file", i % 7);
    }
    // Placed at the very bottom, so the link is met only after the walk has gone through all 140
    // levels.
    ASSERT_EQ(symlink(outside.c_str(), (deep + "/to-outside").c_str()), 0);
    std::vector<jx::FilePath> created;
    ASSERT_TRUE(copyPathRecursive(platform, jx::FilePath::fromView(path("deep")),
                                  jx::FilePath::fromView(path("copy")), false, created));
    // 140 level folders and 140 files, plus the top folder and the link: 282 paths. Each path made
    // must be listed, since a failed copy is taken back without touching what was there before.
    EXPECT_EQ(created.size(), 140u * 2 + 2);
    EXPECT_TRUE(deletePathRecursive(platform, jx::FilePath::fromView(path("deep"))));
    EXPECT_TRUE(deletePathRecursive(platform, jx::FilePath::fromView(path("copy"))));
    EXPECT_FALSE(fs::exists(path("deep")));
    EXPECT_FALSE(fs::exists(path("copy")));
    EXPECT_EQ(readFile(outside + "/kept").size(), 4u);
}

TEST_F(OperationsTest, FailedCopyRemovesOnlyWhatItMade) {
    fs::create_directories(path("src/a"));
    for (int i = 0; i < 6; ++i) writeFile(path("src/a/f" + std::to_string(i)), 100);
    writeFile(path("src/z"), 100);
    fs::create_directories(path("dest/src"));
    writeFile(path("dest/src/mine"), 9); // there before: never removed
    ItemSourceFileBrowser& s = loaded();
    // Lets the files under a be created and stops at z, so that there can be a partial copy to
    // take back.
    failing_->fail = [](std::string_view op, std::string_view p) {
        return op == "createNewFile" && p.ends_with("/z");
    };
    s.transferPaths(child("dest"), {text(path("src"))}, false, false);
    settle();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].kind, "copy");
    // Without overwrite the taken name src leads to "src copy". That folder belonged wholly to the
    // failed copy and goes as a whole.
    EXPECT_FALSE(fs::exists(path("dest/src copy")));
    EXPECT_EQ(readFile(path("dest/src/mine")).size(), 9u);
    EXPECT_TRUE(fs::exists(path("src/a/f5")));
    // Inside a move the same: the source stays, "move" is reported.
    failures.clear();
    failing_->fail = [](std::string_view op, std::string_view p) {
        return (op == "createNewFile" && p.ends_with("/z")) || op == "move";
    };
    // With overwrite the copy merges into the folder that is there.
    s.transferPaths(child("dest"), {text(path("src"))}, true, true);
    settle();
    ASSERT_EQ(failures.size(), 1u);
    // The copy itself failed, so the kind is "move". "move-source" is kept for a complete copy
    // whose source could not be removed.
    EXPECT_EQ(failures[0].kind, "move");
    EXPECT_TRUE(fs::exists(path("src/z")));
    EXPECT_TRUE(fs::exists(path("src/a/f0")));
    // The merge added a to a folder that already existed: a is taken back, while dest/src and the
    // file in it stay.
    EXPECT_FALSE(fs::exists(path("dest/src/a")));
    EXPECT_EQ(readFile(path("dest/src/mine")).size(), 9u);
    EXPECT_TRUE(child("src").isValid());
}

TEST_F(OperationsTest, MoveWhoseSourceRemovalFailsShowsTheCopy) {
    fs::create_directories(path("src"));
    writeFile(path("src/keep"), 4);
    writeFile(path("src/go"), 4);
    fs::create_directory(path("dest"));
    ItemSourceFileBrowser& s = loaded();
    load(child("dest"));
    // The rename is refused as across file systems; the copy works; one
    // source file cannot be removed.
    failing_->fail = [](std::string_view op, std::string_view p) {
        // Refusing "move" forces the copy and delete route. The second condition then hits only
        // the delete half, after the copy is complete.
        return op == "move" || (op == "deleteFile" && p.ends_with("src/keep"));
    };
    s.transferPaths(child("dest"), {text(path("src"))}, true, false);
    settle();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].kind, "move-source");
    EXPECT_EQ(failures[0].path, path("src"));
    EXPECT_EQ(names(child("dest")), (std::vector<std::string>{"src"}));
    // The copy is kept in full, since the source may already have lost files and taking the copy
    // back could lose them for good.
    EXPECT_TRUE(fs::exists(path("dest/src/keep")));
    EXPECT_TRUE(fs::exists(path("dest/src/go")));
    EXPECT_TRUE(fs::exists(path("src/keep")));
    EXPECT_TRUE(child("src").isValid()); // what is left of the source shows
}

TEST_F(OperationsTest, SkippedTransfers) {
    fs::create_directories(path("a/b/c"));
    writeFile(path("file"), 1);
    ItemSourceFileBrowser& s = loaded();
    load(child("a"));
    LogViewer viewer(&s);
    const ItemIndex b = child("b", child("a"));
    // Carried out, this would put a folder inside its own subtree.
    s.transferPaths(b, {text(path("a"))}, true, false);                // into a descendant
    s.transferPaths(child("a"), {text(path("a"))}, true, false);       // into itself
    // Moving a file to where it already is changes nothing, whereas copying it there makes a "
    // copy" file, as in UniqueCopyNames.
    s.transferPaths(s.rootIndex(), {text(path("file"))}, true, false); // its own folder
    s.transferPaths(s.rootIndex(), {text(""), text(path("missing"))}, false, false);
    // Checked before settle, because afterwards a job that had run and finished would also leave
    // zero.
    EXPECT_EQ(s.loader()->runningJobs() + s.loader()->pendingJobs(), 0u);
    settle();
    EXPECT_TRUE(viewer.log.empty());
    EXPECT_TRUE(fs::exists(path("a/b/c")));
}

TEST_F(OperationsTest, PathReachingItsTargetThroughALinkIsSkipped) {
    fs::create_directories(path("a/b"));
    ASSERT_EQ(symlink(path("a").c_str(), path("via").c_str()), 0);
    ItemSourceFileBrowser& s = makeSource();
    s.setRootPath(jx::FilePath::fromView(path("via")));
    load(s.rootIndex());
    // The target shows as via/b, the pasted path is a itself.
    s.transferPaths(child("b"), {text(path("a"))}, false, false);
    // As text, the path of a is no prefix of via/b. Only with the link resolved does the target
    // turn out to be a/b, inside the folder being copied.
    EXPECT_EQ(s.loader()->runningJobs() + s.loader()->pendingJobs(), 0u);
    settle();
    EXPECT_FALSE(fs::exists(path("a/b/a")));
}

TEST_F(OperationsTest, TransferTargets) {
    fs::create_directories(path("dir"));
    writeFile(path("dir/in"), 1);
    writeFile(path("top"), 1);
    const std::string outside = base_ + "/outside.txt";
    writeFile(outside, 2);
    ItemSourceFileBrowser& s = loaded();
    load(child("dir"));
    s.transferPaths(child("in", child("dir")), {text(outside)}, false, false); // onto a file: its folder
    s.transferPaths(ItemIndex{}, {text(outside)}, false, false);               // invalid: the root
    settle();
    // Each transfer brings the same file to a different folder, so both copies keep their plain
    // name.
    EXPECT_EQ(names(child("dir")), (std::vector<std::string>{"in", "outside.txt"}));
    EXPECT_EQ(names(), (std::vector<std::string>{"dir", "outside.txt", "top"}));
}

TEST_F(OperationsTest, MovingAShownFile) {
    fs::create_directory(path("dest"));
    writeFile(path("a"), 1);
    writeFile(path("b"), 1);
    ItemSourceFileBrowser& s = loaded();
    load(child("dest"));
    // The synchronous move changes the tree at once.
    ItemNodeFileBrowser* node = s.nodeOf(child("a"));
    s.transferPaths(child("dest"), {text(path("a"))}, true, false);
    // The rename succeeded within the call, so no job is left and the tree can be checked without
    // settle.
    EXPECT_EQ(s.loader()->runningJobs() + s.loader()->pendingJobs(), 0u);
    // The same node is moved under its new parent rather than replaced, so a pointer to it stays
    // valid.
    EXPECT_EQ(s.nodeOf(child("a", child("dest"))), node);
    EXPECT_EQ(node->path.view().sv(), path("dest/a"));
    EXPECT_FALSE(child("a").isValid());
    // When it fails a job runs and the old row goes only on its success.
    failing_->fail = [](std::string_view op, std::string_view p) {
        return op == "move" && p.ends_with("/b");
    };
    s.transferPaths(child("dest"), {text(path("b"))}, true, false);
    // The row must not vanish before the copy is known to have worked, or a failed move would hide
    // a file that is still there.
    EXPECT_TRUE(child("b").isValid());
    settle();
    EXPECT_FALSE(child("b").isValid());
    EXPECT_TRUE(child("b", child("dest")).isValid());
    EXPECT_TRUE(fs::exists(path("dest/b")));
    EXPECT_FALSE(fs::exists(path("b")));
}

// Memory files of the registry list like folders on disk and copy onto it.
TEST_F(OperationsTest, MemoryFilesListAndCopyOut) {
    static const char kPatch[] = "patch bytes";
    auto* memory = new jx::MemoryFileSystem;
    // sizeof counts the terminating zero, so this file has 12 bytes. The next one takes just the
    // first 5, "patch".
    memory->addBlock("/factory/bank/init.kmo", kPatch, sizeof kPatch);
    memory->addBlock("/factory/bank/leads/saw.kmo", kPatch, 5);
    files().mount(memory, QVID("memory"));
    ItemSourceFileBrowser& s = makeSource();
    s.setRootPath(jx::FilePath::fromCString("/factory/bank"));
    load(s.rootIndex());
    // Nobody added a folder named leads: it shows because a block's path runs through it, and it
    // sorts before the file as on disk.
    EXPECT_EQ(names(), (std::vector<std::string>{"leads", "init.kmo"}));
    load(child("leads"));
    EXPECT_EQ(names(child("leads")), (std::vector<std::string>{"saw.kmo"}));
    EXPECT_EQ(s.getItemString(child("init.kmo"), 1).sv(), ".kmo");

    ItemSourceFileBrowser disk(files(), &watcher_);
    disk.setRootPath(jx::FilePath::fromView(dir_));
    disk.transferPaths(disk.rootIndex(), {text("/factory/bank/init.kmo")}, false, false);
    // The file can appear before its content is complete, so the wait also asks that no job is
    // running.
    EXPECT_TRUE(pumpUntil([&] { return fs::exists(path("init.kmo")) && disk.loader()->runningJobs() == 0; }));
    // The length is given because the content ends in a zero byte, which a plain C string would
    // drop.
    EXPECT_EQ(readFile(path("init.kmo")), std::string(kPatch, sizeof kPatch));
}

TEST_F(OperationsTest, MoveOntoALinkNeverReplacesIt) {
    writeFile(path("file"), 1);
    ASSERT_EQ(symlink((base_ + "/nowhere").c_str(), path("link").c_str()), 0);
    // The link dangles, so a check that follows it finds nothing there, and a plain rename would
    // then replace the link itself.
    EXPECT_FALSE(files().moveFile(jx::StringView(path("file")), jx::StringView(path("link")), false));
    EXPECT_TRUE(fs::is_symlink(path("link")));
    EXPECT_TRUE(fs::exists(path("file")));
}

} // namespace
} // namespace qv::fbtest
