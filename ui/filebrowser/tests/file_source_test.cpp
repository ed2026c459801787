// The file browser's item source: order, column texts, flags, icons,
// visibility, sorting and paths.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <clocale>

#include "ui/filebrowser/tests/fb_fixture.h"
#include "ui/widgets/button.h"

namespace qv::fbtest {
namespace {

// The table fixes the expected answers, and the loops after it check naturalCompare against the
// keys of appendNaturalKey on many short names. A change to one of the two functions alone shows
// up here as a disagreement.
TEST(NaturalCompare, OrdersNamesAsPeopleRead) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    const Case cases[] = {
        {"file2.txt", "file10.txt", -1},
        {"a1", "a01", -1}, // fewer leading zeros first
        {"a01", "a1", 1},
        {"B", "b", 0}, // ASCII letters fold
        {"Ab", "aB", 0},
        {"a", "B", -1},
        {"\xC3\xA9", "\xC3\x89", 1}, // non-ASCII letters by byte: é (A9) after É (89)
        {"z", "\xC3\xA9", -1},       // bytes above 0x7F are unsigned
        {"abc", "abcd", -1},
        {"x10y2", "x10y10", -1},
        {"007", "7", 1},
        {"", "", 0},
        {"9", "a", -1},
        {"file", "file1", -1},
        {"a1", "a-", 1}, // a digit against other bytes, by the digit's byte
        {"a1", "a:", -1},
        {"a0", "a00", -1},
        {"a9b", "a10", -1},
        {"a007b", "a7c", 1},
        {"x2", "x1 copy", 1},
    };
    for (const Case& c : cases) {
        // The result is compared with the exact number, so naturalCompare must answer -1, 0 or 1
        // and not just a value of the right sign.
        EXPECT_EQ(naturalCompare(c.a, c.b), c.expected) << c.a << " vs " << c.b;
        // The sort key orders the pair the same way.
        std::string ka, kb;
        appendNaturalKey(c.a, ka);
        appendNaturalKey(c.b, kb);
        const int byKey = ka.compare(kb);
        // std::string::compare promises only the sign of its result, so it is reduced to -1, 0 or
        // 1 before the comparison.
        EXPECT_EQ(byKey < 0 ? -1 : byKey > 0 ? 1 : 0, c.expected) << c.a << " vs " << c.b << " by key";
    }
    // Every pair of names up to three bytes from letters, digits and
    // bytes on either side of the digits: the key agrees with the compare.
    std::vector<std::string> names{""};
    // Each round appends one of 7 bytes to the names of the previous length, which lie in [from,
    // to). That gives 1 + 7 + 49 + 343 = 400 names, the empty one included.
    for (size_t from = 0, length = 0; length < 3; ++length) {
        // The end is taken before the inner loop grows the vector; otherwise the round would go on
        // extending the names it has just added and never finish.
        const size_t to = names.size();
        for (size_t i = from; i < to; ++i)
            for (char c : std::string("aB019-:")) names.push_back(names[i] + c);
        from = to;
    }
    // The keys are built once per name, since the loops below compare 400 x 400 = 160000 pairs.
    std::vector<std::string> keys(names.size());
    for (size_t i = 0; i < names.size(); ++i) appendNaturalKey(names[i], keys[i]);
    // Disagreements are counted and checked once, so a broken rule gives one failure instead of
    // thousands.
    int disagreements = 0;
    for (size_t i = 0; i < names.size(); ++i)
        for (size_t j = 0; j < names.size(); ++j) {
            const int byKey = keys[i].compare(keys[j]);
            disagreements += (byKey < 0 ? -1 : byKey > 0 ? 1 : 0) != naturalCompare(names[i], names[j]);
        }
    EXPECT_EQ(disagreements, 0);
}

// Sizes are rounded to the nearest KB: 511 bytes give 0, 512 give 1, and 1536 (1.5 KB) give 2.
// Zero and negative sizes give an empty text, and a megabyte still reads in KB.
TEST(FileColumns, SizesAndTimes) {
    struct Case {
        int64_t size;
        const char* text;
    };
    const Case cases[] = {{1, "0 KB"}, {511, "0 KB"}, {512, "1 KB"},           {1536, "2 KB"},
                          {0, ""},     {-1, ""},      {1024 * 1024, "1024 KB"}};
    for (const Case& c : cases) EXPECT_EQ(ItemSourceFileBrowser::formatSize(c.size).sv(), c.text) << c.size;

    const char* oldTz = std::getenv("TZ");
    // The value is copied because the pointer from getenv may no longer hold the old text once
    // setenv has replaced the variable.
    const std::string savedTz = oldTz ? oldTz : "";
    setenv("TZ", "UTC", 1);
    // The C library takes up a changed TZ when tzset runs, so it follows the change here and the
    // restoration below.
    tzset();
    std::setlocale(LC_TIME, "C");
    EXPECT_EQ(ItemSourceFileBrowser::formatFileTime(0).sv(), "01/01/70 00:00");
    // One day, one hour and one minute after the epoch: January 2, 01:01 in UTC.
    EXPECT_EQ(ItemSourceFileBrowser::formatFileTime(86400 + 3600 + 60).sv(), "01/02/70 01:01");
    // An unset TZ is removed again rather than set to an empty text, because the two can select
    // different time zones.
    if (oldTz)
        setenv("TZ", savedTz.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

// The extension starts at the last dot and includes it. A dot that begins the name does not count,
// so .profile has none, while a closing dot is an extension by itself.
TEST(FileColumns, Extensions) {
    EXPECT_EQ(std::string(nameExtension("archive.tar.gz").sv()), ".gz");
    EXPECT_EQ(std::string(nameExtension(".profile").sv()), "");
    EXPECT_EQ(std::string(nameExtension("README").sv()), "");
    EXPECT_EQ(std::string(nameExtension("a.").sv()), ".");
}

class ItemSourceTest : public FileBrowserTest {};

// The names cover the edge cases of the columns: two dots, a leading dot, an empty file and a
// folder whose name looks as if it had an extension.
TEST_F(ItemSourceTest, ColumnTextsAndDescriptions) {
    writeFile(path("archive.tar.gz"), 1536);
    writeFile(path(".profile"), 1);
    writeFile(path("empty"), 0);
    fs::create_directory(path("folder.d"));
    ItemSourceFileBrowser& s = makeSource();
    load(s.rootIndex());
    EXPECT_EQ(names(), (std::vector<std::string>{"folder.d", ".profile", "archive.tar.gz", "empty"}));
    EXPECT_EQ(s.getItemString(child("archive.tar.gz"), 1).sv(), ".gz");
    EXPECT_EQ(s.getItemString(child("archive.tar.gz"), 2).sv(), "2 KB");
    EXPECT_EQ(s.getItemString(child(".profile"), 1).sv(), "");
    // One byte rounds down to 0 KB but is still shown; only the file of zero bytes has an empty
    // size cell.
    EXPECT_EQ(s.getItemString(child(".profile"), 2).sv(), "0 KB");
    EXPECT_EQ(s.getItemString(child("empty"), 2).sv(), "");
    // A folder has neither extension nor size text, although its name ends in .d.
    EXPECT_EQ(s.getItemString(child("folder.d"), 1).sv(), "");
    EXPECT_EQ(s.getItemString(child("folder.d"), 2).sv(), "");
    EXPECT_FALSE(s.getItemString(child("empty"), 3).empty());
    // Columns run from 0 to 4, so 5 is the first one past the end. It gives an empty value, as the
    // invalid index does on the next line.
    EXPECT_TRUE(s.getItemValue(child("empty"), 5).isNone());
    EXPECT_TRUE(s.getItemValue(ItemIndex{}, 0).isNone());

    const char* expected[] = {"Name", "Ext", "Size", "Modified", "Created"};
    ASSERT_EQ(s.getColumnCount(), 5);
    for (int32_t c = 0; c < 5; ++c) {
        ColumnInfo info;
        info.flags = kColumnReadOnly; // cleared for the name column
        s.describeColumn(c, info);
        EXPECT_EQ(info.name.sv(), expected[c]);
        EXPECT_EQ((info.flags & kColumnReadOnly) != 0, c != 0) << c;
    }
    EXPECT_EQ(s.getItemCapabilities(child("empty"), 0) & 1, 1u);
}

// Follows two folders, one with a subfolder and one empty, from the unknown state through a peek.
// The full one is then loaded as well.
TEST_F(ItemSourceTest, FlagsAndPeeksOfUnexpandedFolders) {
    fs::create_directories(path("full/inner"));
    fs::create_directory(path("bare"));
    writeFile(path("full/inner.txt"), 3);
    ItemSourceFileBrowser& s = makeSource({false, true, true});
    load(s.rootIndex());
    const ItemIndex full = child("full"), bare = child("bare");
    // Before the peek the source does not know what is inside: the flags are 0x900 while
    // hasChildren still answers false.
    EXPECT_EQ(s.getItemFlags(full), 0x900u);
    EXPECT_FALSE(s.hasChildren(full));
    LogViewer viewer(&s);
    s.requestPeek(full);
    s.requestPeek(bare);
    settle();
    // The peek found nothing, so the 0x100 bit is gone. The full folder keeps it until its
    // children are loaded below.
    EXPECT_EQ(s.getItemFlags(bare), 0x800u);
    EXPECT_FALSE(s.hasChildren(bare));
    EXPECT_EQ(s.getItemFlags(full), 0x900u);
    EXPECT_TRUE(s.hasChildren(full));
    // One notice for each peeked folder. For bare the flags changed; for full they stayed at 0x900
    // but hasChildren turned from false to true.
    EXPECT_EQ(viewer.count("changed"), 2);
    load(full);
    EXPECT_EQ(s.getItemFlags(full), 0x800u);
    EXPECT_TRUE(s.hasChildren(full));
    EXPECT_EQ(names(full), (std::vector<std::string>{"inner"})); // files are not shown
    // A file row reports no children bits.
    writeFile(path("f.txt"), 1);
    // The new visibility is followed by a refresh and a new load before the file row is looked up;
    // until then the source listed folders only.
    s.setVisibility({true, true, true});
    s.refresh();
    load(s.rootIndex());
    EXPECT_EQ(s.getItemFlags(child("f.txt")), 0u);
}

// The same five entries are listed under four settings. The expected lists show the fields at
// work: the first lets files in, the second folders, and the third names that begin with a dot.
TEST_F(ItemSourceTest, VisibilityRules) {
    fs::create_directory(path("dir"));
    fs::create_directory(path(".hiddendir"));
    writeFile(path("file"), 1);
    writeFile(path(".dotfile"), 1);
    // A pipe is neither a regular file nor a folder. It is missing from every expected list, even
    // the one with all three settings on.
    ASSERT_EQ(mkfifo(path("pipe").c_str(), 0600), 0);
    struct Case {
        FileVisibility visibility;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {{true, true, true}, {".hiddendir", "dir", ".dotfile", "file"}},
        {{false, true, true}, {".hiddendir", "dir"}},
        {{true, true, false}, {"dir", "file"}},
        {{true, false, false}, {"file"}},
    };
    // One source serves all the cases, so each list also proves that nothing of the previous
    // setting is left after the refresh.
    ItemSourceFileBrowser& s = makeSource();
    for (const Case& c : cases) {
        s.setVisibility(c.visibility);
        s.refresh();
        load(s.rootIndex());
        EXPECT_EQ(names(), c.shown);
    }
}

TEST_F(ItemSourceTest, IconsAndIconClasses) {
    fs::create_directory(path("dir"));
    writeFile(path("file"), 1);
    ItemSourceFileBrowser& s = makeSource();
    load(s.rootIndex());
    EXPECT_EQ(s.getItemImage(child("dir"), 0), QVID("QVFileBrowser.FolderIcon"));
    EXPECT_EQ(s.getItemImage(child("file"), 0), QVID("QVFileBrowser.FileIcon"));
    EXPECT_EQ(s.getItemImage(child("file"), 1), QVID());

    // The icon sits two levels below the cell, so updateIcon has to search deeper than the cell's
    // direct children.
    QVWidget cell;
    QVWidget inner;
    auto* icon = new QVIcon;
    cell.insertChild(&inner, 0, nullptr, 0);
    inner.insertChild(icon, 0, nullptr, 0);
    // Reads the five classes in a fixed order. The same icon is updated again and again, so a
    // class left over from the previous row would show as an unexpected true.
    auto classes = [&] {
        std::vector<bool> has;
        for (const char* c : {"fb-icon", "folder", "open", "closed", "file"})
            has.push_back(icon->hasClass(QVID(c)));
        return has;
    };
    s.updateIcon(&cell, child("dir"), true);
    EXPECT_EQ(classes(), (std::vector<bool>{true, true, true, false, false}));
    s.updateIcon(&cell, child("dir"), false);
    EXPECT_EQ(classes(), (std::vector<bool>{true, true, false, true, false}));
    // The open state is passed as true but must not reach a file's icon, which gets neither open
    // nor closed.
    s.updateIcon(&cell, child("file"), true);
    EXPECT_EQ(classes(), (std::vector<bool>{true, false, false, false, true}));
    // An invalid index clears the classes of the last row and leaves the base class alone.
    s.updateIcon(&cell, ItemIndex{}, false);
    EXPECT_EQ(classes(), (std::vector<bool>{true, false, false, false, false}));

    // The user value carries the address of a string literal, which lives as long as the program,
    // so the hook can turn it back into a pointer at any call.
    s.setIconClassHook(
        [](uint64_t user, const ItemNodeFileBrowser* node, bool, jx::ImmutableString& out) {
            if (node->isFolder()) out = jx::ImmutableString(reinterpret_cast<const char*>(user));
        },
        uint64_t(uintptr_t("special")));
    s.updateIcon(&cell, child("dir"), false);
    EXPECT_TRUE(icon->hasClass(QVID("special")));
    // An answer from the hook replaces the whole built-in set, the base class included.
    EXPECT_FALSE(icon->hasClass(QVID("fb-icon")));
    s.updateIcon(&cell, child("file"), false); // an empty answer keeps the built-in classes
    EXPECT_TRUE(icon->hasClass(QVID("file")));
    s.setIconClassHook(nullptr, 0);
    s.updateIcon(&cell, child("dir"), false);
    EXPECT_TRUE(icon->hasClass(QVID("closed")));
    // The widgets are taken apart from the inside out: the icon came from new and is deleted here,
    // while the other two are locals that end with the scope.
    inner.removeChild(icon, 0);
    delete icon;
    cell.removeChild(&inner, 0);
}

TEST_F(ItemSourceTest, ExtCellIsARightAlignedLabel) {
    writeFile(path("a.wav"), 1);
    ItemSourceFileBrowser& s = makeSource();
    load(s.rootIndex());
    int32_t extra = 0;
    QVWidget* cell = s.createItemWidget(child("a.wav"), 1, nullptr, nullptr, extra);
    auto* label = jx::typedObjectCast<QVLabel>(cell);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getTextAlign(), 3);
    EXPECT_TRUE(label->getSqueezable());
    // Given the earlier widget, the source hands the same one back instead of making another, so a
    // recycled cell stays a single object.
    EXPECT_EQ(s.createItemWidget(child("a.wav"), 1, label, nullptr, extra), label);
    // The created widget was never put under a parent, so the test deletes it.
    delete label;
}

// Sorting by any column keeps folders above files and equal files in order.
TEST_F(ItemSourceTest, ColumnSortKeepsFoldersFirst) {
    // Only the root and d1 are loaded below; d2 and d10 take part in the sorts as folders whose
    // children are unknown.
    for (const char* d : {"d10", "d2", "d1"}) fs::create_directories(path(d) + "/sub");
    fs::create_directories(path("d1/sub10"));
    fs::create_directories(path("d1/sub2"));
    // Two files share the size 5000 to make a tie, and no file name starts with d, so a first
    // letter d marks a folder row.
    const std::pair<const char*, size_t> files[] = {
        {"b.txt", 5000}, {"a.wav", 5000}, {"c.aif", 10}, {"e.doc", 70000}};
    for (auto& [name, size] : files) writeFile(path(name), size);
    ItemSourceFileBrowser& s = makeSource();
    load(s.rootIndex());
    load(child("d1"));
    LogViewer viewer(&s);
    for (int32_t column = 0; column < 5; ++column) {
        // Order 1 is ascending and 2 descending, as the lists further down show.
        for (int32_t order : {1, 2}) {
            ASSERT_TRUE(s.sortByColumn(order, column));
            const std::vector<std::string> rows = names();
            for (int i = 0; i < 3; ++i) EXPECT_EQ(rows[size_t(i)][0], 'd') << column << "/" << order;
            // The sort concerns the root's children only: the names in d1 stay in natural order
            // even when the root is sorted by name descending.
            EXPECT_EQ(names(child("d1")), (std::vector<std::string>{"sub", "sub2", "sub10"}));
        }
    }
    // From natural order: equal values keep their order in both directions.
    s.sortByColumn(1, 0);
    EXPECT_EQ(names(), (std::vector<std::string>{"d1", "d2", "d10", "a.wav", "b.txt", "c.aif", "e.doc"}));
    s.sortByColumn(1, 2);
    EXPECT_EQ(names(), (std::vector<std::string>{"d1", "d2", "d10", "c.aif", "a.wav", "b.txt", "e.doc"}));
    // Descending is not the ascending list turned round: e.doc (70000) comes first and c.aif (10)
    // last, but a.wav still precedes b.txt.
    s.sortByColumn(2, 2);
    EXPECT_EQ(names(), (std::vector<std::string>{"d1", "d2", "d10", "e.doc", "a.wav", "b.txt", "c.aif"}));
    s.sortByColumn(2, 0);
    EXPECT_EQ(names(), (std::vector<std::string>{"d10", "d2", "d1", "e.doc", "c.aif", "b.txt", "a.wav"}));
    // Every sort starts from the order the last one left. Folders have equal, empty extensions, so
    // they keep d10, d2, d1 from the descending name sort.
    s.sortByColumn(1, 1);
    EXPECT_EQ(names(), (std::vector<std::string>{"d10", "d2", "d1", "c.aif", "e.doc", "b.txt", "a.wav"}));
    // Five columns in two orders give 10 notices, and the five sorts after the loop make 15.
    EXPECT_EQ(viewer.count("reorder"), 15);
    EXPECT_FALSE(s.sortItemChildren(&s.rootItem(), 0, 0));
}

TEST_F(ItemSourceTest, FindNodeByPathAnswersTheDeepestLoadedNode) {
    fs::create_directories(path("a/b/c"));
    ItemSourceFileBrowser& s = makeSource();
    load(s.rootIndex());
    const ItemIndex a = child("a");
    // The children of a are not loaded, so the search for a/b/c stops at a. The exact lookup on
    // the next line answers null for the same path, and a closing slash makes no difference to it.
    EXPECT_EQ(s.findNodeByPath(jx::FilePath::fromView(path("a/b/c"))), a);
    EXPECT_EQ(s.nodeAtPath(jx::FilePath::fromView(path("a/b/c"))), nullptr);
    EXPECT_EQ(s.nodeAtPath(jx::FilePath::fromView(path("a/"))), s.nodeOf(a));
    EXPECT_FALSE(s.findNodeByPath(jx::FilePath::fromView(base_ + "/elsewhere")).isValid());
    EXPECT_TRUE(s.findNodeByPath(jx::FilePath::fromView(dir_)).isRoot());
    // Navigation over the two lists.
    writeFile(path("z"), 1);
    // The file was written after the first load, so the source has to list the folder again before
    // it can show it.
    s.refresh();
    load(s.rootIndex());
    EXPECT_EQ(s.childCount(s.rootIndex()), 2);
    EXPECT_EQ(s.getItemString(s.lastChild(s.rootIndex()), 0).sv(), "z");
    // Stepping back from the first file has to cross from the files to the last folder.
    EXPECT_EQ(s.previousSibling(s.lastChild(s.rootIndex())), child("a"));
    EXPECT_TRUE(s.parentOf(child("z")).isRoot());
    EXPECT_FALSE(s.nextSibling(child("z")).isValid());
}

} // namespace
} // namespace qv::fbtest
