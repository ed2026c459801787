/*
 * Checks that the scrolling wrapper works with a real QVTextArea as its content, where the maker
 * is put in place by installTextAreaScrollContent(). Text, scroll position and property values are
 * set through the wrapper and then looked up on the inner text area, and partly the other way
 * round. The maker is a static pointer shared by all wrappers, so it has to be installed before a
 * wrapper is constructed, and each test puts the earlier one back at its end.
 */
#include "ui/widgets/text_area_scroll_content.h"

#include <gtest/gtest.h>

#include "base/node_tree.h"
#include "base/process_services.h"
#include "ui/core/widget_context.h"
#include "ui/creation/widgets_reader.h"
#include "ui/properties/property_view.h"
#include "ui/text/text_area.h"
#include "ui/widgets/scroll_container.h"
#include "ui/widgets/text_area_scroll.h"

namespace qv {
namespace {

TEST(TextAreaScrollContent, TheWrapperScrollsARealTextArea) {
    ScopedWidgetContext scope;
    auto* saved = QVTextAreaScroll::contentMaker;
    installTextAreaScrollContent();
    {
        // The wrapper lives in an inner block so that it is destroyed before the earlier maker is
        // restored and before the widget context goes away.
        QVTextAreaScroll wrapper;
        ASSERT_NE(wrapper.content(), nullptr);
        QVWidget& w = wrapper.content()->widget();
        // The type is confirmed before the static_cast below, which does no check of its own.
        ASSERT_TRUE(w.isOfTypeId(QVTextArea::staticTypeId()));
        auto& area = static_cast<QVTextArea&>(w);
        EXPECT_TRUE(area.getSqueezable()) << "the wrapper makes its text area squeezable";
        EXPECT_EQ(w.parent, &wrapper);
        wrapper.setText(jx::ImmutableString("one\ntwo"));
        EXPECT_EQ(area.getText().sv(), "one\ntwo");
        EXPECT_EQ(wrapper.getText().sv(), "one\ntwo");
        // Offset and view origin are two separate values: the first lands in the area's
        // contentOffset, the second shows up in the view rectangle. Both are set here because
        // neither is derived from the other.
        wrapper.content()->setContentOffset({0, 40});
        wrapper.content()->setViewOrigin({0, 40});
        EXPECT_EQ(area.contentOffset, (WidgetPoint{0, 40}));
        EXPECT_EQ(wrapper.content()->getViewRect().y, 40);
    }
    QVTextAreaScroll::contentMaker = saved;
}

// The wrapper's table leads with the text area's own keys, read and
// written on the scrolled text area, then the zoom; resource text reads the
// same keys into it.
TEST(TextAreaScrollContent, TheTextAreaKeysReachTheScrolledArea) {
    ScopedWidgetContext scope;
    auto* saved = QVTextAreaScroll::contentMaker;
    installTextAreaScrollContent();
    {
        const PropertyList& rows = textAreaScrollPropertyTable()->ownProperties();
        // The wrapper's list starts with as many rows as the scroll container has, and the text
        // rows follow. With 10 such rows, "wrap" would sit at 12 and the list would hold 22.
        const uint32_t first = scrollContainerPropertyTable()->ownProperties().size();
        const struct {
            // A null name, like a null help text, stands for the text area's own.
            const char* key;
            const char* name;
            const char* help; // null: the text area's own
        } expected[] = {
            {"squeezable", nullptr, nullptr},
            {"multiline", nullptr, nullptr},
            {"wrap", nullptr, nullptr},
            {"text-select", nullptr, ""},
            {"overflow-ellipsis", "Show Overflow Ellipsis",
             "Show an ellipsis when a line does not fit horizontally."},
            {"ellipsis-mode", nullptr, nullptr},
            {"use-select-area", nullptr, "Use a text select area available in the the tree hierarchy."},
            {"line-height", nullptr, nullptr},
            {"tab-spaces", nullptr, nullptr},
            {"context-highlight", nullptr, nullptr},
            {"text-format", nullptr, nullptr},
            {"font-zoom", "Font Zoom", nullptr},
        };
        ASSERT_EQ(rows.size(), first + 12);
        const PropertyList& area = textAreaPropertyTable()->ownProperties();
        for (uint32_t i = 0; i < 12; ++i) {
            const PropertyBase* p = rows.at(first + i);
            ASSERT_EQ(p->key().sv(), expected[i].key) << i;
            // The last row, the font zoom, belongs to the wrapper and has no counterpart in the
            // text area's table, so the comparison stops before looking one up.
            if (i == 11) break;
            // The eleven shared keys are the last ones of the text area's list, in the same order.
            // In a list of 30, i = 0 reads row 19 and i = 10 reads row 29.
            const PropertyBase* own = area.at(area.size() - 11 + i);
            EXPECT_EQ(own->key().sv(), expected[i].key);
            EXPECT_EQ(p->displayName().sv(), expected[i].name ? expected[i].name : own->displayName().sv());
            EXPECT_EQ(p->description().sv(), expected[i].help ? expected[i].help : own->description().sv());
            EXPECT_EQ(p->kind(), own->kind()) << expected[i].key;
        }

        QVTextAreaScroll wrapper;
        auto& inner = static_cast<QVTextArea&>(wrapper.content()->widget());
        const PropertyBase* wrap = rows.at(first + 2);
        PropertyContext c;
        // The context names the wrapper, not the inner area; the property itself has to find its
        // way to the text area.
        c.initForWidget(&wrapper, nullptr, wrap, 0);
        jx::Variant on;
        on.setBool(true);
        ASSERT_TRUE(wrap->setValueVariant(c, on));
        EXPECT_TRUE(inner.getWrap()) << "written on the scrolled text area";
        // Changed behind the wrapper's back, so the "false" read below can only come from the text
        // area and not from the value written before.
        inner.setWrap(false);
        jx::ImmutableString text;
        wrap->getValueText(c, text, false);
        EXPECT_EQ(text.sv(), "false") << "read from it";

        // Resource text: the same keys go to the text area, "font-zoom" last.
        QVNode* node = QVNode::create("QVTextAreaScroll");
        ASSERT_NE(node, nullptr);
        node->addChild("wrap")->value().setInt(1);
        node->addChild("tab-spaces")->value().setInt(4);
        node->addChild("text-select")->value().setInt(0);
        node->addChild("font-zoom")->value().setInt(2);
        QVWidget parent;
        ResourceNode info;
        info.reader = &widgetsReader();
        info.target = &parent;
        info.node = node;
        info.logger = &threadLogger();
        wrapper.onInflate(&info);
        delete node;
        // The wrapper is a local object and is declared before the parent, so the parent is
        // destroyed first. If inflating made it a child, it must leave the child list before that.
        if (wrapper.parent == &parent) parent.removeChild(&wrapper, 0);
        // Wrap was last set to false above, so true can only come from the node.
        EXPECT_TRUE(inner.getWrap());
        EXPECT_EQ(inner.getTabSpaces(), 4);
        EXPECT_FALSE(inner.getTextSelect());
        EXPECT_TRUE(inner.getSqueezable()) << "a key not given keeps the text area's value";
        EXPECT_EQ(wrapper.getFontZoom(), 2.0f);
    }
    QVTextAreaScroll::contentMaker = saved;
}

} // namespace
} // namespace qv
