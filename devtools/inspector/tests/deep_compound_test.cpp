// Reading a field through a chain of compound rows: as deep as the path
// allows, and refused one level deeper.
#include <gtest/gtest.h>

#include <memory>

#include "devtools/inspector/property_tree_source.h"
#include "ui/core/widget_context.h"
#include "ui/properties/build_guard.h"
#include "ui/properties/property_detail.h"
#include "ui/properties/property_view.h"

namespace qv::test {

// Deep<N> wraps N structs around a single int, so Deep<2> holds its value at inner.inner.v.
template <int N> struct Deep { Deep<N - 1> inner; };
template <> struct Deep<0> { int32_t v = 0; };

template <int N> class DeepWidget : public QVWidget {
    QVOBJECT_NAMED("DeepWidget", QVWidget)

public:
    // The statics belong to one instantiation, so each N has its own table. The table is given a
    // raw pointer, and the static unique_ptr keeps the property alive behind it.
    PropertyTable* getProperties() override {
        static PropertyTable t(widgetPropertyTable());
        static TableFillOnce filled;
        static std::unique_ptr<PropertyBase> deep;
        filled.run([] {
            deep.reset(newDetailProperty("deep", &DeepWidget::value, &DeepWidget::value, "DeepWidget"));
            t.addProperty(deep.get());
        });
        return &t;
    }
    Deep<N> value;
};

} // namespace qv::test

// Describes one level: the field "inner" has type Deep<N - 1>, which has its own registration, so
// the chain of rows continues down to Deep<0>. A specialisation must stand in a namespace that
// encloses the template, hence the break out of qv::test.
template <int N> struct qv::SubPropertyRegistration<qv::test::Deep<N>, void> {
    static void run(MultiPropertyBase& owner) {
        using D = qv::test::Deep<N>;
        static std::unique_ptr<PropertyBase> p(newDetailProperty<D&>("inner", &D::inner, &D::inner, "Deep"));
        owner.appendSubProperty(p.get());
    }
};
// Ends the recursion, as Deep<0> has no inner and offers "v" instead.
template <> struct qv::SubPropertyRegistration<qv::test::Deep<0>, void> {
    static void run(MultiPropertyBase& owner) {
        using D = qv::test::Deep<0>;
        static std::unique_ptr<PropertyBase> p(newDetailProperty<D&>("v", &D::v, &D::v, "Deep"));
        owner.appendSubProperty(p.get());
    }
};

namespace qv::test {
namespace {

// The leaf row "v" under the "deep" row, and its depth below it.
PropertyRowRef leafOf(PropertyTreeItemSource& s, int32_t& depth) {
    PropertyTree& t = s.rows();
    uint16_t h = t.links(t.root).firstChild;
    for (; h != PropertyTree::kNone; h = t.links(h).nextSibling)
        if (t.data(h).target.property && t.data(h).target.property->key().sv() == "deep") break;
    depth = 0;
    // Below "deep" each level has one field, so following first children reaches the leaf. If no
    // row has that key, the handle is kNone and depth stays 0.
    while (h != PropertyTree::kNone && t.hasChildren(h)) {
        h = t.links(h).firstChild;
        ++depth;
    }
    return {&t, h};
}

template <int N> void readThroughRows(bool expected) {
    ScopedWidgetContext scoped;
    DeepWidget<N> w;
    Deep<0>* leaf = nullptr;
    // The member chain is written out by hand for 32 and 33 levels. A wrong number of steps would
    // not compile, because only Deep<0> converts to the type of leaf.
    if constexpr (N == 32)
        leaf = &w.value.inner.inner.inner.inner.inner.inner.inner.inner.inner.inner.inner.inner.inner.inner
                    .inner.inner.inner.inner.inner.inner.inner.inner.inner.inner.inner.inner.inner.inner.inner
                    .inner.inner.inner;
    else
        leaf = &w.value.inner.inner.inner.inner.inner.inner.inner.inner.inner.inner.inner.inner.inner.inner
                    .inner.inner.inner.inner.inner.inner.inner.inner.inner.inner.inner.inner.inner.inner.inner
                    .inner.inner.inner.inner;
    leaf->v = 17;
    PropertyTreeItemSource source;
    source.setWidget(&w);
    int32_t depth = 0;
    const PropertyRowRef r = leafOf(source, depth);
    // N rows named "inner" plus the row "v", so 33 for N = 32.
    ASSERT_EQ(depth, N + 1);
    // The -1 shows whether a refused read left the storage alone.
    int32_t got = -1;
    PropertyTransferGet get{&got, false};
    EXPECT_EQ(source.accessRowValue(r, kTransferGet, &get), expected);
    EXPECT_EQ(got, expected ? 17 : -1);
    const int32_t nine = 9;
    EXPECT_EQ(source.accessRowValue(r, kTransferSet, const_cast<int32_t*>(&nine)), expected);
    // Read from the struct directly, so a write that reports failure but still changes the field
    // is caught.
    EXPECT_EQ(leaf->v, expected ? 9 : 17);
    source.setWidget(nullptr);
}

TEST(PropertyPathDepth, ThirtyTwoLevelsAreReadAndWritten) {
    readThroughRows<32>(true);
}

TEST(PropertyPathDepth, ADeeperPathIsRefused) {
    readThroughRows<33>(false);
}

} // namespace
} // namespace qv::test
