// The preset manager drawer built by the editor root over a temporary
// preset folder: the search and its rules, the drawer's place and layout,
// Esc, preview on select, DELETE's two presses, tags and favourites, the
// status texts and details, ratings, and the show, hide and upkeep.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/animation_manager.h"
#include "base/case_fold.h"
#include "editor_shell/ost_root.h"
#include "editor_shell/preset_manager.h"
#include "editor_shell/tests/preset_manager_fixture.h"
#include "ui/core/widget_animation.h"

namespace qv::test {
namespace {

// ---- the search over library data ----

struct SearchFixture {
    qva::LibraryData data;
    // Links the new bank both ways: its parent index, and its own index in the parent's children.
    // The parent must therefore have been added before; -1 makes a top-level bank.
    int32_t addBank(const std::string& id, int32_t parent) {
        qva::BankRec b;
        b.id = id;
        b.parent = parent;
        data.banks.push_back(b);
        const int32_t i = int32_t(data.banks.size()) - 1;
        if (parent >= 0) data.banks[size_t(parent)].children.push_back(i);
        return i;
    }
    // Appends to the bank's own list as well, so the order of the calls is the order of presets
    // within a bank. The search text is given apart from the name, which lets a test put bank and
    // tag words into it directly.
    int32_t addPreset(int32_t bank, const std::string& name, const std::string& text, int32_t slot = -1) {
        qva::PresetRec p;
        p.name = name;
        p.bank = bank;
        p.slot = slot;
        p.searchText = jx::caseFoldUtf8(text); // as the library keeps it
        data.presets.push_back(p);
        const int32_t i = int32_t(data.presets.size()) - 1;
        data.banks[size_t(bank)].presets.push_back(i);
        return i;
    }
};

TEST(PresetSearch, BanksAreWalkedDepthFirstFromTheTopLevel) {
    SearchFixture f;
    // The indices come out as A 0, B 1, A/1 2, A/2 3 and A/1/x 4. Adding B before the children of
    // A matters: the walk must give 0, 2, 4, 3, 1, which a plain run through the array would not.
    const int32_t a = f.addBank("A", -1), b = f.addBank("B", -1);
    const int32_t a1 = f.addBank("A/1", a), a2 = f.addBank("A/2", a), a11 = f.addBank("A/1/x", a1);
    std::vector<int32_t> out;
    banksInSearchOrder(f.data, -1, out);
    EXPECT_EQ(out, (std::vector<int32_t>{a, a1, a11, a2, b}));
    // The same vector is passed again with the first result still in it, so the walk must replace
    // its contents and not append. A start bank other than -1 is itself the first entry.
    banksInSearchOrder(f.data, a1, out);
    EXPECT_EQ(out, (std::vector<int32_t>{a1, a11}));
}

TEST(PresetSearch, WordsTagsAndFieldsNarrowTheResult) {
    SearchFixture f;
    const int32_t bank = f.addBank("B", -1);
    // The preset named Lead has "pad" on a line of its search text, so the word "pad" finds both
    // presets while "lead" finds this one alone.
    const int32_t lead = f.addPreset(bank, "Lead", "lead\nb\npad");
    const int32_t pad = f.addPreset(bank, "Pad", "pad\nb");
    const int32_t accent = f.addPreset(bank, "\xC3\x89t\xC3\xA9", "\xC3\x89t\xC3\xA9\nb");
    // The tags are bare indices: no tag names are added to this data, so the filter has to compare
    // numbers.
    f.data.presets[size_t(lead)].meta.tags = {0, 1};
    f.data.presets[size_t(pad)].meta.tags = {0};
    f.data.presets[size_t(pad)].meta.fields["favorite"] = "1";
    f.data.presets[size_t(accent)].meta.fields["favorite"] = "0";
    struct Case {
        const char* text;
        std::vector<int32_t> tags;
        const char* field;
        std::vector<int32_t> expected;
    };
    // Words, tags and the field each narrow the result. Tags {0, 1} leave Lead, because Pad
    // carries 0 alone, while {0} gives both in the bank's order. The order of the words makes no
    // difference, nor do spaces around them.
    const Case cases[] = {
        {"lead pad", {}, "", {lead}},    {"  PAD  ", {}, "", {lead, pad}},
        {"pad lead", {}, "", {lead}},    {"\xC3\xA9t", {}, "", {accent}}, // every letter's case folds
        {"\xC3\x89T", {}, "", {accent}}, {"", {0, 1}, "", {lead}},
        {"", {0}, "", {lead, pad}},      {"", {}, "favorite", {pad}}, // "0" is not set
    };
    for (const Case& c : cases) {
        PresetQuery q;
        q.text = c.text;
        q.tags = c.tags;
        q.requiredField = c.field;
        std::vector<int32_t> out;
        searchPresets(f.data, q, out);
        EXPECT_EQ(out, c.expected) << c.text;
    }
}

// The factory programs carry Cyrillic names: the search folds the case of
// every letter in the library's search text and in the typed words.
TEST(PresetSearch, CyrillicNamesAreFoundInEitherCase) {
    SearchFixture f;
    const int32_t bank = f.addBank("Factory", -1);
    const int32_t trumpet = f.addPreset(bank, "04 Trumpet (\u0422\u0440\u0443\u0431\u0430)", "");
    const int32_t strings = f.addPreset(bank, "11 Strings (\u0421\u043a\u0440\u0438\u043f\u043a\u0438)", "");
    // The presets were added with empty search texts, so what the queries find comes from this
    // rebuild. The FACTORY query also needs the bank in the rebuilt text, since the preset's name
    // does not hold that word. The last case pairs words of two different presets and must find
    // neither.
    f.data.rebuildSearchTexts();
    const std::pair<const char*, std::vector<int32_t>> cases[] = {
        {"trum", {trumpet}},
        {"\u0422\u0440\u0443\u0431", {trumpet}},       // as written
        {"\u0442\u0440\u0443\u0431", {trumpet}},       // all lower case
        {"\u0422\u0420\u0423\u0411", {trumpet}},       // all upper case
        {"\u0441\u043a\u0440\u0438\u043f", {strings}}, // lower case
        {"\u0421\u041a\u0420\u0418\u041f", {strings}}, // upper case
        {"FACTORY \u0441\u043a\u0440\u0438\u043f", {strings}},
        {"\u0442\u0440\u0443\u0431 \u0441\u043a\u0440\u0438\u043f", {}},
    };
    for (const auto& [text, expected] : cases) {
        PresetQuery q;
        q.text = text;
        std::vector<int32_t> out;
        searchPresets(f.data, q, out);
        EXPECT_EQ(out, expected) << text;
    }
}

TEST(PresetSearch, RatingsShowStarsAndStep) {
    // The count is held between 0 and 5: 9 gives five stars and -2 none. An empty value shows a
    // dash, which sets a preset without a rating apart from one rated 0.
    const std::pair<const char*, const char*> stars[] = {{"3", "***"}, {"9", "*****"}, {"-2", ""},
                                                         {"0", ""},    {"", "-"},      {"abc", ""}};
    for (const auto& [value, shown] : stars) EXPECT_EQ(ratingStars(value), shown) << value;
    // Stepping past 5 clears the rating and does not wrap to 1, so a full round is 1, 2, 3, 4, 5,
    // empty. Text that does not start with a number counts as no rating and steps to 1.
    const std::pair<const char*, const char*> steps[] = {{"", "1"}, {"1", "2"}, {"4", "5"},
                                                         {"5", ""}, {"7", ""},  {"x2", "1"}};
    for (const auto& [value, next] : steps) EXPECT_EQ(nextRating(value), next) << value;
}

TEST(PresetSearch, TheHideEasingMirrorsTheShowEasing) {
    for (double t : {0.0, 0.1, 0.5, 0.9, 1.0})
        EXPECT_NEAR(managerHideEasing(t), 1.0 - managerShowEasing(1.0 - t), 1e-12) << t;
    // The ends are compared exactly, with no tolerance: a curve that stopped a little short of 1
    // would leave the drawer slightly off its final place or opacity.
    EXPECT_EQ(managerShowEasing(0), 0.0);
    EXPECT_EQ(managerShowEasing(1), 1.0);
    EXPECT_GT(managerShowEasing(0.5), 0.5); // an ease-out
}

std::string menuTextAt(MenuItemSource& items, int32_t row) {
    // The position is counted along the siblings of the first top-level row, so rows of submenus
    // are left out. A row past the end gives an empty string.
    int32_t r = 0;
    for (ItemIndex i = items.firstChild(items.rootIndex()); i.isValid(); i = items.nextSibling(i), ++r)
        if (r == row) return std::string(items.itemOf(i)->text.sv());
    return {};
}

// ---- the drawer in a built editor ----

TEST_F(PresetManagerTest, TheDrawerTakesItsShareAboveTheStrip) {
    build(264); // 200 above the strip: the floor of 360 is capped at the space
    // At a window height of 1064 the strip takes 64 and leaves 1000, of which the drawer gets 660,
    // so its top is at 340. At 264 the space is 200, less than the floor, so the drawer fills it
    // from 0. The width is 800 less 12 at either side.
    editor->placePresetManager();
    EXPECT_EQ(manager()->getRect(), (jx::Rect{12, 0, 776, 200}));
    editor->setRect({0, 0, 800, 1064});
    editor->placePresetManager();
    EXPECT_EQ(manager()->getRect(), (jx::Rect{12, 340, 776, 660}));
    EXPECT_EQ(manager()->getRect().y + manager()->getRect().height, 1000);
}

TEST_F(PresetManagerTest, TheTopRowAndTheButtonRowAreLaidOutInDesignUnits) {
    build();
    PresetManager& m = *manager();
    // The rectangle is set by hand and laid out directly, so the numbers below do not depend on
    // the share of the window that placePresetManager would give.
    m.setRect({0, 0, 1200, 600});
    m.layoutPanel();
    const jx::Rect c = m.getContentRect();
    EXPECT_EQ(m.searchField.getRect(), (jx::Rect{c.x + 10, c.y + 10, 260, 24}));
    // With gaps of 4 the row spans 76 + 84 + 4 * 61 + 5 * 4 = 424 units from the first button's
    // left edge to the last one's right edge.
    const int32_t widths[6] = {76, 84, 61, 61, 61, 61};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(m.bankButtons[i]->getRect().width, widths[i]) << i;
        if (i > 0) {
            EXPECT_EQ(m.bankButtons[i]->getRect().x, m.bankButtons[i - 1]->getRect().x + widths[i - 1] + 4)
                << i;
        }
    }
}

TEST_F(PresetManagerTest, ChipsThatDoNotFitGetEmptyRectangles) {
    home.savePresetFile("Tagged");
    // The tags are put on a preset because a tag that no preset carries has no chip on show. Here
    // an empty rectangle is meant to stand for a chip that found no room.
    presets_test::writeFile(home.root + "/.library",
                            "[Tagged.ostrelpreset]\ntags=Bass,Lead,Pad,Keys,Bright,Dark,Brass,Organ,Strings,"
                            "Winds,FX\n");
    build();
    PresetManager& m = *manager();
    // One chip per tag name, in the same order: other tests index chipButtons by tag index, which
    // is why a chip without room keeps its entry and gets an empty rectangle.
    ASSERT_EQ(m.chipButtons.size(), lib().data.tagNames.size());
    m.setRect({0, 0, 500, 400});
    m.layoutPanel();
    const jx::Rect c = m.getContentRect();
    EXPECT_EQ(m.closeButton->getRect(), (jx::Rect{c.x + c.width - 24 - 10, c.y + 10, 24, 24}));
    // The first chip would start 326 units into the content: margin 10, search field 260, then 44
    // and 12. From there this variable follows the place after the last chip laid out, gap of 4
    // included.
    int32_t hidden = 0, right = c.x + 10 + 260 + 44 + 12;
    for (QVButton* chip : m.chipButtons) {
        if (chip->getRect() == jx::Rect{0, 0, 0, 0}) {
            ++hidden;
            continue;
        }
        // The right limit keeps space for the 28 wide + button and, with its gap and margin, for
        // the 24 wide close button, so a chip that would run under them has to be hidden.
        EXPECT_LE(chip->getRect().x + chip->getRect().width, c.x + c.width - 6 - 24 - 10 - 28);
        right = chip->getRect().x + chip->getRect().width + 4;
    }
    EXPECT_GT(hidden, 0);
    // The chips that did not fit are reached through the "+N" chip before +.
    const jx::Rect more = m.moreTagsChip->getRect();
    EXPECT_EQ(more.x, right);
    EXPECT_EQ(text(m.moreTagsChip), "+" + std::to_string(hidden));
    EXPECT_EQ(m.makeTagButton->getRect().x, more.x + more.width + 4);
    EXPECT_LE(m.makeTagButton->getRect().x + 28, c.x + c.width - 6 - 24 - 10);
}

// A vocabulary as long as the reader takes: the manager makes chips and
// tag buttons for a bounded number of tags, and the "+N" chip's menu
// reaches every other one (a long list narrowed by the search text).
TEST_F(PresetManagerTest, EveryTagOfALongVocabularyIsReachedThroughTheMoreChip) {
    std::string vocabulary = "tags=";
    // The comma goes before a name and not after it, so the list t0 to t65534 has no empty entry
    // at its end. That makes 65535 names, whose indices still fit the 16 bits in which a preset
    // keeps a tag.
    for (int i = 0; i < 0xFFFF; ++i) vocabulary += (i ? ",t" : "t") + std::to_string(i);
    home.savePresetFile("Tagged");
    home.savePresetFile("Plain");
    // Tagged carries the first 300 tags and t60000; only carried tags get
    // a chip or a row of the "+N" chip's menu.
    std::string carried = "tags=";
    for (int i = 0; i < 300; ++i) carried += "t" + std::to_string(i) + ",";
    carried += "t60000";
    presets_test::writeFile(home.root + "/.library",
                            vocabulary + "\n[Tagged.ostrelpreset]\n" + carried + "\n");
    // The 300 tags t0 to t299 and t60000. The counts on the chip and in its menu are measured
    // against this number and not against the 65535 names of the vocabulary.
    const size_t shown = 301;
    build();
    open();
    PresetManager& m = *manager();
    selectScope(-1);
    frame();
    ASSERT_EQ(lib().data.tagNames.size(), size_t(0xFFFF));
    EXPECT_EQ(m.chipButtons.size(), PresetManager::kMaxTagWidgets);
    EXPECT_EQ(m.tagButtons.size(), PresetManager::kMaxTagWidgets);
    size_t placed = 0;
    // Having a button is not the same as having room. The +N label must count both the carried
    // tags whose chips found no place and those beyond the limit on buttons.
    for (QVButton* chip : m.chipButtons) placed += chip->getRect().width > 0 ? 1 : 0;
    EXPECT_EQ(text(m.moreTagsChip), "+" + std::to_string(shown - placed));
    ASSERT_GT(m.moreTagsChip->getRect().width, 0);

    clickOn(m.moreTagsChip);
    QVMenuWindow* menu = topMenu();
    ASSERT_NE(menu, nullptr);
    // The extra row is the note that tells how many tags were left out. Rows count from 0, so the
    // note sits at index kMaxTagMenuRows.
    EXPECT_EQ(m.contextItems.childCount(m.contextItems.rootIndex()),
              int32_t(PresetManager::kMaxTagMenuRows) + 1);
    const size_t left = shown - placed - PresetManager::kMaxTagMenuRows;
    EXPECT_EQ(menuTextAt(m.contextItems, int32_t(PresetManager::kMaxTagMenuRows)),
              std::to_string(left) + " more: type part of a name in the search field");
    menu->close();

    // Typed in upper case on purpose: the menu must match names whatever their case, and t60000 is
    // the one carried tag that contains this text.
    m.searchField.setText(jx::ImmutableString("T60000"));
    frame();
    clickOn(m.moreTagsChip);
    menu = topMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(m.contextItems.childCount(m.contextItems.rootIndex()), 1);
    EXPECT_EQ(menuTextAt(m.contextItems, 0), "t60000");
    // The row's centre is asked for next, and it depends on the menu having been laid out.
    layout();
    clickAt(rowCentre(menu, 0));
    const int32_t t60000 = lib().data.tagIndex("t60000", false);
    EXPECT_EQ(m.checkedTags(), (std::vector<int32_t>{t60000}));
    // The search text has done its work of narrowing the menu and is removed, so that the rows
    // listed below follow from the checked tag alone: Tagged is found, Plain is not.
    m.searchField.setText(jx::ImmutableString());
    selectScope(-1);
    m.rebuildList(false);
    ASSERT_EQ(m.rows.size(), 1u);
    EXPECT_EQ(m.rows[0].preset, userPreset("Tagged"));
    // The tag that is on has no chip in sight, so the label is what tells the user that the list
    // is being filtered.
    EXPECT_NE(text(m.moreTagsChip).find("(1 on)"), std::string::npos) << text(m.moreTagsChip);
}

// A chip stands for a tag some preset of the list's scope carries: the
// suggested tags no preset carries have none, nor has a tag of another
// bank; a tag given to a preset brings its chip, and a chip that is on
// stays until it is turned off.
TEST_F(PresetManagerTest, OnlyTagsThatPresetsCarryHaveChips) {
    for (const char* n : {"A", "B"}) home.savePresetFile(n);
    presets_test::writeFile(home.root + "/.library", "[A.ostrelpreset]\ntags=Lead\n");
    build();
    open();
    PresetManager& m = *manager();
    m.layoutPanel();
    const auto shownChips = [&] {
        // Reads the chips as the user sees them, in the order of chipButtons. Both tests are
        // needed: a chip may be hidden, or it may be visible with an empty rectangle for want of
        // room.
        std::vector<std::string> out;
        for (QVButton* chip : m.chipButtons)
            if (chip->getVisibility() == QVWidget::kVisible && chip->getRect().width > 0)
                out.emplace_back(chip->getText().sv());
        return out;
    };
    // A guard for the rest of the test: with no tags in the vocabulary beyond the carried one, the
    // expectations about missing chips would hold without proving anything.
    ASSERT_GT(m.chipButtons.size(), 2u) << "the suggested tags are in the vocabulary";
    selectScope(lib().data.bankIndexById("Factory"));
    EXPECT_EQ(shownChips(), std::vector<std::string>{}) << "no factory program carries a tag";
    selectScope(-1);
    // The scope -1 stands for all presets and -2, further down, for the favourites; other values
    // here are bank indices.
    EXPECT_EQ(shownChips(), std::vector<std::string>{"Lead"}) << "all presets";
    selectScope(-2);
    EXPECT_EQ(shownChips(), std::vector<std::string>{}) << "no favourite carries a tag";
    const int32_t bass = lib().data.tagIndex("Bass", false);
    ASSERT_GE(bass, 0);
    selectScope(lib().data.bankIndexById("User"));
    EXPECT_EQ(shownChips(), std::vector<std::string>{"Lead"});
    selectRows({userPreset("B")});
    m.toggleTagOnSelection(bass);
    EXPECT_EQ(shownChips(), (std::vector<std::string>{"Bass", "Lead"}));
    clickOn(m.chipButtons[size_t(bass)]);
    EXPECT_EQ(m.rows.size(), 1u) << "the chip finds the preset";
    // The chip's press changed the list, so B is selected anew before its tag is taken away.
    selectRows({userPreset("B")});
    m.toggleTagOnSelection(bass);
    EXPECT_EQ(status(), "untagged 1 with Bass");
    // B no longer has the tag, yet the filter is still on. If the chip went now, nothing on the
    // row would be left to press to turn that filter off.
    EXPECT_EQ(shownChips(), (std::vector<std::string>{"Bass", "Lead"})) << "on: it stays";
    clickOn(m.chipButtons[size_t(bass)]);
    EXPECT_EQ(shownChips(), std::vector<std::string>{"Lead"});
    // The + button follows 4 units after Lead, the last chip on show, as if the chips that are
    // away did not exist.
    EXPECT_EQ(m.makeTagButton->getRect().x,
              m.chipButtons[size_t(lib().data.tagIndex("Lead", false))]->getRect().x +
                  m.chipButtons[size_t(lib().data.tagIndex("Lead", false))]->getRect().width + 4)
        << "no room is kept for the chips that are away";
}

TEST_F(PresetManagerTest, EscClearsTheSearchThenCloses) {
    build();
    int closed = 0;
    manager()->onClosed = [&] { ++closed; };
    open();
    ASSERT_EQ(manager()->getVisibility(), 0);
    manager()->searchField.setText(jx::ImmutableString("zzz"));
    manager()->rebuildList(false);
    EXPECT_EQ(status(), "0 presets");
    // The key goes to the focused widget, so the field gets the focus first and the first Esc is
    // seen with text to clear.
    QVWidget::setFocusedWidget(&manager()->searchField, 2);
    tap(key::kEsc);
    EXPECT_EQ(manager()->searchField.getText().length(), 0);
    // Clearing must also list the presets again. An emptied field over a list still narrowed to
    // nothing would leave the old count here.
    EXPECT_NE(status(), "0 presets");
    EXPECT_EQ(closed, 0);
    {
        InstantAnimationScope instant;
        tap(key::kEsc);
        tap(key::kEsc); // a second close while hiding does nothing
    }
    // The callback counts the close once although Esc was pressed twice, so code hung on onClosed
    // need not guard against repeats.
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(manager()->getVisibility(), 0); // hidden by the next frame
    frame();
    EXPECT_EQ(manager()->getVisibility(), QVWidget::kInvisible) << "it keeps its place";
    EXPECT_EQ(manager()->opacity, 1.0f);
}

TEST_F(PresetManagerTest, TheShowAndHideAnimationsRunAQuarterSecond) {
    build();
    PresetManager& m = *manager();
    double animationClock = 0;
    AnimationManager animations(&animationClock);
    // Set before the drawer is toggled, so that the show animations land in this manager, whose
    // clock the test moves by hand, apart from the clock that runUntil drives.
    setCurrentAnimationManager(&animations);
    editor->togglePresetManager();
    for (jx::TypeId type :
         {WidgetAnimationOpacity::staticTypeId(), WidgetAnimationRenderTransform::staticTypeId()}) {
        const WidgetAnimationObject* a = WidgetAnimations::findAnimation(&m, type);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->curve(), &managerShowEasing);
        EXPECT_DOUBLE_EQ(a->duration(), 0.24);
    }
    const auto* move = static_cast<const WidgetAnimationRenderTransform*>(
        WidgetAnimations::findAnimation(&m, WidgetAnimationRenderTransform::staticTypeId()));
    // The drawer starts slightly smaller and 28 units below its place, almost fully transparent,
    // and rises into it.
    EXPECT_FLOAT_EQ(move->from.scale, 0.985f);
    EXPECT_FLOAT_EQ(move->from.translateY, 28.0f);
    EXPECT_FLOAT_EQ(move->to.scale, 1.0f);
    const auto* fade = static_cast<const WidgetAnimationOpacity*>(
        WidgetAnimations::findAnimation(&m, WidgetAnimationOpacity::staticTypeId()));
    EXPECT_FLOAT_EQ(fade->from, 0.001f);
    runUntil(10);
    editor->togglePresetManager(); // closes
    EXPECT_TRUE(m.isClosing());
    const WidgetAnimationObject* hide =
        WidgetAnimations::findAnimation(&m, WidgetAnimationOpacity::staticTypeId());
    ASSERT_NE(hide, nullptr);
    EXPECT_EQ(hide->curve(), &managerHideEasing);
    // The hide began at 10 and lasts 0.24 s, so at 10.2 the drawer must still be there and at 10.3
    // the next frame puts it away.
    runUntil(10.2);
    frame();
    EXPECT_EQ(m.getVisibility(), 0); // still hiding
    runUntil(10.3);
    frame();
    EXPECT_EQ(m.getVisibility(), QVWidget::kInvisible);
    EXPECT_EQ(m.opacity, 1.0f);
    // Opacity and transform are back at rest once the drawer is hidden; otherwise the next opening
    // would start from the end values of the hide.
    const RenderTransform* t = m.getRenderTransform();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->scale, 1.0f);
    EXPECT_EQ(t->originY, 0.5f);
    // The frame clock may lag the framework clock: hide animations that have
    // not run out yet when the hide is over change nothing afterwards.
    animationClock = 1;
    animations.update();
    EXPECT_EQ(m.opacity, 1.0f);
    ASSERT_NE(m.getRenderTransform(), nullptr);
    EXPECT_EQ(m.getRenderTransform()->scale, 1.0f);
    EXPECT_EQ(m.getRenderTransform()->translateY, 0.0f);
    // The manager and its clock are locals of this test. The animations are ended and the current
    // manager is cleared, or the process would keep a pointer to a dead object.
    animations.abortAll();
    setCurrentAnimationManager(nullptr);
}

TEST_F(PresetManagerTest, TheSummaryCountsTheScope) {
    // Twelve names from 0 to 11 make the search for "preset 1" tell: the two words match
    // separately, so 1, 10 and 11 are found, and factory names that merely contain a 1 are not.
    for (int i = 0; i < 12; ++i) home.savePresetFile("User Preset " + std::to_string(i));
    home.savePresetFile("B/Only");
    build();
    open();
    PresetManager& m = *manager();
    const int32_t user = lib().data.bankIndexById("User"), b = lib().data.bankIndexById("B");
    ASSERT_GE(user, 0);
    ASSERT_GE(b, 0);
    selectScope(user);
    EXPECT_EQ(status(), "User: 12 presets");
    selectScope(b);
    EXPECT_EQ(status(), "B: 1 preset");
    // Spaces alone keep the bank view.
    m.searchField.setText(jx::ImmutableString("   "));
    m.rebuildList(false);
    EXPECT_EQ(status(), "B: 1 preset");
    m.searchField.setText(jx::ImmutableString("preset 1"));
    m.rebuildList(false);
    // A search stays within the chosen bank, and while it is on the summary drops the bank's name
    // and gives the bare count.
    EXPECT_EQ(status(), "0 presets"); // the scope is B
    selectScope(-1);
    EXPECT_EQ(status(), "3 presets"); // 1, 10 and 11
    m.searchField.setText(jx::ImmutableString());
    m.rebuildList(false);
    EXPECT_EQ(m.rows.size(), lib().data.presets.size());
    const int32_t factory = lib().data.bankIndexById("Factory");
    ASSERT_GE(factory, 0);
    selectScope(factory);
    EXPECT_EQ(status(), "Factory: 16 presets, read-only");
}

TEST_F(PresetManagerTest, MakingATagReadsTheSearchText) {
    build();
    open();
    PresetManager& m = *manager();
    m.makeTag();
    EXPECT_EQ(status(), "type the new tag's name in the search field, then press +");
    // Spaces and the comma are stripped from the name. A comma inside one could not be kept, since
    // the metadata file separates the tags of a preset by commas.
    m.searchField.setText(jx::ImmutableString(" Bass ,"));
    clickOn(m.makeTagButton);
    EXPECT_EQ(status(), "tag Bass made: select presets and press it on the right");
    ASSERT_EQ(m.chipButtons.size(), lib().data.tagNames.size());
    // Another case of a name that exists finds the old tag: the status shows the old spelling, the
    // field is emptied as after a success, and the count below proves that no second entry was
    // made.
    m.searchField.setText(jx::ImmutableString("BASS"));
    m.makeTag();
    EXPECT_EQ(status(), "tag Bass made: select presets and press it on the right");
    EXPECT_EQ(m.searchField.getText().length(), 0);
    EXPECT_EQ(std::count(lib().data.tagNames.begin(), lib().data.tagNames.end(), "Bass"), 1);
}

TEST_F(PresetManagerTest, FavouritesAndTagsFollowTheFirstSelectedPreset) {
    for (const char* n : {"A", "B", "C"}) home.savePresetFile(n);
    build();
    open();
    PresetManager& m = *manager();
    selectScope(lib().data.bankIndexById("User"));
    m.markFavourites();
    EXPECT_EQ(status(), "select presets to mark");
    const int32_t a = userPreset("A"), b = userPreset("B"), c = userPreset("C");
    // A is set as favourite directly in the data while B and C are not. The first selected preset
    // decides for the whole selection, so the press clears all three, B and C included, instead of
    // flipping them one by one.
    lib().data.presets[size_t(a)].meta.fields["favorite"] = "1";
    selectRows({a, b, c});
    m.markFavourites();
    EXPECT_EQ(status(), "3 no longer favourite");
    EXPECT_FALSE(lib().isFavourite(a));
    // The button in place 4 runs the same action. A is no longer a favourite now, so this press
    // marks all three.
    clickOn(m.presetButtons[4]);
    EXPECT_EQ(status(), "3 marked favourite");
    EXPECT_TRUE(lib().isFavourite(c));
    EXPECT_NE(presets_test::readFile(home.root + "/.library").find("favorite"), std::string::npos);
    selectScope(-2);
    EXPECT_EQ(m.rows.size(), 3u);
    // Tagging two.
    selectScope(lib().data.bankIndexById("User"));
    const int32_t pad = lib().data.tagIndex("Pad", true);
    // The tag may be new to the vocabulary, so the chips are made again and laid out before it is
    // used.
    m.rebuildChips();
    m.layoutPanel();
    selectRows({a, b});
    m.toggleTagOnSelection(pad);
    EXPECT_EQ(status(), "tagged 2 with Pad");
    EXPECT_NE(presets_test::readFile(home.root + "/.library").find("Pad"), std::string::npos);
    m.toggleTagOnSelection(pad);
    EXPECT_EQ(status(), "untagged 2 with Pad");
    selectRows({});
    // A marker text: with nothing selected the toggle must return without touching the status, so
    // the x has to survive.
    m.setStatus("x");
    m.toggleTagOnSelection(pad);
    EXPECT_EQ(status(), "x");
}

TEST_F(PresetManagerTest, TheDetailsDescribeTheFirstSelectedPreset) {
    for (const char* n : {"A", "B", "C"}) home.savePresetFile(n);
    build();
    open();
    PresetManager& m = *manager();
    selectScope(lib().data.bankIndexById("User"));
    const int32_t a = userPreset("A"), b = userPreset("B"), c = userPreset("C");
    selectRows({a});
    EXPECT_EQ(text(&m.nameField), "A");
    EXPECT_FALSE(m.nameField.getReadOnly());
    EXPECT_EQ(text(&m.captionLabel), "User");
    selectRows({a, b, c});
    // The number counts the selected presets beyond the one described: three selected give +2.
    EXPECT_EQ(text(&m.captionLabel), "User   (+2 more)");
    selectRows({});
    // With nothing selected the caption falls back to the name of the scope, the name can no
    // longer be edited and the field editors are disabled, since there is no preset to write to.
    EXPECT_EQ(text(&m.captionLabel), "User");
    EXPECT_TRUE(m.nameField.getReadOnly());
    for (QVWidget* w : m.fieldWidgets) EXPECT_TRUE(w->widgetState & QVWidget::kStateDisabled);
    selectScope(-1);
    EXPECT_EQ(text(&m.captionLabel), "All Presets");
    selectScope(-2);
    EXPECT_EQ(text(&m.captionLabel), "Favourites");
}

TEST_F(PresetManagerTest, TheRatingStepsOnTheSelection) {
    for (const char* n : {"A", "B"}) home.savePresetFile(n);
    build();
    open();
    PresetManager& m = *manager();
    selectScope(lib().data.bankIndexById("User"));
    const int32_t a = userPreset("A"), b = userPreset("B");
    // The field definitions are searched by kind and not by key or position, so the test holds if
    // the definitions are reordered or renamed.
    int32_t rating = -1;
    for (size_t i = 0; i < lib().data.fieldDefs.size(); ++i)
        if (lib().data.fieldDefs[i].kind == qva::FieldKind::Rating) rating = int32_t(i);
    ASSERT_GE(rating, 0);
    const std::string key = lib().data.fieldDefs[size_t(rating)].key;
    const std::string label = lib().data.fieldDefs[size_t(rating)].label;
    selectRows({a, b});
    // Six presses go from no rating through 1 to 5 and back to none. B, the second selected, is
    // the one checked, which shows that the value reaches the presets after the first.
    const char* expected[] = {"1", "2", "3", "4", "5", ""};
    for (const char* e : expected) {
        m.applyFieldToSelection(rating);
        const auto& f = lib().data.presets[size_t(b)].meta.fields;
        // An absent key and an empty value both read as no rating here, so the test leaves open
        // which of the two the clearing step produces.
        EXPECT_EQ(f.count(key) ? f.at(key) : std::string(), e);
    }
    EXPECT_EQ(status(), label + " set on 2");
}

// The first press arms ("SURE?", the status saying what the next press
// does); a press while armed acts, however late it comes before the upkeep
// saw the time run out; once it has, the button reads DELETE again, the
// status says nothing was deleted, and a press only arms again.
TEST_F(PresetManagerTest, DeleteAsksForASecondPressWhileItReadsSure) {
    home.savePresetFile("A");
    build();
    open();
    PresetManager& m = *manager();
    selectScope(lib().data.bankIndexById("User"));
    const int32_t a = userPreset("A");
    // The row is looked up by preset index, because a row's position depends on how the list is
    // sorted and filtered.
    for (size_t r = 0; r < m.rows.size(); ++r)
        if (m.rows[r].preset == a)
            m.presetList.selectItem(m.presetSource.childAt(int32_t(r), m.presetList.rootItem()),
                                    SelectReason::Unknown);
    // Fixes the clock so that the times can be followed: the first press arms at 100 and its 5 s
    // run out at 105, which makes 104.9 the last check before the lapse.
    runUntil(100);
    QVButton* bankDelete = m.bankButtons[3];
    QVButton* presetDelete = m.presetButtons[3];
    int runs = 0;
    m.confirmThenRun(presetDelete, [&] { ++runs; });
    EXPECT_EQ(text(presetDelete), "SURE?");
    EXPECT_EQ(status(), "press DELETE again within 5 s to move 1 preset to the trash");
    EXPECT_EQ(runs, 0);
    runUntil(104.9);
    m.updateFrame();
    EXPECT_EQ(text(presetDelete), "SURE?");
    runUntil(106); // late, but the upkeep has not seen it: the press acts
    m.confirmThenRun(presetDelete, [&] { ++runs; });
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(text(presetDelete), "DELETE");

    // Armed anew at 106, so at 111 exactly 5 s have passed, and updateFrame already counts that as
    // run out.
    m.confirmThenRun(presetDelete, [&] { ++runs; });
    runUntil(111);
    m.updateFrame();
    EXPECT_EQ(text(presetDelete), "DELETE") << "the lapsed arm still reads SURE?";
    EXPECT_EQ(status(), "nothing deleted: DELETE was not pressed again within 5 s");
    m.confirmThenRun(presetDelete, [&] { ++runs; });
    EXPECT_EQ(runs, 1) << "a press after the lapse only arms";
    EXPECT_EQ(text(presetDelete), "SURE?");
    // Pressing the other DELETE button moves the arm: the first goes back to its normal text, the
    // second asks, and neither action runs.
    m.confirmThenRun(bankDelete, [&] { ++runs; });
    EXPECT_EQ(text(presetDelete), "DELETE");
    EXPECT_EQ(text(bankDelete), "SURE?");
    EXPECT_EQ(status(), "press DELETE again within 5 s to move User and everything in it to the trash");
    EXPECT_EQ(runs, 1);
}

TEST_F(PresetManagerTest, PreviewLoadsOnAClickOnlyWhenOn) {
    for (const char* n : {"A", "B"}) home.savePresetFile(n);
    build();
    open();
    PresetManager& m = *manager();
    std::vector<int32_t> loads;
    // Replaces the real loading by a record, so the test can tell how often and for which preset
    // the drawer asked.
    m.onLoadPreset = [&](int32_t p) { loads.push_back(p); };
    selectScope(lib().data.bankIndexById("User"));
    const int32_t a = userPreset("A");
    ItemIndex rowA;
    for (size_t r = 0; r < m.rows.size(); ++r)
        if (m.rows[r].preset == a) rowA = m.presetSource.childAt(int32_t(r), m.presetList.rootItem());
    // The reason given for a selection decides: a click previews the preset, while a selection
    // made by code, or kept through a rebuild of the list, must not load it again.
    m.presetList.selectItem(rowA, SelectReason::Click);
    EXPECT_EQ(loads, (std::vector<int32_t>{a}));
    m.presetList.selectItem(rowA, SelectReason::Unknown);
    m.rebuildList(true);
    EXPECT_EQ(loads.size(), 1u);
    clickOn(m.previewButton);
    EXPECT_EQ(status(), "preview off: Enter or a double click loads");
    m.presetList.selectItemWithAction(rowA, SelectActionNone, SelectReason::Unknown);
    clickOn(m.previewButton);
    EXPECT_EQ(status(), "preview on: a selected preset loads");
}

TEST_F(PresetManagerTest, ADamagedPresetFileIsReportedAndLoadsNothing) {
    home.savePresetFile("Good");
    presets_test::writeFile(home.root + "/Broken.ostrelpreset", "not a state");
    build();
    const int32_t good = userPreset("Good"), broken = userPreset("Broken");
    ASSERT_GE(broken, 0);
    // A good preset is loaded first so that there is something to lose: the failed load must leave
    // it as the loaded one and not merely report an error.
    editor->loadLibraryPreset(good);
    const int32_t before = qva::loadedLibraryPreset(editor->presetBank, lib());
    EXPECT_EQ(before, good);
    editor->loadLibraryPreset(broken);
    EXPECT_EQ(qva::loadedLibraryPreset(editor->presetBank, lib()), good);
    EXPECT_EQ(status(), "not loaded: Broken is no state of this instrument");
}

// A preset larger than a state can be would be saved as a state the next
// start refuses: it is refused when picked, and the status says why.
TEST_F(PresetManagerTest, APresetLargerThanAStateIsRefusedWhenPicked) {
    home.savePresetFile("Good");
    std::string blob;
    // Nine 32-bit words are written low byte first, 36 bytes in all. The last one is 70 MiB, the
    // length of the filling added below, so the size is the one thing the refusal is about.
    for (uint32_t v : {0x51564153u, 1u, 1u, 0u, 0u, 0u, 0u, 0u, 70u << 20})
        for (int i = 0; i < 4; ++i) blob.push_back(char(uint8_t(v >> (8 * i))));
    // The file comes to 36 + 73400320 = 73400356 bytes, over the limit of 64 MiB, which is
    // 67108864. The status must quote the size of the whole file.
    blob.resize(blob.size() + (70u << 20), 'x');
    presets_test::writeFile(home.root + "/Big.ostrelpreset", blob);
    build();
    const int32_t good = userPreset("Good"), big = userPreset("Big");
    ASSERT_GE(big, 0);
    editor->loadLibraryPreset(good);
    editor->loadLibraryPreset(big);
    EXPECT_EQ(qva::loadedLibraryPreset(editor->presetBank, lib()), good);
    EXPECT_EQ(status(), "not loaded: Big is too large (" + std::to_string(blob.size()) +
                            " bytes; a state holds at most 64 MiB)");
}

TEST_F(PresetManagerTest, OpeningRevealsTheLoadedPresetInANestedBank) {
    const std::string path = home.savePresetFile("Pads/Soft/Deep");
    build();
    // The preset is chosen before the drawer opens, because the opening is what looks for the
    // loaded preset and moves to its bank.
    ASSERT_TRUE(editor->presetBank.selectPresetPath(path));
    PresetManager& m = *manager();
    // Both filters would hide the preset: its name does not contain zzz and it is no favourite.
    // Opening has to reset them, or there would be no row to select.
    m.searchField.setText(jx::ImmutableString("zzz"));
    m.favouritesOnlyButton->setValue(1);
    int loads = 0;
    m.onLoadPreset = [&](int32_t) { ++loads; };
    open();
    const int32_t p = userPreset("Pads/Soft/Deep");
    EXPECT_EQ(m.currentBank, lib().data.presets[size_t(p)].bank);
    EXPECT_EQ(m.searchField.getText().length(), 0);
    EXPECT_EQ(m.favouritesOnlyButton->getValue(), 0);
    std::vector<int32_t> sel;
    m.selectedPresets(sel);
    EXPECT_EQ(sel, (std::vector<int32_t>{p}));
    // The reveal selects the row without loading: the preset is playing already, and a second load
    // could throw away changes made to it since.
    EXPECT_EQ(loads, 0);
    EXPECT_TRUE(m.bankTree.isExpandedOrDefault(m.bankSource.indexOfScope(lib().data.bankIndexById("Pads"))));
}

TEST_F(PresetManagerTest, ASlottedBankShowsEverySlotThenTheOverflow) {
    for (const char* n : {"S/001 One", "S/002 Two", "S/005 Five", "S/128 Last"}) home.savePresetFile(n);
    home.savePresetFile("S/Loose");
    build();
    // Bank S alone gets a layout of slots; for other banks the function returns null and their
    // lists stay plain. It must be set before the rescan, which is what applies it.
    lib().layoutFor = [](const qva::BankRec& b) {
        return b.id == "S" ? &presets_test::testLayout() : nullptr;
    };
    lib().rescan(); // the layout takes effect
    open();
    PresetManager& m = *manager();
    const int32_t s = lib().data.bankIndexById("S");
    ASSERT_GE(s, 0);
    selectScope(s);
    // The 128 slots and one more row for Loose, which has no slot number. Loose still counts among
    // the 5 in the status.
    ASSERT_EQ(m.rows.size(), 129u);
    EXPECT_EQ(status(), "S: 5 of 128 slots");
    // Row 2 is slot 3, for which no file exists: an empty slot keeps its row and has a negative
    // preset index. The overflow row has a preset, but the all-ones value in place of a slot.
    EXPECT_LT(m.rows[2].preset, 0);
    EXPECT_EQ(m.rows[128].slot, 0xFFFFFFFFu);
    // Down from the search field skips the empty slots; Up finds the last.
    QVWidget::setFocusedWidget(&m.searchField, 2);
    tap(key::kDown);
    EXPECT_EQ(m.presetList.currentItem().row, 0);
    tap(key::kDown);
    EXPECT_EQ(m.presetList.currentItem().row, 1);
    tap(key::kDown);
    // Slots 3 and 4 are empty, so Down goes from row 1 straight to row 4, the slot of Five.
    EXPECT_EQ(m.presetList.currentItem().row, 4);
    m.presetList.selection.clearSelection(true);
    m.presetList.selectItem(m.presetSource.childAt(128, m.presetList.rootItem()), SelectReason::Unknown);
    tap(key::kDown); // the last preset row: nothing changes
    EXPECT_EQ(m.presetList.currentItem().row, 128);
}

TEST_F(PresetManagerTest, RenamesAreCommittedByTheNextFrame) {
    home.savePresetFile("Old");
    home.savePresetFile("Taken");
    home.savePresetFile("Pads/Soft/Deep");
    build();
    open();
    PresetManager& m = *manager();
    const int32_t old = userPreset("Old");
    // The callback just notes the rename, and the frame carries it out. Renaming rescans the
    // library, which must not happen under the inline editor whose event is still running.
    m.presetSource.onRenamePreset(old, "Taken");
    frame();
    EXPECT_EQ(status(), "not renamed: a preset of that name is there already");
    m.presetSource.onRenamePreset(userPreset("Old"), "New");
    EXPECT_EQ(userPreset("New"), -1); // not during the editor's own event
    frame();
    EXPECT_EQ(status(), "renamed");
    EXPECT_GE(userPreset("New"), 0);
    int32_t factory = -1;
    // Factory programs are told by a program number of 0 or more; the loop stops at the first one.
    for (size_t i = 0; i < lib().data.presets.size() && factory < 0; ++i)
        if (lib().data.presets[i].program >= 0) factory = int32_t(i);
    ASSERT_GE(factory, 0);
    selectScope(lib().data.presets[size_t(factory)].bank);
    selectRows({factory});
    EXPECT_TRUE(m.nameField.getReadOnly());
    // The field is read-only for the user, but code can still set its text, so this reaches the
    // refusal inside renameFromNameField and not just the locked field.
    m.nameField.setText(jx::ImmutableString("Mine"));
    m.renameFromNameField();
    EXPECT_EQ(status(), "not renamed: a factory program cannot be renamed");
    // A failed preset rename holds the bank rename back one frame.
    m.pendingPresetRename = {
        true, userPreset("New") >= 0 ? lib().data.presets[size_t(userPreset("New"))].path : "", "Taken"};
    m.bankSource.onRenameBank(lib().data.bankIndexById("Pads/Soft"), "Warm!");
    frame();
    EXPECT_EQ(status(), "not renamed: a preset of that name is there already");
    EXPECT_GE(lib().data.bankIndexById("Pads/Soft"), 0);
    frame();
    EXPECT_EQ(status(), "bank renamed");
    // Tests just that the key starts with Pads/. The rename must keep the bank under its parent,
    // and the drawer must follow it to the new key.
    EXPECT_EQ(m.currentBankKey.rfind("Pads/", 0), 0u);
    // The index is resolved from the key again: after a rescan the banks may be numbered
    // differently, and an old index could point to another bank.
    EXPECT_EQ(m.currentBank, lib().data.bankIndexById(m.currentBankKey));
    EXPECT_LT(lib().data.bankIndexById("Pads/Soft"), 0);
}

TEST_F(PresetManagerTest, TheLoadedMarkerFollowsTheStrip) {
    home.savePresetFile("A");
    home.savePresetFile("B");
    build();
    ASSERT_TRUE(editor->presetBank.selectPresetPath(home.root + "/A.ostrelpreset"));
    open();
    EXPECT_EQ(manager()->getVisibility(), 0); // instant: shown at once
    PresetManager& m = *manager();
    EXPECT_EQ(m.presetSource.loadedPreset, userPreset("A"));
    ASSERT_TRUE(editor->presetBank.selectPresetPath(home.root + "/B.ostrelpreset"));
    // The choice was made outside the drawer, so nothing tells it directly; the marker is brought
    // up to date by the frame.
    frame();
    EXPECT_EQ(m.presetSource.loadedPreset, userPreset("B"));
}

TEST_F(PresetManagerTest, AClosePutsAnOpenRenameAway) {
    home.savePresetFile("Pads/Deep");
    build();
    open();
    PresetManager& m = *manager();
    layout();
    const int32_t pads = lib().data.bankIndexById("Pads");
    selectScope(pads);
    layout();
    // Where the tree cannot open an inline editor there is nothing to put away, so the test is
    // skipped instead of failing.
    if (!m.bankTree.startInlineEdit(m.bankSource.indexOfScope(pads), 0)) GTEST_SKIP() << "no editor";
    ASSERT_NE(m.bankTree.inlineEditor(), nullptr);
    {
        InstantAnimationScope instant;
        m.closeManager();
    }
    EXPECT_EQ(m.bankTree.inlineEditor(), nullptr);
    // Closing drops the edit and does not commit it: with no rename left pending, a later frame
    // cannot change the bank's name behind a closed drawer.
    EXPECT_FALSE(m.pendingBankRename.present);
    EXPECT_GE(lib().data.bankIndexById("Pads"), 0);
}

// The drawer's opening scans the library again only where the disk
// changed since: a library as the disk holds it is not scanned, a preset
// another program wrote while the drawer was closed is listed.
TEST_F(PresetManagerTest, OpeningTheDrawerScansOnlyALibraryTheDiskChanged) {
    home.savePresetFile("A");
    build();
    const auto close = [&] {
        {
            InstantAnimationScope instant;
            manager()->closeManager();
        }
        // The close alone leaves the drawer visible until a frame has run, so the next open would
        // otherwise meet a drawer still on its way out.
        frame();
    };
    open();
    close();
    // Taken after a first open and close, so that whatever scan the first opening needed is not
    // counted.
    const uint64_t scans = lib().scanCount;
    open();
    EXPECT_EQ(lib().scanCount, scans) << "nothing changed";
    close();
    home.savePresetFile("B");
    open();
    // More than before is enough: the test does not fix how many scans one change on disk may
    // cost.
    EXPECT_GT(lib().scanCount, scans);
    const int32_t b = userPreset("B");
    ASSERT_GE(b, 0);
    selectScope(lib().userBankIndex());
    EXPECT_TRUE(std::any_of(manager()->rows.begin(), manager()->rows.end(),
                            [&](const auto& row) { return row.preset == b; }));
}

} // namespace
} // namespace qv::test
