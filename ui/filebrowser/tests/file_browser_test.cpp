// The file browser widget: its construction settings, columns and
// resource attributes, navigation and reveal, list mode and the path group,
// the background peeks and the mode switch.
#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "base/animation_manager.h"
#include "browser_fixture.h"
#include "ui/core/widget_event.h"
#include "ui/properties/enum_info.h"
#include "ui/properties/property_base.h"
#include "ui/text/edit_field.h"

namespace qv::fbtest {
namespace {

// Adds nothing to BrowserTest, which supplies the temporary folder dir_, the panel and the
// helpers. Loading runs in the background, so rows of a folder not yet loaded can be looked up
// with find() only after settleAll(); several tests check the state before that call on purpose.
class FileBrowserWidgetTest : public BrowserTest {};

TEST_F(FileBrowserWidgetTest, ConstructionSettings) {
    QVFileBrowser b;
    EXPECT_EQ(b.getColumnSizing(), ColumnSizing::HeaderFixed);
    EXPECT_EQ(b.getColumnDistribution(), LayoutDistribution::Gravity);
    EXPECT_EQ(b.getSelectMode(), ItemSelectMode::Single);
    EXPECT_TRUE(b.getStickyScroll());
    EXPECT_EQ(b.getRowSpacing(), 0);
    EXPECT_TRUE(b.getEditing());
    EXPECT_EQ(b.dropMode, 1);
    EXPECT_TRUE(b.getShowExpanderWhenUnknown());
    EXPECT_TRUE(b.getDragContentOnly());
    EXPECT_EQ(b.getColumnVisibility(), FileBrowserColumnVisibility::Name);
    EXPECT_FALSE(b.getReadOnly());
    // Read-only is checked through editing in both directions: setting it turns editing off, and
    // clearing it must bring editing back rather than leave it off.
    b.setReadOnly(true);
    EXPECT_FALSE(b.getEditing());
    b.setReadOnly(false);
    EXPECT_TRUE(b.getEditing());
}

TEST_F(FileBrowserWidgetTest, ColumnsTextBothWays) {
    const VirtualEnumInfoI& info = enumInfo<FileBrowserColumnVisibility>();
    // The values are bit sets: name 1, ext 2, size 4, modified 8, created 16. So 13 is 1 + 4 + 8
    // and reads "name size modified", and 31 is all five.
    struct Case {
        uint32_t value;
        const char* text;
    } cases[] = {
        {13, "name size modified"}, {31, "name ext size modified created"}, {0, ""}, {5, "name size"}};
    for (const Case& c : cases) {
        EXPECT_EQ(std::string(info.toText(c.value, " ").sv()), c.text) << c.value;
        // Zero is checked only towards text, where it gives an empty string; the way back from
        // empty text is not pinned down here.
        if (c.value) {
            EXPECT_EQ(info.parseText(c.text, 0), int64_t(c.value)) << c.text;
        }
    }
    EXPECT_EQ(info.parseText("all", 0), 31) << "the property text all shows every column";
    // An unknown word is dropped and the known ones still count, so "size bogus" gives the size
    // bit alone, 4.
    EXPECT_EQ(info.parseText("size bogus", 0), 4);
}

// The column visibility is "columns-vis": "columns" stays the list box's
// column list, one row of that key in the browser's table.
TEST_F(FileBrowserWidgetTest, ColumnVisibilityIsItsOwnPropertyBesideTheColumnList) {
    QVFileBrowser b;
    PropertyTable* table = b.getProperties();
    ASSERT_NE(table, nullptr);
    int32_t columnRows = 0;
    const PropertyBase* visibility = nullptr;
    std::vector<std::string> displayNames;
    const PropertyList& rows = table->ownProperties();
    for (uint32_t i = 0; i < rows.size(); ++i) {
        const PropertyBase& p = *rows.at(i);
        if (p.name().sv() == "columns") ++columnRows;
        if (p.name().sv() == "columns-vis") visibility = &p;
        displayNames.emplace_back(p.displayName().sv());
    }
    EXPECT_EQ(columnRows, 1) << "the list box's column list alone";
    ASSERT_NE(visibility, nullptr);
    // The display name is counted as well as the key, because two rows both labelled "Columns"
    // could not be told apart even with different keys.
    EXPECT_EQ(std::count(displayNames.begin(), displayNames.end(), std::string("Columns")), 1);
    PropertyContext at;
    // The context ties the property to this browser. The same context serves the write and the
    // read back, so both go through the property's text form: "name size modified" is stored as 13
    // and comes out as the same words.
    at.initForWidget(&b, nullptr, visibility, 0);
    jx::Variant text;
    text.setString(jx::ImmutableString("name size modified"));
    ASSERT_TRUE(visibility->setValueVariant(at, text));
    EXPECT_EQ(uint32_t(b.getColumnVisibility()), 13u);
    jx::ImmutableString out;
    visibility->getValueText(at, out, false);
    EXPECT_EQ(out.sv(), "name size modified");
}

TEST_F(FileBrowserWidgetTest, ColumnsAttributeIsReadBySubstring) {
    QVFileBrowser& b = makeBrowser();
    ASSERT_EQ(b.columnCount(), 5);
    // Gives one character per column in the order name, ext, size, modified, created: x when
    // shown, - when hidden. "x-x--" therefore means name and size.
    auto shown = [&] {
        std::string out;
        for (int32_t i = 0; i < 5; ++i) out += b.columns()[size_t(i)].isHidden() ? '-' : 'x';
        return out;
    };
    EXPECT_EQ(shown(), "x----");
    // Column names are looked for anywhere in the text, so "sizemodified,created" shows three
    // columns without proper separators. "all" contains none of the five names and hides
    // everything, unlike the property text, where it parses to 31. Each case replaces the previous
    // one's columns, so name is hidden again by "ext".
    struct Case {
        const char* text;
        const char* columns;
    } cases[] = {
        {"name size", "x-x--"}, {"all", "-----"}, {"sizemodified,created", "--xxx"}, {"ext", "-x---"}};
    for (const Case& c : cases) {
        ASSERT_TRUE(inflate(&b, std::string("columns \"") + c.text + "\"\n"));
        EXPECT_EQ(shown(), c.columns) << c.text;
    }
    b.setColumnVisibility(FileBrowserColumnVisibility::All);
    EXPECT_EQ(shown(), "xxxxx");
}

TEST_F(FileBrowserWidgetTest, MultiselectAndClickExpandOnlyWhenPresent) {
    QVFileBrowser& b = makeBrowser();
    // Set to true before inflating so that a resource without click-expand can be seen to leave it
    // alone; the next resource names it and turns it off.
    b.setSingleClickExpand(true);
    ASSERT_TRUE(inflate(&b, "show-files true\n"));
    EXPECT_EQ(b.getSelectMode(), ItemSelectMode::Single);
    EXPECT_TRUE(b.getSingleClickExpand());
    ASSERT_TRUE(inflate(&b, "multiselect true\nclick-expand false\n"));
    EXPECT_EQ(b.getSelectMode(), ItemSelectMode::Multi);
    EXPECT_FALSE(b.getSingleClickExpand());
    ASSERT_TRUE(inflate(&b, "multiselect false\nread-only true\n"));
    EXPECT_EQ(b.getSelectMode(), ItemSelectMode::Single);
    EXPECT_TRUE(b.getReadOnly());
    EXPECT_FALSE(b.getEditing());
}

TEST_F(FileBrowserWidgetTest, NavigateToMissingPathChangesNothing) {
    touch("a.txt");
    QVFileBrowser& b = makeBrowser();
    // The root's rows are already loaded by makeBrowser, so a.txt becomes current at once, with no
    // settleAll. The missing name in that same loaded folder must then leave the current path and
    // the selection as they are and start no reveal.
    b.navigateTo(jx::ImmutableString(dir_ + "/a.txt"), true);
    ASSERT_EQ(current(), dir_ + "/a.txt");
    b.navigateTo(jx::ImmutableString(dir_ + "/missing.txt"), true);
    EXPECT_EQ(current(), dir_ + "/a.txt");
    EXPECT_TRUE(b.selection.isItemSelected(find("a.txt")));
    EXPECT_FALSE(b.isRevealPending());
}

TEST_F(FileBrowserWidgetTest, RevealExpandsEachLevelAndSelectsAsLoaded) {
    mkdir("one/two/three");
    touch("one/two/three/deep.txt");
    QVFileBrowser& b = makeBrowser();
    std::vector<SelectReason> reasons;
    b.navigateTo(jx::ImmutableString(dir_ + "/one/two/three/deep.txt"), true);
    EXPECT_TRUE(b.isRevealPending());
    // Until the folders on the way are loaded there is no row for deep.txt, so the current path
    // has to come from the pending reveal. After settling it comes from the selected row.
    EXPECT_EQ(current(), dir_ + "/one/two/three/deep.txt") << "the pending path while loading";
    settleAll();
    EXPECT_FALSE(b.isRevealPending());
    const ItemIndex target = find("one/two/three/deep.txt");
    ASSERT_TRUE(target.isValid());
    EXPECT_TRUE(b.currentItem() == target);
    for (const char* level : {"one", "one/two", "one/two/three"})
        EXPECT_TRUE(b.isExpandedOrDefault(find(level))) << level;
}

TEST_F(FileBrowserWidgetTest, UserSelectionCancelsReveal) {
    mkdir("one/two/three");
    mkdir("other");
    QVFileBrowser& b = makeBrowser();
    b.navigateTo(jx::ImmutableString(dir_ + "/one/two/three/"), false);
    ASSERT_TRUE(b.isRevealPending());
    // The click comes while the reveal is still waiting for its folders. Were the reveal only
    // paused, the settleAll below would load one/two/three and move the current item away from
    // other.
    b.selectItem(find("other"), SelectReason::Click);
    EXPECT_FALSE(b.isRevealPending());
    settleAll();
    EXPECT_TRUE(b.currentItem() == find("other"));
}

TEST_F(FileBrowserWidgetTest, ListModeDoubleClickOpensFolderAndGroupFollows) {
    mkdir("sub/inner");
    touch("c.txt");
    QVFileBrowser& b = makeBrowser();
    auto* edit = new QVFileBrowserPathEdit;
    auto* up = new QVFileBrowserButtonParentDir;
    for (QVWidget* w : {static_cast<QVWidget*>(edit), static_cast<QVWidget*>(up), static_cast<QVWidget*>(&b)})
        w->groupId = QVID(7u);
    panel->insertChild(edit, 0, nullptr, 0);
    panel->insertChild(up, 0, nullptr, 0);
    b.setTree(false);
    // Leaving tree mode drops the rows, so find("sub") would be invalid without waiting for the
    // reload.
    settleAll();
    WidgetEvent dbl(kEventClick);
    dbl.target = &b;
    dbl.count = 2;
    dbl.item = find("sub");
    ASSERT_TRUE(dbl.item.isValid());
    QVWidget::invokeEvent(&b, dbl);
    settleAll();
    EXPECT_EQ(std::string(b.rootPath().sv()), folder("sub"));
    EXPECT_EQ(std::string(edit->getText().sv()), folder("sub"));
    EXPECT_EQ(std::string(up->getText().sv()), folder("sub"));
    WidgetEvent click(kEventClick);
    click.target = up;
    QVWidget::invokeEvent(up, click);
    settleAll();
    EXPECT_EQ(std::string(b.rootPath().sv()), folder());
    EXPECT_EQ(std::string(edit->getText().sv()), folder());

    // What is typed is followed as a folder; the edit keeps the typed text.
    edit->setTextWithCaret(jx::ImmutableString(dir_ + "/sub/inner"), true);
    EXPECT_EQ(std::string(b.rootPath().sv()), folder("sub/inner"));
    EXPECT_EQ(std::string(edit->getText().sv()), dir_ + "/sub/inner");
}

// A reveal scrolls animated unless an instant scope suppresses the
// animations at the time of the navigation.
TEST_F(FileBrowserWidgetTest, RevealScrollIsAnimatedUnlessAnimationsAreSuppressed) {
    mkdir("one/two");
    QVFileBrowser& b = makeBrowser();
    const double now = 0.0;
    // The local manager is installed as the current one for the loop, and the earlier one must be
    // put back before this one goes out of scope, or later tests would reach a destroyed object.
    AnimationManager animations(&now);
    AnimationManager* before = animationManagerIfAny();
    setCurrentAnimationManager(&animations);
    struct Case {
        bool instant;
        bool animated;
    } cases[] = {{false, true}, {true, false}, {false, true}};
    for (const Case& c : cases) {
        {
            // The scope ends before the check, so the browser has to remember the choice made when
            // navigateTo ran. Nothing settles inside the loop, which keeps each reveal pending,
            // and the third case shows that suppression does not carry over to the next
            // navigation.
            InstantAnimationScope scope(c.instant);
            b.navigateTo(jx::ImmutableString(dir_ + "/one/two/missing/"), false);
        }
        ASSERT_TRUE(b.isRevealPending());
        EXPECT_EQ(b.revealScrollsAnimated(), c.animated) << "instant " << c.instant;
    }
    setCurrentAnimationManager(before);
}

// An emptied path edit is a path too (the current folder, as every
// relative path is read): the group follows it.
TEST_F(FileBrowserWidgetTest, AnEmptiedPathEditSendsTheRootToTheGroup) {
    touch("c.txt");
    QVFileBrowser& b = makeBrowser();
    auto* edit = new QVFileBrowserPathEdit;
    edit->groupId = QVID(7u);
    b.groupId = QVID(7u);
    panel->insertChild(edit, 0, nullptr, 0);
    // Selecting c.txt fills the edit first, so emptying it afterwards is a real change of text.
    b.selectItem(find("c.txt"), SelectReason::Click);
    ASSERT_EQ(std::string(edit->getText().sv()), dir_ + "/c.txt");
    edit->setTextWithCaret(jx::ImmutableString(""), true);
    const std::string here = std::filesystem::current_path().string() + "/";
    EXPECT_EQ(current(), here) << "the browser follows the empty text as a folder";
    EXPECT_TRUE(b.isRevealPending());
    EXPECT_EQ(std::string(edit->getText().sv()), "") << "the edit keeps what was typed";
}

TEST_F(FileBrowserWidgetTest, ShowHiddenOffRevealsPreviousCurrent) {
    mkdir("sub");
    touch("sub/a.txt");
    touch(".hidden");
    QVFileBrowser& b = makeBrowser();
    b.navigateTo(jx::ImmutableString(dir_ + "/sub/a.txt"), true);
    settleAll();
    ASSERT_TRUE(b.currentItem() == find("sub/a.txt"));
    ASSERT_TRUE(find(".hidden").isValid());
    // The change of visibility reloads the rows, so the current item inside sub has to be found
    // again by a reveal. It is pending right after the call and done after settling.
    b.setShowHidden(false);
    EXPECT_TRUE(b.isRevealPending());
    settleAll();
    EXPECT_FALSE(find(".hidden").isValid());
    EXPECT_TRUE(b.currentItem() == find("sub/a.txt"));
}

TEST_F(FileBrowserWidgetTest, PeekScansAreBudgetedAndRepeat) {
    // The names run from d100 to d139, all of one length, so sorting by text and by number agree.
    // Each folder holds an x, so a peek has something to find.
    for (int i = 0; i < 40; ++i) mkdir("d" + std::to_string(100 + i) + "/x");
    QVFileBrowser& b = makeBrowser(false);
    // The visible rows and the queue give at most sixteen peeks per scan.
    auto peeking = [&] {
        int n = 0;
        ItemSourceFileBrowser& s = b.fileSource();
        // Counts a folder once whether its peek is still running or has already answered, so the
        // totals do not depend on how fast the background work finishes.
        for (ItemIndex i = s.firstChild(s.rootIndex()); i.isValid(); i = s.nextSibling(i))
            n += (s.nodeOf(i)->flags &
                  (FileNodeFlags::Peeking | FileNodeFlags::PeekedEmpty | FileNodeFlags::PeekedNonEmpty)) != 0;
        return n;
    };
    EXPECT_EQ(peeking(), 0);
    ASSERT_TRUE(b.isPeekPosted());
    // Each quarter second allows one more scan of sixteen: 16, then 32, then the remaining 8 to
    // make 40.
    runUntil(0.25);
    EXPECT_EQ(peeking(), 16);
    EXPECT_TRUE(b.isPeekPosted()) << "queued paths remain";
    runUntil(0.5);
    EXPECT_EQ(peeking(), 32);
    runUntil(0.75);
    EXPECT_EQ(peeking(), 40);
    settleAll();
    runUntil(1.0);
    EXPECT_EQ(b.peekQueueSize(), 0u);
}

// Switching modes with the same root rebuilds the source's rows.
TEST_F(FileBrowserWidgetTest, ModeSwitchRebuildsItems) {
    mkdir("sub/inner");
    QVFileBrowser& b = makeBrowser();
    b.setExpanded(find("sub"), true);
    settleAll();
    ASSERT_TRUE(find("sub/inner").isValid());
    const ItemNodeFileBrowser* before = b.fileSource().nodeOf(find("sub"));
    // The rows go at once, before any settling, so an ItemIndex or node pointer taken earlier must
    // not be used after this call.
    b.setTree(false);
    EXPECT_FALSE(find("sub").isValid()) << "the old rows are gone";
    settleAll();
    ASSERT_TRUE(find("sub").isValid());
    EXPECT_FALSE(find("sub/inner").isValid()) << "the old mode's expansion is not kept";
    b.setTree(true);
    EXPECT_FALSE(find("sub").isValid());
    settleAll();
    EXPECT_TRUE(find("sub").isValid());
    (void)before;
}

} // namespace
} // namespace qv::fbtest

namespace qv::fbtest {
namespace {

TEST_F(FileBrowserWidgetTest, TreeSelectionIsSharedWithTheGroup) {
    mkdir("sub");
    touch("c.txt");
    QVFileBrowser& b = makeBrowser();
    auto* edit = new QVFileBrowserPathEdit;
    edit->groupId = QVID(7u);
    b.groupId = QVID(7u);
    panel->insertChild(edit, 0, nullptr, 0);
    b.selectItem(find("c.txt"), SelectReason::Click);
    EXPECT_EQ(std::string(edit->getText().sv()), dir_ + "/c.txt");
    // Sharing does not depend on the reason: a key selection reaches the edit as the click did.
    // The edit's new text could come back to the browser as a navigation, which must not move the
    // current item.
    b.selectItem(find("sub"), SelectReason::Key);
    EXPECT_EQ(std::string(edit->getText().sv()), folder("sub"));
    EXPECT_TRUE(b.currentItem() == find("sub")) << "the edit's echo did not move the browser";
}

} // namespace
} // namespace qv::fbtest

namespace {

// A file pattern matches its extension in any ASCII case, whatever the
// user's character type: in a Turkish locale 'I' does not lower to 'i',
// and "SETTINGS.INI" must still match "ini". The locale is made with
// localedef in a folder of the test's own (LOCPATH), in a child process.
TEST(FileVisibilityCase, ExtensionsMatchInAnyAsciiCaseInATurkishCharacterType) {
    // A writable array, because mkdtemp replaces the X characters in place; the same buffer then
    // names the folder for the rest of the test.
    char folder[] = "/tmp/kmo-fb-locales-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string made = std::string(folder) + "/tr_TR.UTF-8";
    ASSERT_EQ(std::system(("localedef -i tr_TR -f UTF-8 " + made + " >/dev/null 2>&1").c_str()), 0)
        << "localedef (Debian package locales) makes the locale";
    // Runs only in the child that EXPECT_EXIT starts and always ends in _Exit, so the changed
    // environment and locale never reach the other tests. LOCPATH has to be set before setlocale,
    // which searches it for tr_TR.UTF-8.
    const auto matchInTurkish = [&] {
        setenv("LOCPATH", folder, 1);
        if (!setlocale(LC_CTYPE, "tr_TR.UTF-8")) std::_Exit(3);
        qv::FileVisibility v(true);
        // One pattern is lower case and one upper, so both sides are tested: "SETTINGS.INI"
        // against "ini" folds the name, "Logo.png" against "PNG" folds the pattern. settings.txt
        // guards against a match that accepts everything.
        v.patterns = {"ini", "PNG"};
        const bool ok = v.fileNameMatches("SETTINGS.INI") && v.fileNameMatches("settings.ini") &&
                        v.fileNameMatches("Logo.png") && !v.fileNameMatches("settings.txt");
        std::_Exit(ok ? 0 : 1);
    };
    EXPECT_EXIT(matchInTurkish(), ::testing::ExitedWithCode(0), "")
        << "1: a name in another case did not match; 3: the locale did not load";
    EXPECT_EQ(std::system(("rm -rf '" + std::string(folder) + "'").c_str()), 0);
}

} // namespace
