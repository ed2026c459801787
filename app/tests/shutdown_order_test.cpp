// The end of a UI session as the back end runs it: every UI context is
// stopped and released, then the environment shuts down and destroys the
// shared style sheets. Nothing that outlives the sheets may still hold one
// (AddressSanitizer watches the frees), and a second session, as a plug-in
// opens its editor again, loads them afresh.
#include <gtest/gtest.h>

#include <string>

#include "app/process_env.h"
#include "app/static_registration.h"
#include "app/ui_context.h"
#include "process_test_support.h"
#include "ui/core/viewport_root.h"
#include "ui/core/widget.h"
#include "ui/css/style_context_holder.h"
#include "ui/css/style_engine.h"
#include "ui/css/style_loading.h"
#include "ui/widgets/windows/css_root_widget.h"

namespace {

using qv::QVWidget;

constexpr const char* kSharedSheet = ".panel { color: #102030; }\n"
                                     "@keyframes pulse { from { opacity: 0; } to { opacity: 1; } }\n"
                                     ".pulse { animation: pulse 1s infinite; }\n";
constexpr const char* kOwnSheet = ".inner { background-color: #405060; }\n";

class SessionEnd : public ::testing::Test {
protected:
    void SetUp() override {
        qv::installFrameworkLibraries();
        // New style contexts register with this environment, as with the
        // programs' one.
        savedRegistrar_ = qv::StyleContext::registrar;
        savedRegisterNew_ = qv::StyleContext::registerNew;
        qv::StyleContext::registrar = &env;
        qv::StyleContext::registerNew = [](void* e) {
            return static_cast<qv::ProcessEnv*>(e)->createOwnedStyleContext();
        };
    }
    void TearDown() override {
        qv::StyleContext::registrar = savedRegistrar_;
        qv::StyleContext::registerNew = savedRegisterNew_;
        qv::installDrawingLayer(nullptr);
    }

    // One session: start, a styled tree in each of two UI contexts
    // (styles resolved and an animation running), and the end in the back
    // end's order. The second context goes first, as a closed plug-in
    // window's does, and its style contexts wait in the released queue;
    // one subtree's own context is still held when the session ends.
    void runSession(qv::ProcessEnv& env) {
        qv::UIContext* first = env.allocateUIContextSlot();
        ASSERT_NE(first, nullptr);
        qv::setCurrentUIContext(first);
        env.initialize(&backend, nullptr, {});
        first->attach();
        qv::UIContext* second = env.allocateUIContextSlot();
        ASSERT_NE(second, nullptr);
        for (qv::UIContext* c : {first, second}) {
            qv::setCurrentUIContext(c);
            if (c != first) c->attach();
            buildStyledTree(*c);
            for (int i = 0; i < 3; ++i) frame(env);
        }
        ASSERT_NE(ownContext_, nullptr);
        qv::css::StyleContextPtr held(ownContext_);
        EXPECT_FALSE(qv::css::sharedStyleSheets().empty()) << "the sheets are shared";
        qv::setCurrentUIContext(second);
        second->detach();
        env.releaseUIContext(second);
        qv::setCurrentUIContext(first);
        first->detach();
        env.releaseUIContext(first);
        env.shutdown();
        EXPECT_TRUE(qv::css::sharedStyleSheets().empty());
        for (qv::StyleContext* c : env.styleContexts()) {
            auto* engine = dynamic_cast<qv::css::EngineStyleContext*>(c);
            if (engine) {
                EXPECT_TRUE(engine->sheetList().empty()) << "a context kept a sheet past shutdown";
            }
        }
        EXPECT_TRUE(static_cast<qv::css::EngineStyleContext*>(held.get())->sheetList().empty());
    }
    void buildStyledTree(qv::UIContext& c) {
        auto* rootContext = dynamic_cast<qv::css::EngineStyleContext*>(c.styleContext());
        ASSERT_NE(rootContext, nullptr);
        ASSERT_TRUE(qv::css::loadStyleSheetText(rootContext, kSharedSheet, 200));
        qv::Viewport* v = c.viewports().getActiveViewport();
        ASSERT_NE(v, nullptr);
        v->visible = true;
        QVWidget* content = v->root->getContentRoot();
        auto* panel = new QVWidget();
        panel->addClass(QVID("panel"));
        panel->addClass(QVID("pulse"));
        content->insertChild(panel, 0, nullptr, 0);
        panel->setRect({0, 0, 300, 200});
        // A subtree with a context of its own that also reads the parent's sheets.
        auto* own = new qv::QVCSSRootWidget();
        own->holder.inheritParentSheets = true;
        panel->insertChild(own, 0, nullptr, 0);
        own->setRect({10, 10, 100, 50});
        ASSERT_TRUE(own->addStyleSheetText(kOwnSheet, 200));
        ASSERT_TRUE(qv::css::loadStyleSheetText(
            dynamic_cast<qv::css::EngineStyleContext*>(own->getStyleContext()), kSharedSheet, 100));
        ownContext_ = own->getStyleContext();
        auto* inner = new QVWidget();
        inner->addClass(QVID("inner"));
        inner->addClass(QVID("panel"));
        own->insertChild(inner, 0, nullptr, 0);
        inner->setRect({0, 0, 50, 20});
    }
    void frame(qv::ProcessEnv& env) {
        backend.now += 1.0 / 60.0;
        env.updateFrameTiming();
        qv::processInputQueue(env);
    }

    kmo_test::RecordingBackend backend;
    qv::ProcessEnv env;
    qv::StyleContext* ownContext_ = nullptr;
    void* savedRegistrar_ = nullptr;
    qv::StyleContext* (*savedRegisterNew_)(void*) = nullptr;
};

TEST_F(SessionEnd, ReleasedContextsGiveTheirSheetsBackBeforeTheSheetsGo) {
    runSession(env);
    EXPECT_EQ(env.sheetsInUseAtShutdown(), 0u) << "a context still used a sheet the shutdown destroyed";
    // A plug-in's editor opens again in the same process.
    runSession(env);
    EXPECT_EQ(env.sheetsInUseAtShutdown(), 0u) << "the second session";
}

} // namespace
