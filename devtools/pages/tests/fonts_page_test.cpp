// The Fonts page: one row per font of every face with its texts, the
// numeric and textual sorts, and "Refresh" picking up a font made since.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/font_face.h"
#include "base/font_registry.h"
#include "devtools/pages/fonts_page.h"
#include "ui/lists/lists_library.h"
#include "ui/text/label.h"
#include "ui/text/tests/label_test_support.h"
#include "ui/widgets/tests/widget_test_fixture.h"

namespace qv::test {
namespace {

// The row is a position in the current order, so after a sort the same number names another font.
std::string cell(FontRowSource& s, int32_t row, int32_t column) {
    return std::string(s.getItemString(s.childAt(row, s.rootIndex()), column).sv());
}

// Codes start at 1; 0 means not set. Values past the last name, such as 12 and 31, give an empty
// string and not null, so the result can be used as text without a check.
TEST(FontNamesTest, WeightAndStyleCodes) {
    EXPECT_STREQ(fontWeightName(0), "");
    EXPECT_STREQ(fontWeightName(1), "thin");
    EXPECT_STREQ(fontWeightName(5), "normal");
    EXPECT_STREQ(fontWeightName(8), "bold");
    EXPECT_STREQ(fontWeightName(11), "extra-black");
    EXPECT_STREQ(fontWeightName(12), "");
    EXPECT_STREQ(fontWeightName(31), "");
    EXPECT_STREQ(fontStyleName(0), "");
    EXPECT_STREQ(fontStyleName(1), "normal");
    EXPECT_STREQ(fontStyleName(2), "oblique");
    EXPECT_STREQ(fontStyleName(3), "italic");
}

TEST(FontRowSourceTest, CellsAndSorts) {
    FontRowSource s;
    // The fields follow the column order: name, size, weight, style, reference count, fragments.
    // The counts 10, 2 and 7 are chosen because sorting them as text would put "10" first.
    s.appendRow(
        {jx::ImmutableString("b"), 12.5f, jx::ImmutableString(""), jx::ImmutableString("italic"), 10, 3});
    s.appendRow(
        {jx::ImmutableString("a"), 11.0f, jx::ImmutableString("bold"), jx::ImmutableString(""), 2, 40});
    s.appendRow(
        {jx::ImmutableString("c"), 9.0f, jx::ImmutableString("light"), jx::ImmutableString(""), 7, 1});
    // Sizes drop needless decimals: 12.5 keeps its half, 11.0 becomes "11".
    EXPECT_EQ(cell(s, 0, 1), "12.5");
    EXPECT_EQ(cell(s, 1, 1), "11");
    EXPECT_EQ(cell(s, 0, 2), "") << "no weight code";
    EXPECT_EQ(cell(s, 1, 2), "bold");
    EXPECT_EQ(cell(s, 0, 4), "10");
    EXPECT_EQ(cell(s, 1, 5), "40");
    // Column 6 is one past the last and yields no value.
    EXPECT_TRUE(s.getItemValue(s.childAt(0, s.rootIndex()), 6).isNone());
    // The first argument is the direction, the second the column: 1 sorts ascending, while the 2
    // used further down sorts descending and brings 40 to the top.
    s.sortByColumn(1, 4);
    EXPECT_EQ(cell(s, 0, 4), "2") << "numeric: 2 before 10";
    EXPECT_EQ(cell(s, 1, 4), "7");
    EXPECT_EQ(cell(s, 2, 4), "10");
    s.sortByColumn(1, 0);
    EXPECT_EQ(cell(s, 0, 0), "a");
    EXPECT_EQ(cell(s, 2, 0), "c");
    s.sortByColumn(2, 5);
    EXPECT_EQ(cell(s, 0, 5), "40");
    // One object serves all six columns, so describeColumn must write the flags each time;
    // otherwise the expand flag of column 0 would carry over to column 1.
    ColumnInfo info;
    const char* titles[] = {"Name", "Size", "Bold", "Italic", "RefCount", "Fragments"};
    for (int32_t c = 0; c < 6; ++c) {
        s.describeColumn(c, info);
        EXPECT_EQ(info.name.sv(), titles[c]);
        EXPECT_EQ(info.flags, c == 0 ? uint32_t(kColumnExpand) : 0u);
    }
    EXPECT_EQ(s.getItemId(s.childAt(0, s.rootIndex())), QVID()) << "font rows carry id 0";
    // The list is flat: even the last row has the root as its parent.
    EXPECT_EQ(s.parentOf(s.childAt(2, s.rootIndex())), s.rootIndex());
    s.clearItems();
    EXPECT_EQ(s.rowCount(), 0);
}

// The table answers as the tuple template over the array-list template.
TEST(FontRowSourceTest, AnswersAsTheTupleTable) {
    FontRowSource s;
    EXPECT_STREQ(s.getClassName(), "ItemSourceArrayListTupleT<TupleT>");
    // The depth counts the ancestors, so the chain has one more name than that, four in all.
    // Asserting it first keeps the call below within the array.
    ASSERT_EQ(s.getTypeDepth(), 3);
    const char* chain[4] = {};
    s.getTypeNameChain(chain);
    // The chain runs from the root type down to the class itself.
    const char* expected[] = {"TypedObject", "ItemSource",
                              "QVOBJECT_TEMPLATE(ItemSourceArrayListBaseT<ItemT>)",
                              "ItemSourceArrayListTupleT<TupleT>"};
    for (int i = 0; i < 4; ++i) EXPECT_STREQ(chain[i], expected[i]) << i;
    EXPECT_TRUE(s.isOfTypeId(ItemSourceArrayListBaseT<SourceItemTupleT<FontRow>>::staticTypeId()));
}

class FontsPageTest : public StandardWidgetsTest {
protected:
    // The classes are registered before a page is built, so that the text and list widgets it uses
    // can be made by the factories.
    FontsPageTest() {
        registerTextWidgetClasses(processWidgetFactories());
        registerListWidgets(processWidgetFactories());
    }
    LabelFonts fonts;
};

TEST_F(FontsPageTest, RefreshShowsOneMoreRowForANewSize) {
    if (!fonts.open()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    jx::FontDescription d = fonts.registry.defaultFont();
    d.setSize(13);
    Font* f13 = fonts.registry.getFont(d, 7);
    ASSERT_NE(f13, nullptr);
    // The test holds its own reference until the end, so the font stays valid through both
    // snapshots.
    f13->addRef();
    // Built after the 13 size font exists, so the first snapshot must already contain it.
    PageFontList page;
    ASSERT_NE(page.list, nullptr);
    const int32_t before = page.source.rowCount();
    ASSERT_GE(before, 1);
    bool found = false;
    for (int32_t i = 0; i < before; ++i) {
        const FontRow& r = *page.source.tupleOf(page.source.childAt(i, page.source.rootIndex()));
        // An exact float comparison is sound here because 13 has an exact binary form.
        if (std::get<kFontSize>(r) == 13.0f) {
            found = true;
            EXPECT_EQ(std::get<kFontName>(r).sv(), "DejaVu Sans");
            EXPECT_EQ(std::get<kFontBold>(r).sv(), "normal");
            EXPECT_EQ(std::get<kFontItalic>(r).sv(), "normal");
            // The row holds a copy taken when the page was built; it matches the live count as
            // long as nobody has taken or released a reference since.
            EXPECT_EQ(std::get<kFontRefCount>(r), int32_t(f13->refCount()));
            EXPECT_EQ(std::get<kFontFragments>(r), int32_t(f13->glyphs().size()));
        }
    }
    EXPECT_TRUE(found);
    // An unusual size, so that the registry has to make a new font and not hand back one already
    // listed.
    d.setSize(27.25);
    Font* f27 = fonts.registry.getFont(d, 7);
    ASSERT_NE(f27, nullptr);
    EXPECT_EQ(page.source.rowCount(), before) << "a snapshot";
    WidgetEvent click(kEventClick);
    QVWidget* refresh = page.getWidget(QVID("refresh"));
    ASSERT_NE(refresh, nullptr);
    // Sent directly to the button, as this page is a local that is not placed in a window.
    QVWidget::invokeEvent(refresh, click);
    EXPECT_EQ(page.source.rowCount(), before + 1);
    f13->release();
}

} // namespace
} // namespace qv::test
