#include <gtest/gtest.h>

#include "test_widgets.h"

using namespace qv;
using namespace qv::test;

using WidgetValueTest = WidgetTest;

TEST_F(WidgetValueTest, ConnectedWidgetsStayInSync) {
    LoggingWidget a("a"), b("b");
    a.value = 1;
    a.setConnection(QVID("check"), false);
    bool global = false;
    EXPECT_EQ(a.getConnectionName(&global), QVID("check"));
    EXPECT_TRUE(global); // no group root in scope: the global table
    b.setConnection(QVID("check"), false);
    EXPECT_EQ(b.value, 1); // takes the value on connection
    ASSERT_NE(a.getExtension(), nullptr);
    b.value = 0;
    b.getExtension()->takeFromWidget(&b);
    EXPECT_EQ(a.value, 0);
    const int bSets = b.setCount;
    a.value = 1;
    a.getExtension()->takeFromWidget(&a);
    EXPECT_EQ(b.value, 1);
    EXPECT_EQ(b.setCount, bSets + 1);
    // Disconnecting releases the record; the other stays connected.
    a.setConnection(QVID(), false);
    EXPECT_EQ(a.getExtension(), nullptr);
    b.value = 0;
    b.getExtension()->takeFromWidget(&b);
    EXPECT_EQ(a.value, 1);
}

TEST_F(WidgetValueTest, GroupRootTableAndTeardown) {
    QVWidget root;
    auto* group = new QVWidget;
    auto* a = new LoggingWidget("a");
    auto* b = new LoggingWidget("b");
    root.insertChild(group, 0, nullptr, 0);
    group->insertChild(a, 0, nullptr, 0);
    group->insertChild(b, 0, nullptr, 0);
    group->groupId = a->groupId = b->groupId = QVID("g");
    group->setIsGroupRoot(true);
    a->valueKind = b->valueKind = WidgetValue::kInt;
    a->value = 5;
    a->setConnection(QVID("v"), false);
    b->setConnection(QVID("v"), false);
    EXPECT_EQ(b->value, 5);
    bool global = true;
    EXPECT_EQ(a->getConnectionName(&global), QVID("v"));
    EXPECT_FALSE(global);
    EXPECT_EQ(ctx().globalWidgetValues.count(), 0u);
    // Turning the root off deletes its values, which disconnects the widgets.
    group->setIsGroupRoot(false);
    EXPECT_EQ(a->getConnectionName(), QVID());
    EXPECT_EQ(group->getExtension(), nullptr);
    a->value = 9;
    a->getExtension()->takeFromWidget(a);
    EXPECT_EQ(b->value, 5);
}

TEST_F(WidgetValueTest, ValueKindsApplyAndUnsupportedKindsRefuse) {
    LoggingWidget w;
    WidgetValue* v = WidgetValue::getOrCreate(ctx().globalWidgetValues, QVID("d"), WidgetValue::kDouble);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(WidgetValue::getOrCreate(ctx().globalWidgetValues, QVID("d"), WidgetValue::kInt), v);
    v->value.setDouble(-3.7);
    EXPECT_TRUE(v->applyToWidget(&w));
    EXPECT_EQ(w.value, -3);
    WidgetValue odd(QVID("odd"), 6, nullptr);
    EXPECT_FALSE(odd.applyToWidget(&w));
    EXPECT_EQ(odd.busy, 0);
}

TEST_F(WidgetValueTest, GroupsAndMembers) {
    // root
    //   scope (group root, id g)
    //     m1 m2 m3 (id g), x (no group)
    //   stray (id g, outside the scope)
    QVWidget root;
    auto* scope = new QVWidget;
    root.insertChild(scope, 0, nullptr, 0);
    QVWidget* m[3];
    for (auto*& w : m) {
        w = new QVWidget;
        w->groupId = QVID("g");
        scope->insertChild(w, 0, nullptr, 0);
    }
    auto* x = new QVWidget;
    scope->insertChild(x, 0, nullptr, 0);
    auto* stray = new QVWidget;
    stray->groupId = QVID("g");
    root.insertChild(stray, 0, nullptr, 0);
    scope->groupId = QVID("g");
    scope->setIsGroupRoot(true);

    EXPECT_TRUE(QVWidget::isInSameGroup(m[0], m[2]));
    EXPECT_FALSE(QVWidget::isInSameGroup(m[0], stray));
    EXPECT_FALSE(QVWidget::isInSameGroup(m[0], x));
    EXPECT_FALSE(QVWidget::isInSameGroup(m[0], nullptr));
    // Ungrouped widgets are scoped by their tree's root: one group within a
    // tree (or under one group root of id 0), none across trees.
    auto* loose = new QVWidget;
    root.insertChild(loose, 0, nullptr, 0);
    EXPECT_EQ(loose->getGroupScope(), &root);
    EXPECT_TRUE(QVWidget::isInSameGroup(x, loose));
    QVWidget lonely;
    EXPECT_EQ(lonely.getGroupScope(), &lonely);
    EXPECT_FALSE(QVWidget::isInSameGroup(x, &lonely));
    auto* panel = new QVWidget;
    root.insertChild(panel, 0, nullptr, 0);
    panel->setIsGroupRoot(true);
    auto* inPanel = new QVWidget;
    panel->insertChild(inPanel, 0, nullptr, 0);
    EXPECT_EQ(inPanel->getGroupScope(), panel);
    EXPECT_FALSE(QVWidget::isInSameGroup(inPanel, loose));

    EXPECT_EQ(m[0]->findGroupMemberFrom(false, nullptr), m[1]);
    EXPECT_EQ(m[2]->findGroupMemberFrom(false, nullptr), nullptr);
    EXPECT_EQ(m[2]->findGroupMemberFrom(true, nullptr), scope);
    EXPECT_EQ(m[0]->findLastGroupMember(nullptr), m[2]);
    EXPECT_EQ(m[1]->getPreviousGroupMember(false), m[0]);
    EXPECT_EQ(m[0]->getPreviousGroupMember(true), m[2]);
    EXPECT_EQ(x->findGroupMemberFrom(true, nullptr), nullptr);
}

namespace {

// Counts the layers the context hands back.
struct LayerServices : WidgetServices {
    std::vector<uint16_t> released;
    void releaseLayer(uint16_t handle) override { released.push_back(handle); }
};

} // namespace

// A recycled list row gives back every pooled record: another row's value,
// transform and sizes must not show through it when it is bound again.
TEST_F(WidgetValueTest, ARecycledWidgetGivesItsPooledRecordsBack) {
    LayerServices services;
    ctx().services = &services;
    LoggingWidget row("row"), other("other");
    row.valueKind = other.valueKind = WidgetValue::kInt;
    row.value = 3;
    row.setConnection(QVID("level"), false);
    other.setConnection(QVID("level"), false);
    RenderTransform turned;
    turned.rotation = 90;
    row.setRenderTransform(turned);
    LayoutParams lp;
    lp.prefWidth = 40;
    row.setLayoutParams(lp);
    row.layerHandle = 12;

    QVWidget::resetForReuse(&row);
    EXPECT_EQ(row.getRenderTransform(), nullptr);
    EXPECT_EQ(row.getLayoutParams(), nullptr);
    EXPECT_EQ(row.getExtension(), nullptr);
    EXPECT_EQ(row.getConnectionName(), QVID());
    EXPECT_EQ(row.layerHandle, kNoHandle);
    EXPECT_EQ(services.released, std::vector<uint16_t>{12});
    // The value it was connected to no longer reaches it.
    const int sets = row.setCount;
    other.value = 8;
    other.getExtension()->takeFromWidget(&other);
    EXPECT_EQ(row.setCount, sets);
    EXPECT_EQ(row.value, 3);
    ctx().services = nullptr;
}
