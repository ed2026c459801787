// The default item row as the user sees it: painted by the paint pass,
// replayed by the GL renderer headless and read back. An item's image shows
// as its icon, styled by the image's class, and a submenu as the arrow
// after the text.
#include <gtest/gtest.h>

#include <memory>

#include "ui/core/item_source_array_list.h"
#include "ui/core/item_widget.h"
#include "ui/css/style_loading.h"
#include "ui/css/tests/gl/widget_gl_fixture.h"
#include "ui/widgets/widgets_library.h"

namespace qv {
namespace {

using test::near;
using test::Rgba;

constexpr const char* kSheet = ".row-test-image { background-color: #ff0000; pref-width: 12px; "
                               "pref-height: 12px; min-width: 12px; min-height: 12px } "
                               ".menu-arrow { background-color: #00ff00; pref-width: 8px; "
                               "pref-height: 12px; min-width: 8px; min-height: 12px } "
                               "QVSeparator.y { background-color: #0000ff; pref-height: 2px; "
                               "min-height: 2px }";

class ItemRowOnGL : public test::WidgetsOnGL {
protected:
    void SetUp() override {
        WidgetsOnGL::SetUp();
        if (IsSkipped() || HasFailure()) return;
        installStandardWidgetTypes();
        ASSERT_TRUE(
            css::loadStyleSheetText(static_cast<css::EngineStyleContext*>(holder.context), kSheet, 1));
    }
    // The row of the item, placed at y in the root, and a frame.
    QVWidget* showRow(ItemIndex index, int32_t y) {
        int32_t extra = 0;
        QVWidget* row = items.createItemWidget(index, 0, nullptr, nullptr, extra);
        if (!row) return nullptr;
        root.insertChild(row, 0, nullptr, 0);
        row->setRect({10, y, 200, 20});
        root.resolveStyle();
        root.layoutWindowTree();
        paintAndCapture();
        return row;
    }
    ItemIndex add(const char* text, const char* image, ItemSource* submenu) {
        auto* item = new StringItem(jx::ImmutableString(text));
        if (image) item->image = QVID(image);
        item->subSource = submenu;
        return items.appendItem(items.rootIndex(), item, true);
    }
    // Whether any pixel of the box is of the colour.
    bool anyOf(const jx::Rect& r, Rgba colour) const {
        for (int32_t y = r.y; y < r.y + r.height; ++y)
            for (int32_t x = r.x; x < r.x + r.width; ++x)
                if (near(at(x, y), colour)) return true;
        return false;
    }

    StringItemSource items;
    StringItemSource submenu;
};

TEST_F(ItemRowOnGL, TheImageAndTheSubmenuArrowAreDrawn) {
    QVWidget* row = showRow(add("Saw", "row-test-image", &submenu), 10);
    ASSERT_NE(jx::typedObjectCast<QVSimpleLayoutItemWidget>(row), nullptr);
    auto* r = static_cast<QVSimpleLayoutItemWidget*>(row);
    ASSERT_EQ(r->icon->parent, row);
    ASSERT_EQ(r->arrow->parent, row);
    const jx::Rect icon = r->icon->getRectInRoot(), arrow = r->arrow->getRectInRoot();
    EXPECT_EQ(icon.width, 12);
    EXPECT_LT(icon.x, arrow.x) << "the icon comes first, the arrow last";
    EXPECT_TRUE(near(at(icon.x + icon.width / 2, icon.y + icon.height / 2), {255, 0, 0, 255})) << "no icon";
    EXPECT_TRUE(near(at(arrow.x + arrow.width / 2, arrow.y + arrow.height / 2), {0, 255, 0, 255}))
        << "no arrow";
}

TEST_F(ItemRowOnGL, ARowThatLostItsImageAndSubmenuDrawsNeither) {
    const ItemIndex index = add("Saw", "row-test-image", &submenu);
    QVWidget* row = showRow(index, 10);
    ASSERT_NE(row, nullptr);
    auto* r = static_cast<QVSimpleLayoutItemWidget*>(row);
    r->update(QVID(), jx::ImmutableString("Saw"), false);
    root.resolveStyle();
    root.layoutWindowTree();
    paintAndCapture();
    const jx::Rect box = row->getRectInRoot();
    EXPECT_FALSE(anyOf(box, {255, 0, 0, 255})) << "the icon is still drawn";
    EXPECT_FALSE(anyOf(box, {0, 255, 0, 255})) << "the arrow is still drawn";
}

TEST_F(ItemRowOnGL, ASeparatorItemDrawsItsRuleAcrossTheRow) {
    add("Open", nullptr, nullptr);
    QVWidget* rule = showRow(add("-", nullptr, nullptr), 40);
    ASSERT_NE(rule, nullptr);
    rule->setRect({10, 40, 200, 2});
    paintAndCapture();
    EXPECT_TRUE(near(at(20, 40), {0, 0, 255, 255})) << "the rule's start";
    EXPECT_TRUE(near(at(200, 41), {0, 0, 255, 255})) << "the rule's end";
}

} // namespace
} // namespace qv
