#include <gtest/gtest.h>

#include "ui/core/box_layout.h"
#include "ui/core/widget.h"
#include "ui/core/widget_context.h"
#include "ui/properties/box_layout_properties.h"
#include "ui/properties/class_tables.h"
#include "ui/properties/property_detail.h"
#include "ui/properties/property_view.h"

using namespace qv;

namespace {

jx::ImmutableString pageTitle(QVWidget*, QVWidget*) {
    return {};
}
void setPageTitle(QVWidget*, QVWidget*, const jx::ImmutableString&) {}

// A container that places its children in an inner content widget and
// offers them a child-layout property.
class Container : public QVWidget {
public:
    Container() {
        inner = new QVWidget();
        insertChild(inner, 0, nullptr, 0);
    }
    QVWidget* getContentRoot() override { return inner; }
    PropertyTable* getProperties() override {
        static PropertyTable table(widgetPropertyTable());
        static TableFillOnce filled;
        filled.run([] {
            static PropertyDetailT<decltype(&setPageTitle), decltype(&pageTitle)> title(
                jx::ImmutableString("tab-title"), &setPageTitle, &pageTitle);
            table.setCategory(PropertyTable::kCategoryChoice);
            table.addProperty(&title);
        });
        return &table;
    }
    QVWidget* inner;
};

class Page : public QVWidget {
public:
    void setValue(int32_t v) override { stored = v; }
    int32_t getValue() const override { return stored; }
    int32_t stored = 0;
    PropertyTable* getProperties() override {
        static PropertyTable table(widgetPropertyTable());
        static TableFillOnce filled;
        filled.run([] {
            static PropertyDetailT<decltype(&QVWidget::setValue), decltype(&QVWidget::getValue)> value(
                jx::ImmutableString("value"), &QVWidget::setValue, &QVWidget::getValue);
            table.addProperty(&value);
            // A builder that reaches its own table while filling gets it partly filled.
            EXPECT_EQ(Page().getProperties()->ownProperties().size(),
                      widgetPropertyTable()->ownProperties().size() + 1);
        });
        return &table;
    }
};

// A page inside a container's content widget, under a root.
struct ContainedPage {
    ContainedPage() {
        root.insertChild(container, 0, nullptr, 0);
        container->inner->insertChild(page, 0, nullptr, 0);
    }
    ScopedWidgetContext scoped;
    QVWidget root;
    Container* container = new Container();
    Page* page = new Page();
};

} // namespace

TEST(PropertyView, ChildLayoutPropertiesComeFromTheFarthestContainerOfTheParent) {
    ContainedPage scene;
    QVWidget& root = scene.root;
    Container* container = scene.container;
    Page* page = scene.page;

    EXPECT_EQ(findLayoutContainer(page), container);
    const PropertyView view = makePropertyView(page);
    EXPECT_EQ(view.layoutContainer, container);
    EXPECT_EQ(view.childLayoutProperties, &container->getProperties()->childLayoutProperties());
    const uint32_t base = widgetPropertyTable()->ownProperties().size();
    ASSERT_EQ(view.ownProperties->size(), base + 1);
    EXPECT_EQ(view.ownProperties->at(base)->name(), "value");
    EXPECT_EQ(view.category, 0);
    EXPECT_EQ(view.context.kind, PropertyContext::kWidgetContext);
    EXPECT_EQ(view.context.widget, static_cast<void*>(page));
    EXPECT_EQ(view.context.layoutContainer, container);
    EXPECT_EQ(viewEntryIndex(view, view.childLayoutProperties->at(0)), 0);
    EXPECT_EQ(viewEntryIndex(view, view.ownProperties->at(base)), int32_t(base));

    // The value property reaches the widget's virtual accessors through the view's context.
    page->setValue(7);
    auto* value = static_cast<const PropertyMappedT<int32_t>*>(view.ownProperties->at(base));
    EXPECT_EQ(value->getMappedValue(view.context, false), 7);

    // The container's own parent places its children in itself: no container for it.
    const PropertyView top = makePropertyView(container);
    EXPECT_EQ(top.layoutContainer, &root);
    EXPECT_EQ(top.category, PropertyTable::kCategoryChoice);
    EXPECT_TRUE(makePropertyView(&root).childLayoutProperties->empty());

    const PropertyView none = makePropertyView(nullptr);
    EXPECT_EQ(none.context.kind, 0);
    EXPECT_TRUE(none.ownProperties->empty());
    EXPECT_TRUE(none.inflateTargets->empty());
}

TEST(PropertyView, TheScopeOfAWidgetIsItsViewAndEmptyWithoutOne) {
    ContainedPage scene;
    QVWidget& root = scene.root;
    Container* container = scene.container;
    Page* page = scene.page;
    const WidgetPropertyScope scope = getWidgetPropertyScope(page);
    EXPECT_EQ(scope.target.kind, PropertyContext::kWidgetContext);
    EXPECT_EQ(scope.target.widget, static_cast<void*>(page));
    EXPECT_EQ(scope.target.layoutContainer, container);
    EXPECT_EQ(scope.target.property, nullptr);
    EXPECT_EQ(scope.ownProperties, &page->getProperties()->ownProperties());
    EXPECT_EQ(scope.childLayoutProperties, &container->getProperties()->childLayoutProperties());
    EXPECT_EQ(scope.inflateTargets, &page->getProperties()->inflateTargets());
    EXPECT_EQ(getWidgetPropertyScope(container).classTag, PropertyTable::kCategoryChoice);

    // No parent: the shared empty child-layout list; no widget: all empty.
    const WidgetPropertyScope top = getWidgetPropertyScope(&root);
    EXPECT_EQ(top.target.layoutContainer, nullptr);
    EXPECT_TRUE(top.childLayoutProperties->empty());
    const WidgetPropertyScope none = getWidgetPropertyScope(nullptr);
    EXPECT_EQ(none.target.kind, 0);
    EXPECT_EQ(none.target.widget, nullptr);
    EXPECT_TRUE(none.ownProperties->empty());
    EXPECT_EQ(none.childLayoutProperties, top.childLayoutProperties) << "one shared empty list";
}

TEST(PropertyView, ValuePropertiesApplyByTheWidgetsValueType) {
    ScopedWidgetContext scoped;
    struct Typed : QVWidget {
        uint32_t type = 0;
        uint32_t getValueType(QVID) const override { return type; }
    } widget;
    PropertyContext c;
    c.initForWidget(&widget, nullptr, nullptr, 0);
    const struct {
        uint32_t type;
        bool intValue, doubleValue, boolValue;
    } cases[] = {
        {0, false, false, false}, {2, false, true, false}, {3, false, false, true}, {4, true, false, false}};
    for (const auto& k : cases) {
        widget.type = k.type;
        EXPECT_EQ(appliesToIntValue(c), k.intValue) << k.type;
        EXPECT_EQ(appliesToDoubleValue(c), k.doubleValue) << k.type;
        EXPECT_EQ(appliesToBoolValue(c), k.boolValue) << k.type;
    }
    // Only widget contexts qualify.
    widget.type = 4;
    c.kind = 1;
    EXPECT_FALSE(appliesToIntValue(c));
}

TEST(PropertyView, PlainWidgetsAnswerTheRootTableOnceInstalled) {
    ScopedWidgetContext scoped;
    QVWidget widget;
    QVBoxLayout box;
    setWidgetPropertyTableSource(nullptr);
    setBoxLayoutPropertyTableSource(nullptr);
    EXPECT_EQ(widget.getProperties(), nullptr);
    EXPECT_EQ(box.getProperties(), nullptr);
    installPropertyTables();
    EXPECT_EQ(box.getProperties(), boxLayoutPropertyTable());
    ASSERT_NE(widgetPropertyTable(), nullptr);
    EXPECT_EQ(widget.getProperties(), widgetPropertyTable());
    EXPECT_EQ(widgetPropertyTable()->category(), PropertyTable::kCategoryNone);
    EXPECT_EQ(makePropertyView(&widget).ownProperties, &widgetPropertyTable()->ownProperties());
}
