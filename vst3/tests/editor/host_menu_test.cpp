// The parameter menu in the host's own menu: the request's items and
// flags, the fall-back to the editor's popup, dropped requests, and each
// host menu acting on its own parameter.
#include <cstring>

#include "instrument_ui/editor.h"
#include "instrument_ui/param_binder.h"
// clang-format off
#include "editor/editor_fixture.h"
// clang-format on

namespace {

using namespace mini_host;

// One menu row as the tests write it. The code is unsigned here so that values like 0xFFFF0001
// need no cast; the host's menu carries it as a signed tag.
struct ItemRow {
    const char* text;
    uint32_t code;
    uint32_t flags;
};

// Builds the request the editor would publish, in its packed form. The parameter is an index into
// the runtime's table, not the id the host knows it by. Each row raises r.count by one, so an
// empty list adds no items.
qva::ContextMenuRequest request(uint32_t parameter, std::initializer_list<ItemRow> rows, float x = 10,
                                float y = 20) {
    qva::EditorMenuRequest r;
    r.parameter = parameter;
    r.x = x;
    r.y = y;
    for (const ItemRow& row : rows) {
        qva::EditorMenuItemRecord& item = r.items[r.count++];
        // Copies at most one byte less than the field holds, so longer text is cut and the last
        // byte stays as the record was created.
        std::strncpy(item.text, row.text, sizeof item.text - 1);
        item.code = row.code;
        item.flags = row.flags;
    }
    qva::ContextMenuRequest out;
    qva::packMenuRequest(r, out);
    return out;
}

// Runs the menu path without a window or a view: a test publishes a request to the runtime itself
// and calls show() where an open editor would have its tick do so.
class HostMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(instance.start());
        instance.controller()->setComponentHandler(&handler);
    }
    void TearDown() override { instance.controller()->setComponentHandler(nullptr); }
    bool show(float scale = 1.0f) { return instance.plugin().showHostContextMenu(nullptr, scale); }
    qva::PluginRuntime& rt() { return instance.runtime(); }

    // Declared before the instance, so it is destroyed after it: members go in reverse order.
    RecordingHandler3 handler;
    Instance instance;
};

TEST_F(HostMenuTest, TheHostsMenuGetsTheEditorsItemsWithTheirFlags) {
    rt().publishContextMenuRequest(
        request(3,
                {{"Own item", 7, 0},
                 {"", 0, qva::kEditorMenuSeparator},
                 {"Set to Default", 0xFFFF0001, 0},
                 {"Learn MIDI CC", 0xFFFF0002, qva::kEditorMenuChecked},
                 {"Locked", 9, qva::kEditorMenuDisabled | qva::kEditorMenuChecked}},
                10.0f, 20.2f));
    ASSERT_TRUE(show(1.5f));
    ASSERT_EQ(handler.menus.size(), 1u);
    EXPECT_EQ(handler.menuIds[0], rt().parameters().row(3).id);
    RecordingMenu& menu = *handler.menus[0];
    struct Want {
        const char* text;
        // The host's flags are 1 for a separator, 2 for disabled and 4 for checked, so "Locked",
        // both disabled and checked, expects 2 + 4 = 6. The tag keeps the code's bits: 0xFFFF0001
        // becomes -65535.
        int32_t tag, flags;
    } want[] = {{"Own item", 7, 0},
                {"", 0, 1},
                {"Set to Default", int32_t(0xFFFF0001), 0},
                {"Learn MIDI CC", int32_t(0xFFFF0002), 4},
                {"Locked", 9, 6}};
    ASSERT_EQ(menu.items.size(), std::size(want));
    for (size_t k = 0; k < std::size(want); ++k) {
        EXPECT_EQ(menu.text(k), want[k].text);
        EXPECT_EQ(menu.items[k].item.tag, want[k].tag) << k;
        EXPECT_EQ(menu.items[k].item.flags, want[k].flags) << k;
    }
    ASSERT_EQ(menu.popups.size(), 1u);
    // The request's point times the scale, in whole pixels: 10 x 1.5 = 15, and 20.2 x 1.5 = 30.3
    // becomes 30.
    EXPECT_EQ(menu.popups[0], std::make_pair(15, 30));
    EXPECT_EQ(menu.refs, 0) << "the plug-in released the menu";
    EXPECT_FALSE(show()) << "the request was taken";
}

TEST_F(HostMenuTest, ARequestWithoutItemsStillPopsTheHostsMenuUp) {
    // An empty request still counts, since a host may put entries of its own in the menu.
    rt().publishContextMenuRequest(request(0, {}));
    ASSERT_TRUE(show());
    ASSERT_EQ(handler.menus.size(), 1u);
    EXPECT_TRUE(handler.menus[0]->items.empty());
    EXPECT_EQ(handler.menus[0]->popups.size(), 1u);
}

TEST_F(HostMenuTest, WithoutAHostMenuTheRequestGoesBackToTheEditor) {
    RecordingHandler plain;
    struct Case {
        const char* name;
        bool noMenus;
        bool plainHandler;
    } cases[] = {{"createContextMenu gives null", true, false}, {"no IComponentHandler3", false, true}};
    for (const Case& c : cases) {
        handler.noMenus = c.noMenus;
        if (c.plainHandler) instance.controller()->setComponentHandler(&plain);
        rt().publishContextMenuRequest(request(4, {{"Set to Default", 0xFFFF0001, 0}}));
        EXPECT_FALSE(show()) << c.name;
        qva::ContextMenuRequest back;
        // show() takes the request before it knows whether the host offers a menu, so on refusal
        // it must be there again for the editor's own popup.
        ASSERT_TRUE(rt().fetchContextMenuRequest(back)) << c.name;
        EXPECT_EQ(qva::unpackMenuRequest(back).parameter, 4u);
        EXPECT_TRUE(handler.menus.empty());
    }
}

TEST_F(HostMenuTest, ARequestForAParameterPastTheTableIsDropped) {
    // Valid indices end at count() - 1, so count() is the first one past the table.
    rt().publishContextMenuRequest(request(rt().parameters().count(), {{"Set to Default", 0xFFFF0001, 0}}));
    EXPECT_FALSE(show());
    EXPECT_TRUE(handler.menuIds.empty());
    qva::ContextMenuRequest back;
    // Unlike a request the host has no menu for, this one is not handed back.
    EXPECT_FALSE(rt().fetchContextMenuRequest(back));
}

TEST_F(HostMenuTest, EachHostMenuActsOnItsOwnParameter) {
    rt().publishContextMenuRequest(request(2, {{"Set to Default", 0xFFFF0001, 0}}));
    ASSERT_TRUE(show());
    rt().publishContextMenuRequest(request(5, {{"Set to Default", 0xFFFF0001, 0}}));
    ASSERT_TRUE(show());
    ASSERT_EQ(handler.menus.size(), 2u);
    // The older menu is still open; the user chooses in it.
    EXPECT_EQ(handler.menus[0]->choose(0), kResultOk);
    int32_t index = -1, code = 0;
    ASSERT_TRUE(rt().takeMenuCommand(index, code));
    // Both menus use the same code, so only the index tells them apart: the first menu must still
    // give 2 although 5 was requested last.
    EXPECT_EQ(index, 2);
    EXPECT_EQ(uint32_t(code), 0xFFFF0001u);
    EXPECT_EQ(handler.menus[1]->choose(0), kResultOk);
    ASSERT_TRUE(rt().takeMenuCommand(index, code));
    EXPECT_EQ(index, 5);
}

TEST_F(HostMenuTest, SetToDefaultReachesTheHostAsAWholeGesture) {
    const uint32_t p = 6;
    rt().setParameter(p, rt().parameters().row(p).maximum);
    // Sends what setParameter left pending, so that after the clear the handler records only the
    // calls the menu choice causes.
    instance.plugin().flushHostNotifications();
    handler.calls.clear();
    qv::ParamBinder binder;
    binder.attachRuntime(&rt());
    rt().publishContextMenuRequest(request(p, {{"Set to Default", 0xFFFF0001, 0}}));
    ASSERT_TRUE(show());
    // Choosing only leaves a command in the runtime. The poll applies it and the flush then tells
    // the host, so the order of these three matters.
    handler.menus[0]->choose(0);
    binder.poll(nullptr); // the binder's idle takes the command
    instance.plugin().flushHostNotifications();
    EXPECT_FLOAT_EQ(rt().parameters().plain(int32_t(p)), rt().parameters().row(p).defaultValue);
    // One begin, one perform and one end, all for the same parameter id.
    ASSERT_EQ(handler.calls.size(), 3u);
    const ParamID id = rt().parameters().row(p).id;
    EXPECT_EQ(handler.calls[0].kind, 'b');
    EXPECT_EQ(handler.calls[1].kind, 'p');
    EXPECT_EQ(handler.calls[2].kind, 'e');
    for (const HandlerCall& c : handler.calls) EXPECT_EQ(c.id, id);
    binder.detach();
}

TEST(HostMenuLife, AMenuHeldPastTerminateDoesNothing) {
    RecordingHandler3 handler;
    // On the heap, so that the test can destroy it while the handler and its recorded menu live
    // on.
    auto instance = std::make_unique<Instance>();
    ASSERT_TRUE(instance->start());
    instance->controller()->setComponentHandler(&handler);
    instance->runtime().publishContextMenuRequest(request(1, {{"Set to Default", 0xFFFF0001, 0}}));
    ASSERT_TRUE(instance->plugin().showHostContextMenu(nullptr, 1.0f));
    instance->component()->terminate();
    EXPECT_EQ(handler.menus[0]->choose(0), kResultOk);
    int32_t index = -1, code = 0;
    // The choice made after terminate was answered with kResultOk but left no command.
    EXPECT_FALSE(instance->runtime().takeMenuCommand(index, code));
    // The object goes while the host still holds the menu's target.
    instance.reset();
    EXPECT_EQ(handler.menus[0]->choose(0), kResultOk);
    handler.menus[0]->close();
}

} // namespace
