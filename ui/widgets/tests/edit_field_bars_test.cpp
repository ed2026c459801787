// The text library's edit field with the parts the standard widgets give
// it: their scroll bars (the bar follows the field and moves it, and shows
// only for a scrollable multi-line field) and the box layout's attributes
// of its inner layout in resource text. The suites carry the names of the
// edit field suites of the text library's tests, whose fixtures they use
// with the standard widget types installed.
#include <gtest/gtest.h>

#include <string>

#include "ui/text/edit_field.h"
#include "ui/text/tests/edit_field_support.h"
#include "ui/widgets/widgets_library.h"

namespace qv {
namespace {

class EditFields : public test::EditFieldTest {
protected:
    void installWidgetTypes() override { installStandardWidgetTypes(); }
};

class EditFieldView : public EditFields {
protected:
    bool verticalBarShown(QVEditFieldCustom* f) {
        return f->verticalBar && f->verticalBar->widget().getVisibility() != QVWidget::kGone;
    }
};

class EditFieldReader : public test::EditFieldReaderTest {
protected:
    void installWidgetTypes() override { installStandardWidgetTypes(); }
};

TEST_F(EditFields, WheelAndBarScrollAMultiLineField) {
    field->setMultiline(true);
    field->setRect({0, 0, 200, 60});
    std::string lines;
    for (int i = 0; i < 30; ++i) lines += "line\n";
    field->setText(jx::ImmutableString(lines));
    field->document.setCaretOffset(0, true, false);
    field->setScrollPosition(0, 0, true);
    ASSERT_GT(field->maxY, 0);
    WidgetEvent wheel(kEventWheel);
    wheel.wheelY = -1;
    EXPECT_FALSE(send(wheel)) << "nothing above to scroll to: the parent's wheel";
    wheel.wheelY = 1;
    EXPECT_TRUE(send(wheel));
    EXPECT_GT(field->scrollY, 0);
    ASSERT_NE(field->verticalBar, nullptr);
    EXPECT_DOUBLE_EQ(field->verticalBar->value(), field->scrollY) << "the bar follows";
    // A move of the bar by the user comes back as Changed.
    field->verticalBar->setValue(double(field->maxY));
    EXPECT_EQ(field->scrollY, field->maxY);
    EXPECT_EQ(field->document.scrollY, field->maxY);
}

TEST_F(EditFieldView, TheVerticalBarShowsOnlyForAScrollableMultiLineField) {
    ASSERT_NE(field->verticalBar, nullptr) << "the standard widgets install the bar maker";
    EXPECT_FALSE(verticalBarShown(field));
    EXPECT_EQ(field->horizontalBar->widget().getVisibility(), QVWidget::kGone)
        << "the horizontal bar stays gone";
    field->setMultiline(true);
    EXPECT_TRUE(verticalBarShown(field));
    EXPECT_EQ(field->scrollRoot.rect.width + field->verticalBar->widget().rect.width, 200)
        << "the inner layout leaves room for the bar";
    field->setHideScrollbar(true);
    EXPECT_FALSE(verticalBarShown(field));
    field->setHideScrollbar(false);
    field->setAdaptToContent(true);
    EXPECT_FALSE(verticalBarShown(field));
    field->setAdaptToContent(false);
    field->setMultiline(false);
    EXPECT_FALSE(verticalBarShown(field));
    EXPECT_EQ(field->scrollRoot.rect.width, 200);
}

TEST_F(EditFieldReader, OwnAttributesComeBeforeTheBaseOnes) {
    QVEditField* f = read("\tmultiline 1\n"
                          "\ttype password\n"
                          "\ttext one\\ntwo\n"
                          "\tplaceholder Name\n"
                          "\tclear-button 1\n"
                          "\treadonly 1\n"
                          "\tline-spacing 0.5\n"
                          "\tlayout\n"
                          "\t\tspacing 7\n");
    EXPECT_TRUE(f->getMultiline());
    EXPECT_TRUE(f->getReadOnly());
    EXPECT_TRUE(f->getClearButton());
    EXPECT_FLOAT_EQ(f->getLineSpacing(), 0.5f);
    EXPECT_EQ(std::string(f->getPlaceholder().sv()), "Name");
    EXPECT_EQ(f->innerLayout.getSpacing(), 7);
    EXPECT_TRUE(f->document.has(StyleEdit::kPassword)) << "the type held when the text was set";
}

} // namespace
} // namespace qv
