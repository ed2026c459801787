/*
 * Checks how WidgetFactoryRegistry stores name, factory, type and value type, and how
 * registerWidgetFactories fills it with the standard widgets. Lookup goes by exact name and gives
 * the first registration, while the entries keep the order in which they were registered. The
 * window type enters through the global registerWindowTypeHook, which must be set before the batch
 * runs.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <memory>

#include "ui/core/base_window.h"
#include "ui/core/box_layout.h"
#include "ui/core/widget.h"
#include "ui/core/widget_factory_registry.h"

namespace qv {
namespace {

// Two factories with different results and addresses, so a test can tell which registration a
// lookup returns.
QVWidget* makeWidget() {
    return new QVWidget;
}
QVWidget* makeBox() {
    return new QVBoxLayout;
}

TEST(WidgetFactoryRegistryTest, NameHash) {
    EXPECT_EQ(typeNameHash64(""), 0xcbf29ce484222325ull);
    EXPECT_EQ(typeNameHash64("a"), 0xaf63dc4c8601ec8cull);
}

TEST(WidgetFactoryRegistryTest, FirstRegistrationWinsAndNamesAreCaseSensitive) {
    WidgetFactoryRegistry r;
    EXPECT_EQ(r.findFactory("QVWidget"), nullptr);
    auto first = r.registerFactory("QVWidget", makeWidget, QVWidget::staticTypeId(), 0, nullptr);
    EXPECT_TRUE(first.second);
    // Same name, but a different factory, type and value type, so any field taken from this second
    // call would show in the checks below.
    auto again = r.registerFactory("QVWidget", makeBox, QVBoxLayout::staticTypeId(), 2, nullptr);
    EXPECT_FALSE(again.second);
    // The refused registration still takes up an entry, so entryCount is a count of registrations
    // and not of distinct names.
    EXPECT_EQ(r.entryCount(), 2u);
    const WidgetFactoryEntry* e = r.findFactory("QVWidget");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->create, &makeWidget);
    EXPECT_EQ(e->valueType, 0);
    EXPECT_EQ(r.findFactory("qvwidget"), nullptr);
    EXPECT_EQ(r.findFactory("QVWidge"), nullptr);
}

TEST(WidgetFactoryRegistryTest, FrameworkBatchRunsOnce) {
    // The framework window comes from the standard widgets through the
    // hook, at its place after the panel.
    auto* const previousHook = registerWindowTypeHook;
    // The hook is a global shared by the whole process. The previous one is put back right after
    // the batch, before any assertion can leave the test early.
    registerWindowTypeHook = [](WidgetFactoryRegistry& registry) {
        registry.registerClass<QVBaseWindow>("QVWindow", 0);
    };
    WidgetFactoryRegistry r;
    registerWidgetFactories(r);
    registerWindowTypeHook = previousHook;
    const size_t n = r.entryCount();
    const char* const names[] = {"QVWidget", "QVWindowPanel", "QVWindow", "QVBoxLayout", "QVMover"};
    // Stops here on a different count, since the loop below indexes names and the registry with
    // the same i.
    ASSERT_EQ(n, std::size(names));
    for (size_t i = 0; i < n; ++i) {
        EXPECT_EQ(r.entryAt(i).name, names[i]);
        // The factory returns a bare new object, so the caller has to take ownership of it.
        std::unique_ptr<QVWidget> made(r.entryAt(i).create());
        ASSERT_NE(made, nullptr) << names[i];
        EXPECT_EQ(made->getTypeId(), r.entryAt(i).typeId) << names[i];
        EXPECT_EQ(r.entryAt(i).valueType, 0) << names[i];
    }
    registerWidgetFactories(r);
    // A repeated registerFactory call would add entries even when refused, so the unchanged count
    // shows that the second batch is skipped.
    EXPECT_EQ(r.entryCount(), n);
    const WidgetFactoryEntry* box = r.findFactory("QVBoxLayout");
    ASSERT_NE(box, nullptr);
    std::unique_ptr<QVWidget> w(box->create());
    EXPECT_EQ(w->getTypeId(), QVBoxLayout::staticTypeId());
    EXPECT_EQ(box->typeId, QVBoxLayout::staticTypeId());
}

} // namespace
} // namespace qv
