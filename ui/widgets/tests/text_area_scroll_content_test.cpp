#include "ui/widgets/text_area_scroll_content.h"

#include <gtest/gtest.h>

#include "ui/core/widget_context.h"
#include "ui/text/text_area.h"
#include "ui/widgets/text_area_scroll.h"

namespace qv {
namespace {

TEST(TextAreaScrollContent, TheWrapperScrollsARealTextArea) {
    ScopedWidgetContext scope;
    auto* saved = QVTextAreaScroll::contentMaker;
    installTextAreaScrollContent();
    {
        QVTextAreaScroll wrapper;
        ASSERT_NE(wrapper.content(), nullptr);
        QVWidget& w = wrapper.content()->widget();
        ASSERT_TRUE(w.isOfTypeId(QVTextArea::staticTypeId()));
        auto& area = static_cast<QVTextArea&>(w);
        EXPECT_TRUE(area.getSqueezable()) << "the wrapper makes its text area squeezable";
        EXPECT_EQ(w.parent, &wrapper);
        wrapper.setText(jx::ImmutableString("one\ntwo"));
        EXPECT_EQ(area.getText().sv(), "one\ntwo");
        EXPECT_EQ(wrapper.getText().sv(), "one\ntwo");
        wrapper.content()->setContentOffset({0, 40});
        wrapper.content()->setViewOrigin({0, 40});
        EXPECT_EQ(area.contentOffset, (WidgetPoint{0, 40}));
        EXPECT_EQ(wrapper.content()->getViewRect().y, 40);
    }
    QVTextAreaScroll::contentMaker = saved;
}

} // namespace
} // namespace qv
