/*
 * Feeds small resource texts to the item and scroll option readers and checks the items and
 * options that come out. The fixture parses the text into a node tree, and the readers then fill a
 * source or an options record from it. The last test looks at the order of the reads instead of
 * their results: it makes each key log its own name when it is resolved and compares the collected
 * names with a fixed list.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "testing/process_env/least_process_env.h"
#include "ui/creation/item_readers.h"

namespace qv {
namespace {

// Gives each test a fresh empty root node and an InflateInfo whose messages go to the
// environment's logger.
class ItemReadersTest : public ::testing::Test {
protected:
    void SetUp() override {
        info.logger = &env.logger();
        root.reset(QVNode::create("root"));
    }
    void TearDown() override { root.reset(); }
    kmo_test::LeastProcessEnv env;
    InflateInfo info;
    std::unique_ptr<QVNode> root;
};

TEST_F(ItemReadersTest, StringItemsWithFlagsAndNesting) {
    // Four entries but three items: the last is spelled "Item", and names are compared with their
    // case.
    ASSERT_TRUE(root->readData("items\n"
                               "\titem\n\t\ttext Open\n\t\tid open\n\t\tselectable 0\n"
                               "\titem\n\t\ttext -\n"
                               "\titem\n\t\ttext Mode\n\t\tid 42\n\t\tcheck-kind radio\n\t\tchecked 1\n"
                               "\t\titem\n\t\t\ttext Sub\n\t\t\tcheck-kind bogus\n"
                               "\t\titem\n\t\t\ttext Mark\n\t\t\tcheck-kind checkmark\n"
                               "\tItem\n\t\ttext ignored\n"));
    StringItemSource source;
    readStringItems(info, root.get(), &source);
    StringItem& top = source.rootItem();
    ASSERT_EQ(top.childCount(), 3);
    EXPECT_EQ(top.childAt(0)->text.sv(), "Open");
    EXPECT_EQ(top.childAt(0)->id, QVID("open"));
    // The whole flag word is compared, so this also proves that no other bit was set.
    EXPECT_EQ(top.childAt(0)->flags, kItemNotSelectable);
    // A text of a single "-" is enough to make a separator.
    EXPECT_EQ(top.childAt(1)->flags, kItemSeparator);
    StringItem* mode = top.childAt(2);
    EXPECT_EQ(mode->id, QVID(42u));
    // A radio item carries the check box bit as well as the radio bit.
    EXPECT_EQ(mode->flags, kItemCheckBox | kItemRadio | kItemChecked);
    ASSERT_EQ(mode->childCount(), 2);
    EXPECT_EQ(mode->childAt(0)->parent, mode);
    // The unknown word "bogus" leaves the kind a new item starts with.
    EXPECT_EQ(mode->childAt(0)->getCheckKind(), ItemCheckKind::None);
    EXPECT_EQ(mode->childAt(1)->flags, kItemCheckBox);
    // The same two children must be reachable through the source's indexes, not just through the
    // item pointers.
    EXPECT_EQ(source.childCount(source.childAt(2, source.rootIndex())), 2);
}

TEST_F(ItemReadersTest, MenuItemsNestUnderSubmenu) {
    ASSERT_TRUE(root->readData(
        "item\n\ttext File\n\tshortcut Ctrl+F\n"
        "\twidget\n\t\tQVWidget\n\t\t\tid w\n"
        "\titem\n\t\ttext direct\n"
        "\tsubmenu\n\t\titem\n\t\t\ttext Open\n\t\t\tsubmenu\n\t\t\t\titem\n\t\t\t\t\ttext Deep\n"));
    MenuItemSource source;
    MenuItem* file = readMenuItem(info, root->firstChild(), &source, nullptr);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->shortcut.sv(), "Ctrl+F");
    // The widget is given as a nested node, so widgetName holds text written from it. The test
    // looks for the class name and leaves the exact layout of that text open.
    EXPECT_NE(std::string(file->widgetName.sv()).find("QVWidget"), std::string::npos);
    ASSERT_EQ(file->childCount(), 1); // the direct "item" is not a sub-menu entry
    EXPECT_EQ(file->childAt(0)->text.sv(), "Open");
    ASSERT_EQ(file->childAt(0)->childCount(), 1);
    EXPECT_EQ(file->childAt(0)->childAt(0)->parent, file->childAt(0));
}

TEST_F(ItemReadersTest, ScrollAxisOptions) {
    ASSERT_TRUE(root->readData("scrollbar off\nadapt-content shrink grow\nalign center\nauto-hide 1\n"));
    ScrollAxisOptions o;
    // Set to true beforehand so that a kept value can be told from one reset to false.
    o.overlay = true;
    readScrollAxisOptions(info, root.get(), o);
    EXPECT_EQ(o.scrollbar, ScrollbarMode::Off);
    // The two words "shrink" and "grow" together make up All.
    EXPECT_EQ(o.adaptContent, AdaptContent::All);
    EXPECT_EQ(o.adaptToContent, AdaptToContent::None);
    EXPECT_EQ(o.align, AlignContent::Center);
    EXPECT_TRUE(o.overlay); // absent: kept
    EXPECT_TRUE(o.autoHide);
}

// Every key is a reference to a node that does not exist, so each read logs
// the key it asked for: the log gives the order in which keys are read.
struct RequestOrder : jx::LogSink {
    RequestOrder() : jx::LogSink(jx::kLogTrace) {}
    void write(const jx::LogRecord& r) override {
        const std::string text(r.text.sv());
        const size_t at = text.find("@.>");
        if (at == std::string::npos) return;
        // Takes what stands between "@.>" and the next quote: with the marker at 10 and the quote
        // at 17, it copies 17 - 10 - 3 = 4 characters from position 13, such as "text".
        const std::string key = text.substr(at + 3, text.find('\'', at) - at - 3);
        // Merging covers neighbours alone; a key read again after another one would appear twice
        // and fail the comparison.
        if (keys.empty() || keys.back() != key) keys.push_back(key); // a key may be resolved twice
    }
    std::vector<std::string> keys;
};

// Makes one line per key that refers to a node of the same name; the key "text" with a tab as
// indent becomes a tab and "text @.>text".
std::string referencingEveryKey(const std::vector<std::string>& keys, const std::string& indent) {
    std::string text;
    for (const std::string& k : keys) text += indent + k + " @.>" + k + "\n";
    return text;
}

TEST_F(ItemReadersTest, KeysAreReadInTheirOrder) {
    const std::vector<std::string> stringKeys{"text",    "no-value-change", "selectable", "check-kind",
                                              "checked", "disabled",        "hidden"};
    // Not the string item's order: here "checked" comes before "check-kind", and "shortcut" ends
    // the list. Keys fetched as nodes, such as "image" and "submenu", are not listed.
    const std::vector<std::string> menuKeys{"text",       "no-value-change", "selectable", "checked",
                                            "check-kind", "disabled",        "hidden",     "shortcut"};
    const std::vector<std::string> scrollKeys{"scrollbar", "adapt-content", "adapt-to-content",
                                              "align",     "overlay",       "auto-hide"};
    struct Case {
        const char* what;
        std::vector<std::string> keys;
        // The lambdas below capture nothing, which lets them convert to this plain function
        // pointer.
        void (*read)(const InflateInfo&, QVNode*);
    };
    const Case cases[] = {
        {"string item", stringKeys,
         [](const InflateInfo& info, QVNode* item) {
             StringItemSource source;
             readStringItem(info, item, &source, nullptr);
         }},
        {"menu item", menuKeys,
         [](const InflateInfo& info, QVNode* item) {
             MenuItemSource source;
             readMenuItem(info, item, &source, nullptr);
         }},
        {"scroll axis", scrollKeys,
         [](const InflateInfo& info, QVNode* axis) {
             ScrollAxisOptions o;
             readScrollAxisOptions(info, axis, o);
         }},
    };
    for (const Case& c : cases) {
        // Written in reverse, so that the order of the text cannot pass for the order of reading.
        const std::vector<std::string> reversed(c.keys.rbegin(), c.keys.rend());
        std::unique_ptr<QVNode> tree(QVNode::create("root"));
        ASSERT_TRUE(tree->readData(("node\n" + referencingEveryKey(reversed, "\t")).c_str())) << c.what;
        RequestOrder order;
        // The sink joins after parsing, so it sees the messages of the reading alone, and it
        // leaves before the local record is destroyed.
        env.logger().addSink(&order, false);
        c.read(info, tree->firstChild());
        env.logger().removeSink(&order);
        EXPECT_EQ(order.keys, c.keys) << c.what;
    }
}

} // namespace
} // namespace qv
