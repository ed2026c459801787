// A node tree as rows: the five cells of each node, the navigation from
// the root down, and the cell widgets with their colour swatches.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/node_tree.h"
#include "docking/item_source_node_tree.h"
#include "docking/tests/dock_fixture.h"
#include "ui/core/box_layout.h"
#include "ui/editors/color_swatch.h"
#include "ui/text/label.h"

namespace qv::test {
namespace {

class NodeTreeSourceTest : public DockTest {
protected:
    NodeTreeSourceTest() : document(QVNode::create("document")) {}
    // Reads the text into the document and shows it.
    void read(const char* text) {
        ASSERT_TRUE(document->readData(jx::StringView(text)));
        source.setRoot(document.get());
    }
    std::string cell(ItemIndex index, int32_t column) {
        const jx::Variant v = source.getItemValue(index, column);
        return v.type() == jx::kVariantString ? std::string(v.stringRef().sv()) : "<none>";
    }
    ItemIndex top(int32_t row) { return source.childAt(row, source.rootIndex()); }

    std::unique_ptr<QVNode> document;
    ItemSourceNodeTree source;
};

TEST_F(NodeTreeSourceTest, FiveColumnsAndOnlyTheFirstExpands) {
    EXPECT_EQ(source.getColumnCount(), 5);
    const char* headers[] = {"Name", "Value", "ln", "t", "v"};
    for (int32_t column = 0; column < 7; ++column) {
        ColumnInfo info;
        info.flags = 0xFF;
        source.describeColumn(column, info);
        EXPECT_EQ((info.flags & kColumnExpand) != 0, column == 0) << column;
        if (column < 5) {
            EXPECT_EQ(info.name.sv(), headers[column]);
        }
    }
}

TEST_F(NodeTreeSourceTest, CellsHoldNameValueLineAndOffsets) {
    read("first 1\ncolour #336699\n\tinner yes\n");
    const ItemIndex colour = top(1);
    ASSERT_TRUE(colour.isValid());
    EXPECT_EQ(cell(colour, 0), "colour");
    EXPECT_EQ(cell(colour, 1), "#336699");
    EXPECT_EQ(cell(colour, 2), "2");
    // "first 1\n" is 8 bytes: the name stands at 8..14, the value at 15..22.
    EXPECT_EQ(cell(colour, 3), "{8, 14}");
    EXPECT_EQ(cell(colour, 4), "{15, 22}");
    EXPECT_EQ(cell(colour, 5), "<none>");
    EXPECT_EQ(cell(top(0), 1), "") << "a number shows no value";
    EXPECT_EQ(cell(source.childAt(0, colour), 1), "") << "a bool shows no value";
}

TEST_F(NodeTreeSourceTest, AListShowsItsFirstTextElement) {
    read("list\nnumbers 1 2 3\n");
    auto* items = new jx::VariantArray;
    items->addNew()->setString(jx::ImmutableString("head"));
    items->addNew()->setInt(2);
    document->firstChild()->value().setArray(items, 1);
    EXPECT_EQ(cell(top(0), 1), "head");
    EXPECT_EQ(cell(top(1), 1), "") << "a list of numbers";
}

TEST_F(NodeTreeSourceTest, TheRootKeyStandsForTheRootNode) {
    read("a\n\tb\n\tc\n\t\td\n");
    const ItemIndex root = source.rootIndex();
    EXPECT_EQ(source.childCount(root), 1);
    const ItemIndex a = source.firstChild(root);
    EXPECT_EQ(cell(a, 0), "a");
    EXPECT_EQ(source.parentOf(a), root);
    EXPECT_EQ(source.childCount(a), 2);
    const ItemIndex c = source.lastChild(a);
    EXPECT_EQ(cell(c, 0), "c");
    EXPECT_EQ(c.row, 1);
    const ItemIndex d = source.firstChild(c);
    EXPECT_EQ(cell(d, 0), "d");
    const ItemIndex up = source.parentOf(d);
    EXPECT_EQ(up.itemKey, c.itemKey);
    EXPECT_EQ(up.row, 1);
    EXPECT_TRUE(source.hasChildren(c));
    EXPECT_FALSE(source.hasChildren(d));
    EXPECT_FALSE(source.childAt(2, a).isValid());
    EXPECT_FALSE(source.childAt(-1, a).isValid());
    EXPECT_FALSE(source.parentOf(root).isValid());
}

TEST_F(NodeTreeSourceTest, WithoutARootEveryQueryIsEmpty) {
    read("a\n\tb\n");
    const ItemIndex a = top(0);
    source.setRoot(nullptr);
    for (const ItemIndex& i : {source.rootIndex(), a}) {
        EXPECT_FALSE(source.childAt(0, i).isValid());
        EXPECT_FALSE(source.firstChild(i).isValid());
        EXPECT_FALSE(source.lastChild(i).isValid());
        EXPECT_FALSE(source.parentOf(i).isValid());
        EXPECT_EQ(source.childCount(i), 0);
        EXPECT_FALSE(source.hasChildren(i));
        EXPECT_EQ(source.getItemValue(i, 0).type(), jx::kVariantNone);
        int32_t extra = 0;
        EXPECT_EQ(source.createItemWidget(i, 0, nullptr, nullptr, extra), nullptr);
    }
}

TEST_F(NodeTreeSourceTest, AColourValueGetsASwatchRowThatIsRecycled) {
    read("colour #336699\nplain text\n");
    int32_t extra = 0;
    std::unique_ptr<QVWidget> row(source.createItemWidget(top(0), 1, nullptr, nullptr, extra));
    auto* box = row ? jx::typedObjectCast<QVBoxLayout>(row.get()) : nullptr;
    ASSERT_NE(box, nullptr);
    auto* swatch = jx::typedObjectCast<QVColorSwatch>(box->firstChild());
    ASSERT_NE(swatch, nullptr);
    EXPECT_EQ(swatch->getColor().packed(), jx::Color(0x33, 0x66, 0x99).packed());
    EXPECT_EQ(swatch->getLayoutParams()->minWidth, 40);
    EXPECT_EQ(swatch->getLayoutParams()->prefWidth, 40);
    EXPECT_EQ(swatch->getLayoutParams()->prefHeight, 10);
    auto* label = jx::typedObjectCast<QVLabel>(box->lastChild());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getText().sv(), "#336699");
    EXPECT_TRUE(label->getSqueezable());

    EXPECT_EQ(source.createItemWidget(top(0), 1, row.get(), nullptr, extra), row.get()) << "recycled";
    QVWidget* plain = source.createItemWidget(top(1), 1, row.get(), nullptr, extra);
    EXPECT_NE(plain, row.get()) << "a swatch row is no plain cell";
    ASSERT_NE(jx::typedObjectCast<QVLabel>(plain), nullptr);
    EXPECT_EQ(plain->getText().sv(), "text");
    std::unique_ptr<QVWidget> plainOwned(plain);
    QVWidget* again = source.createItemWidget(top(0), 1, plain, nullptr, extra);
    EXPECT_NE(again, plain) << "a plain label is no swatch row";
    EXPECT_NE(jx::typedObjectCast<QVBoxLayout>(again), nullptr);
    delete again;
    EXPECT_EQ(source.createItemWidget(top(0), 0, plain, nullptr, extra), plain) << "names reuse labels";
    EXPECT_EQ(plain->getText().sv(), "colour");
}

} // namespace
} // namespace qv::test
