#include "app/process_env.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "ui/css/style_engine.h"
#include "ui/css/style_loading.h"

#include <algorithm>
#include <atomic>

#include "app/clipboard.h"
#include "app/static_registration.h"
#include "app/ui_context.h"
#include "base/wake_up.h"
#include "platform/clipboard_backend.h"
#include "process_test_support.h"

namespace {

using kmo_test::callLog;
using kmo_test::InitializedEnv;

// Registered before main, as the instrument registers its factory.
kmo_test::RecordingFactory gFactory;
// Defined after gFactory on purpose: objects in one source file are constructed from top to
// bottom, so the factory exists by the time its address is registered.
qv::FactoryRegistration gFactoryRegistration(&gFactory);

// Gives the first position of the entry, or the log's size when it is absent. The native-data
// check relies on the second case to show that a call was not made.
size_t indexOf(const std::string& entry) {
    auto& log = callLog();
    return size_t(std::find(log.begin(), log.end(), entry) - log.begin());
}

TEST(ProcessEnv, InitializeAndShutdownRunTheirStepsInOrder) {
    // The log is shared by the whole test program, so entries left by earlier tests have to go
    // before positions mean anything.
    callLog().clear();
    {
        InitializedEnv e;
        EXPECT_TRUE(e.env.isInitialized());
        EXPECT_EQ(e.env.uiThreadMarker(), qv::ProcessEnv::kUIThreadMarker);
        // Start-up: features, native data, application, then the drawing context.
        const char* order[] = {"backend.features", "factory.create(0)",   "app.configureRenderer",
                               "layer.create",     "layer.clearOptional", "layer.flipY(1)",
                               "layer.recycle"};
        for (size_t i = 1; i < std::size(order); ++i)
            EXPECT_LT(indexOf(order[i - 1]), indexOf(order[i])) << order[i - 1] << " before " << order[i];
        // The platform description does not ask to keep native data.
        EXPECT_EQ(indexOf("backend.nativeData"), callLog().size());
        EXPECT_EQ(e.env.backendExtra(), 0u);
        EXPECT_EQ(e.env.rendererConfig().flag, 7); // the application's hook changed it
        // Start-up creates a single application, which serves as both the first and the spare one
        // until a UI context takes it.
        EXPECT_EQ(e.env.firstApplication(), e.env.spareApplication());
        EXPECT_TRUE(e.env.fontRegistry().isInitialized());
        EXPECT_NE(jx::virtualFileSystem().memoryFileSystem(), nullptr);
        EXPECT_EQ(qv::threadDrawingLayer(), &e.layer);
        EXPECT_EQ(qv::boundBackend(), &e.backend);

        // Emptied again, so that the positions below count from the start of the shutdown.
        callLog().clear();
        e.env.shutdown();
        const char* down[] = {"layer.releaseTextureCache", "app.deleted", "layer.releaseAllTextures",
                              "layer.destroy"};
        for (size_t i = 1; i < std::size(down); ++i)
            EXPECT_LT(indexOf(down[i - 1]), indexOf(down[i])) << down[i - 1] << " before " << down[i];
        EXPECT_FALSE(e.env.isInitialized());
        EXPECT_EQ(e.env.firstApplication(), nullptr);
        EXPECT_EQ(e.env.renderer(), nullptr);
        EXPECT_EQ(e.env.backend(), nullptr);
        EXPECT_EQ(qv::threadDrawingLayer(), nullptr);
        EXPECT_FALSE(e.env.fontRegistry().isInitialized());
        EXPECT_EQ(jx::virtualFileSystem().memoryFileSystem(), nullptr);
        EXPECT_TRUE(e.env.threadPool().isShutDown());
    }
    // Read after the inner block, when the environment itself is gone too, so an application
    // leaked by either shutdown or destruction would still be counted here.
    EXPECT_EQ(kmo_test::RecordingApp::alive(), 0);
}

// The back end asks for features 0x7; a renderer without one of them
// clears the Core's renderer-features flag. Shutdown switches queueing off,
// so a late notification goes at once instead of waiting in the queue; a
// new start queues again.
TEST(ProcessEnv, RendererFeaturesAndTheInputCoreAtShutdown) {
    struct Case {
        // kept is what remains of the capabilities after masking with the requested 0x7. 0x5 lacks
        // one bit, so the flag is off; 0xF has a bit nobody asked for, which is dropped to give
        // 0x7 with the flag on.
        uint32_t capabilities, kept;
        bool flag;
    };
    for (const Case& c : {Case{0x7, 0x7, true}, Case{0x5, 0x5, false}, Case{0xF, 0x7, true}}) {
        kmo_test::RecordingBackend backend;
        kmo_test::RecordingDrawingLayer layer;
        layer.capabilities = c.capabilities;
        // The address of this int serves as the renderer pointer. It is an identity to pass around
        // and must not be used as a real renderer.
        int rendererTag = 0;
        qv::installDrawingLayer(&layer);
        qv::ProcessEnv env;
        env.initialize(&backend, reinterpret_cast<qv::RendererI*>(&rendererTag), {});
        EXPECT_EQ(env.core().rendererFeatures, c.kept) << c.capabilities;
        EXPECT_EQ((env.core().flagWord & qv::Core::kFlagRendererFeatures) != 0, c.flag) << c.capabilities;
        EXPECT_TRUE(env.core().queueing);
        // Leaves a modifier held down, so that the zero after shutdown shows a reset and not just
        // an untouched default.
        env.core().modifiers = qv::kModCtrl;
        env.shutdown();
        EXPECT_FALSE(env.core().queueing);
        EXPECT_EQ(env.core().modifiers, 0);
        env.core().postPointerMove(nullptr, 1, 2, 0);
        EXPECT_TRUE(env.core().inputQueue.empty()) << "dispatched at once";
        // The same environment can be started again after a shutdown, and queueing has to come
        // back on with it.
        env.initialize(&backend, reinterpret_cast<qv::RendererI*>(&rendererTag), {});
        EXPECT_TRUE(env.core().queueing);
        env.shutdown();
        // The layer lives inside this loop pass, so its global pointer is cleared before the next
        // pass builds another.
        qv::installDrawingLayer(nullptr);
    }
}

TEST(ProcessEnv, ClockAndTexturesAnswerNeutralValuesWithoutABackEnd) {
    qv::ProcessEnv env;
    EXPECT_EQ(qv::ProcessEnv::currentTime(), 0.0);
    EXPECT_EQ(env.renderer(), nullptr);
    // No drawing layer is installed on this thread, so creating a texture gives the invalid handle
    // instead of failing harder.
    EXPECT_EQ(qv::createTexture(4, 4, nullptr, 1, 0), qv::kInvalidTexture);
    EXPECT_EQ(qv::textureSize(qv::kInvalidTexture).width, 0);
    EXPECT_TRUE(qv::releaseTexture(3)); // nothing to release on a thread without a drawing context
    EXPECT_EQ(qv::rendererKind(), 0);
    // Services that need no back end work before initialisation.
    EXPECT_TRUE(env.stringTable().setString(::QVID("k"), jx::ImmutableString("v")));
    EXPECT_EQ(std::string(env.stringTable().getString(::QVID("k")).sv()), "v");
    std::atomic<int> ran{0};
    EXPECT_TRUE(env.threadPoolWithWorkers(1).enqueue([&] { ran.fetch_add(1); }));
    // Shutting down runs what is queued and joins the worker, so the counter below can be read
    // without any further waiting.
    env.threadPool().shutdown();
    EXPECT_EQ(ran.load(), 1); // queued jobs run before the workers are joined
    // The drawing job runner runs inline once the pool refuses.
    int inline_ = 0;
    // The pool no longer takes jobs, so the job has run on this thread by the time the call
    // returns. That is why a plain int is enough here, where the pooled job needed an atomic.
    qv::ProcessEnv::vgRunAsync(
        &env, [](void* p) { ++*static_cast<int*>(p); }, &inline_);
    EXPECT_EQ(inline_, 1);
}

TEST(ProcessEnv, FrameTimingStartsAt60HzAndAveragesTheLast120Deltas) {
    InitializedEnv e;
    e.backend.now = 1.0;
    // The first update has no earlier time to subtract, so the delta is taken as 1/60 of a second.
    e.env.updateFrameTiming();
    EXPECT_DOUBLE_EQ(e.env.frameDelta(), 1.0 / 60.0);
    for (int i = 1; i <= 200; ++i) {
        // The clock runs on without a jump where the pace changes: 1.80 at i = 80, then 1.82 at i
        // = 81. Frames 81 to 200 give exactly 120 deltas of 0.02, so one of the earlier 0.01 steps
        // still in the average would show.
        e.backend.now = 1.0 + (i <= 80 ? i * 0.01 : 0.8 + (i - 80) * 0.02);
        e.env.updateFrameTiming();
    }
    EXPECT_NEAR(e.env.frameDelta(), 0.02, 1e-9);
    EXPECT_NEAR(e.env.averageDelta(), 0.02, 1e-9); // the last 120 frames were all 20 ms
    // A delta of zero answers 0 frames per second instead of dividing by it.
    EXPECT_EQ(qv::ProcessEnv::framesPerSecond(0.0), 0.0);
    EXPECT_DOUBLE_EQ(qv::ProcessEnv::framesPerSecond(0.02), 50.0);
}

TEST(ProcessEnv, SixteenUIContextsAtMostAndReleaseKeepsTheDenseOrder) {
    InitializedEnv e;
    // Starts with no current context, so the check further down shows that creating the first one
    // made it current and the next fifteen did not replace it.
    qv::setCurrentUIContext(nullptr);
    std::vector<qv::UIContext*> contexts;
    for (int i = 0; i < 16; ++i) {
        qv::UIContext* c = e.env.allocateUIContextSlot();
        ASSERT_NE(c, nullptr) << i;
        EXPECT_EQ(c->slotId(), i);
        contexts.push_back(c);
    }
    // The seventeenth request gets null, and the count stays at 16.
    EXPECT_EQ(e.env.allocateUIContextSlot(), nullptr);
    EXPECT_EQ(e.env.uiContextCount(), 16);
    // The first context took the spare application; the others got fresh ones.
    EXPECT_EQ(contexts[0]->application(), e.env.firstApplication());
    EXPECT_NE(contexts[1]->application(), nullptr);
    EXPECT_NE(contexts[1]->application(), contexts[0]->application());
    // Creating contexts leaves the first one current.
    EXPECT_EQ(qv::currentUIContext(), contexts[0]);

    // Releasing handle 3 swaps it with the last live handle (15).
    qv::setCurrentUIContext(contexts[3]);
    e.env.releaseUIContext(contexts[3]);
    EXPECT_EQ(e.env.uiContextCount(), 15);
    // Handles below the count are live and the rest are free. With the count now 15, handle 15
    // fills the gap at position 3, and the freed 3 is parked at position 15, where the next
    // allocation picks it up.
    EXPECT_EQ(e.env.denseHandles()[3], 15);
    EXPECT_EQ(e.env.denseHandles()[15], 3);
    EXPECT_EQ(qv::currentUIContext(), contexts[0]); // the context of dense[0]
    // The freed handle is the next one handed out.
    qv::UIContext* again = e.env.allocateUIContextSlot();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->slotId(), 3);
    while (e.env.uiContextCount() > 0) e.env.releaseUIContext(e.env.uiContextAt(0));
    // With no context left to fall back on, the current one becomes null and does not keep
    // pointing at a released context.
    EXPECT_EQ(qv::currentUIContext(), nullptr);
}

TEST(ProcessEnv, ContextLoggerIsDebugAtLevel2AndGoesToLevel3WithItsTwoSinksWhenAttached) {
    InitializedEnv e;
    qv::UIContext* c = e.env.allocateUIContextSlot();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(std::string(c->logger().name().sv()), "Debug");
    EXPECT_EQ(c->logger().level(), jx::kLogDebug);
    EXPECT_EQ(c->logger().sinkCount(), 0u);
    // Attaching does two things to the logger: it raises the threshold from debug to info and
    // connects the sinks. Detaching has to disconnect both sinks, and the memory sink then forgets
    // its logger.
    c->attach();
    EXPECT_EQ(c->logger().level(), jx::kLogInfo);
    EXPECT_EQ(c->logger().sinkCount(), 2u) << "standard error and the Log page's memory sink";
    EXPECT_EQ(c->debugLogSink().logger(), &c->logger());
    EXPECT_TRUE(c->isAttached());
    c->detach();
    EXPECT_EQ(c->logger().sinkCount(), 0u);
    EXPECT_EQ(c->debugLogSink().logger(), nullptr);
    // The process logger is separate from the contexts' loggers, and attaching a context leaves it
    // silent.
    EXPECT_EQ(std::string(e.env.processLogger().name().sv()), "Null");
    EXPECT_EQ(e.env.processLogger().level(), jx::kLogNever);
}

// What the context logs once attached is what the Log page shows; what
// the logger's level holds back reaches neither sink.
TEST(ProcessEnv, AnAttachedContextKeepsItsLogLinesForTheLogPage) {
    InitializedEnv e;
    qv::UIContext* c = e.env.allocateUIContextSlot();
    ASSERT_NE(c, nullptr);
    // The level would let a warning through, but no sink is connected yet, so the line is lost and
    // is not kept for later.
    c->logger().log(jx::kLogWarning, "before attaching");
    c->attach();
    c->logger().log(jx::kLogInfo, "started with %d voices", 3);
    c->logger().log(jx::kLogDebug, "below the level");
    c->logger().log(jx::kLogError, "no audio device");
    // Runs the context's message queue, so that anything the logging put off until then has
    // arrived before the sink is counted.
    c->messageQueue().processMessages();
    const jx::LogSinkMemory& sink = c->debugLogSink();
    // Two of the four lines remain: the warning came before the sinks were connected, and the
    // debug line is below the info level.
    ASSERT_EQ(sink.count(), 2);
    EXPECT_EQ(std::string(sink.entry(0)->text.sv()), "started with 3 voices");
    EXPECT_EQ(sink.entry(0)->level, jx::kLogInfo);
    EXPECT_EQ(std::string(sink.entry(1)->text.sv()), "no audio device");
    c->detach();
    c->logger().log(jx::kLogError, "after detaching");
    c->messageQueue().processMessages();
    // The entries stay readable after the detach, but the error logged since then has not joined
    // them.
    EXPECT_EQ(sink.count(), 2);
}

TEST(ProcessEnv, StyleContextsOwnedByTheEnvironmentGoWithTheirLastReference) {
    qv::ProcessEnv env;
    ASSERT_NE(env.defaultStyleContext(), nullptr);
    // The default context is itself an entry in the list, so the count begins at 1.
    EXPECT_EQ(env.styleContexts().size(), 1u);
    qv::StyleContext* extra = env.createOwnedStyleContext();
    EXPECT_EQ(env.styleContexts().size(), 2u);
    qv::StyleContext stranger;
    env.deleteStyleContext(&stranger); // not in the list: left alone
    EXPECT_EQ(env.styleContexts().size(), 2u);
    // This drops the last reference, which deletes the context, so extra must not be used after
    // this line.
    env.deleteStyleContext(extra);
    EXPECT_EQ(env.styleContexts().size(), 1u);
}

TEST(ProcessEnv, WithTheEngineEveryContextIsTheEnginesAndShutdownEmptiesThem) {
    // Has to come before the environment is built, because its default style context is made
    // through the factory installed here.
    qv::css::installStyleEngine();
    {
        InitializedEnv e;
        auto* def = dynamic_cast<qv::css::EngineStyleContext*>(e.env.defaultStyleContext());
        ASSERT_NE(def, nullptr);
        auto* other = dynamic_cast<qv::css::EngineStyleContext*>(e.env.createOwnedStyleContext());
        ASSERT_NE(other, nullptr);
        // An extra reference keeps this context alive through the shutdown, so its sheet list can
        // still be inspected. The release() near the end of the block gives it back.
        other->addRef();
        const std::string text = ":root { --a: red } .x { color: var(--a) }";
        ASSERT_TRUE(qv::css::loadStyleSheetText(def, text, 400));
        ASSERT_TRUE(qv::css::loadStyleSheetText(other, text, 400));
        // Both contexts loaded the same text, and they share one sheet instead of each holding a
        // parsed copy.
        EXPECT_EQ(qv::css::sharedStyleSheets().size(), 1u);
        const int32_t refs = def->refCount();
        const uint32_t generation = def->generation;
        e.env.shutdown();
        EXPECT_TRUE(qv::css::sharedStyleSheets().empty());
        EXPECT_TRUE(def->sheetList().empty());
        EXPECT_TRUE(other->sheetList().empty());
        // Emptying the sheets counts as a change of style, so the generation has to rise. The
        // reference count and the default context's address stay as they were: shutdown empties
        // the context but does not replace it.
        EXPECT_GT(def->generation, generation);
        EXPECT_EQ(def->refCount(), refs);
        EXPECT_EQ(e.env.defaultStyleContext(), def);
        other->release();
    }
    // The factory is a global, so it is cleared to let later tests get plain style contexts again.
    qv::StyleContext::factory = nullptr;
}

TEST(ProcessEnv, VariableLookupsWithoutAContextReadTheDefaultOne) {
    qv::ProcessEnv& env = qv::ProcessEnv::instance();
    // A lookup with a null context finds the default one through the registrar, so the variables
    // must go into the environment registered there.
    ASSERT_EQ(qv::StyleContext::registrar, &env);
    qv::StyleContext* def = env.defaultStyleContext();
    ASSERT_NE(def, nullptr);
    const uint32_t colour = ::QVID("--lookup-colour").value, number = ::QVID("--lookup-n").value;
    // These stay in the process-wide context after the test, which is why their names are used
    // nowhere else in these tests.
    def->variables.add(colour, qv::css::StyleValue::color(0xFF302010u));
    def->variables.add(number, qv::css::StyleValue::integer(5, qv::css::kUnitNone));
    EXPECT_EQ(qv::StyleContext::lookupVariableColor(nullptr, colour, 7), 0xFF302010u);
    EXPECT_EQ(qv::StyleContext::lookupVariableNumber(nullptr, number, -1), 5.0f);
    // The last argument is the fallback. It comes back for an unknown name, while the two lookups
    // above ignore theirs.
    EXPECT_EQ(qv::StyleContext::lookupVariableColor(nullptr, ::QVID("--lookup-none").value, 7), 7u);
}

TEST(ProcessEnv, RepaintRequestsKeepTheLargerCount) {
    InitializedEnv e;
    qv::UIContext* c = e.env.allocateUIContextSlot();
    qv::setCurrentUIContext(c);
    uint32_t first = e.env.requestRepaintFrames(5);
    // Asking for 2 while 5 are pending does not shorten the wait: 5 stands in the core and in the
    // current context alike.
    EXPECT_EQ(e.env.requestRepaintFrames(2), 5u);
    EXPECT_EQ(e.env.core().repaintFrames, 5);
    EXPECT_EQ(c->requestedRepaintFrames(), 5);
    EXPECT_LE(first, 5u);
    // A count past both ranges keeps each at its most.
    e.env.requestRepaintFrames(0x80000001u);
    EXPECT_EQ(e.env.core().repaintFrames, 0xFFFF);
    EXPECT_EQ(c->requestedRepaintFrames(), INT32_MAX);
}

// Plays the platform clipboard and counts its calls, so a test can prove that it was left alone
// and not merely that the text looks right.
class MemoryClipboard : public qv::ClipboardBackendI {
public:
    bool getText(jx::ImmutableString& out) override {
        ++reads;
        out = jx::ImmutableString(jx::StringView(text));
        return true;
    }
    bool setText(jx::StringView t) override {
        ++writes;
        text = std::string(t.sv());
        return true;
    }
    std::string text;
    int reads = 0, writes = 0;
};

// The host hooks are lambdas without captures, so the text they share has to live outside the
// test.
std::string gHostClipboard;

TEST(Clipboard, AHostHookAnswersAloneOtherwiseThePlatformClipboard) {
    MemoryClipboard platform;
    qv::installClipboardBackend(&platform);
    qv::setClipboardText("plain");
    EXPECT_EQ(platform.text, "plain");
    EXPECT_EQ(std::string(qv::getClipboardText().sv()), "plain");

    // A reference into the process-wide instance: the hooks set through it stay in force for other
    // tests until they are set back to null.
    qv::PlatformDescription& p = qv::ProcessEnv::instance().core().platform;
    p.getClipboardText = [](jx::ImmutableString& out) {
        out = jx::ImmutableString(jx::StringView(gHostClipboard));
    };
    p.setClipboardText = [](jx::StringView t) { gHostClipboard = std::string(t.sv()); };
    // Counts taken before the hosted calls. They must not move afterwards, since a host hook
    // replaces the platform clipboard and does not merely go first.
    int reads = platform.reads, writes = platform.writes;
    qv::setClipboardText("hosted");
    EXPECT_EQ(std::string(qv::getClipboardText().sv()), "hosted");
    EXPECT_EQ(platform.reads, reads);
    EXPECT_EQ(platform.writes, writes);
    EXPECT_EQ(platform.text, "plain");
    p.getClipboardText = nullptr;
    p.setClipboardText = nullptr;
    qv::installClipboardBackend(nullptr);
    // With neither a hook nor a back end, reading gives empty text.
    EXPECT_TRUE(qv::getClipboardText().empty());
}

TEST(Textures, BlockCompressedTexturesNeedWholeBlocksAndRendererSupport) {
    kmo_test::RecordingDrawingLayer layer;
    kmo_test::RecordingBackend backend;
    int rendererTag = 0;
    qv::installDrawingLayer(&layer);
    qv::ProcessEnv& env = qv::ProcessEnv::instance();
    env.initialize(&backend, reinterpret_cast<qv::RendererI*>(&rendererTag), {});
    // BC7 stores a block of 4 by 4 pixels in 16 bytes, so an 8 by 8 texture takes four blocks,
    // exactly these 64 bytes.
    const uint8_t pixels[64] = {};
    // Three different reasons to refuse: a width of 6 is not a multiple of 4, then there are no
    // pixels, then the renderer lacks the format. None of them gets as far as the layer, as its
    // call count of 0 shows.
    EXPECT_EQ(qv::createTexture(6, 8, pixels, qv::kTextureFormatBC7, 0), qv::kInvalidTexture);
    EXPECT_EQ(qv::createTexture(8, 8, nullptr, qv::kTextureFormatBC7, 0), qv::kInvalidTexture);
    EXPECT_EQ(qv::createTexture(8, 8, pixels, qv::kTextureFormatBC7, 0), qv::kInvalidTexture); // unsupported
    EXPECT_EQ(layer.textureCalls, 0);
    layer.bc7 = true;
    uint16_t t = qv::createTexture(8, 8, pixels, qv::kTextureFormatBC7, 0);
    ASSERT_NE(t, qv::kInvalidTexture);
    // The size is packed into 64 bits with the height in the upper half and the width in the
    // lower, so this value is 5 wide and 3 high.
    uint16_t s = qv::createTextureOfSize((uint64_t(3) << 32) | 5, pixels, 1, 0);
    EXPECT_EQ(qv::textureSize(s).width, 5);
    EXPECT_EQ(qv::textureSize(s).height, 3);
    EXPECT_TRUE(qv::updateTextureRegion(s, 0, 0, 1, 1, pixels));
    qv::releaseTexture(s);
    // A released handle reports a size of 0 and no longer the 5 by 3 it had.
    EXPECT_EQ(qv::textureSize(s).width, 0);
    EXPECT_EQ(qv::rendererKind(), 4);
    env.shutdown();
    qv::installDrawingLayer(nullptr);
    EXPECT_EQ(qv::createTexture(4, 4, pixels, 1, 0), qv::kInvalidTexture);
    EXPECT_EQ(qv::rendererKind(), 0);
}

// Answers with fixed handles that differ by kind: 1 for a target, 2 for a program, 3 for a buffer,
// 4 for a compute shader and 12 for a target's texture. A call forwarded to the wrong method would
// show up as the wrong number.
class CountingObjects : public qv::RendererObjectsI {
public:
    uint16_t createRenderTarget(const qv::RenderTargetDesc& d) override {
        // Remembered as the target's own size, which renderTargetSize() hands back when a draw
        // does not name one.
        size = {d.width, d.height};
        return 1;
    }
    bool destroyRenderTarget(uint16_t h) override { return h == 1; }
    bool resizeRenderTarget(uint16_t, uint32_t w, uint32_t h) override {
        size = {w, h};
        return true;
    }
    uint16_t renderTargetTexture(uint16_t) override { return 12; }
    qv::RenderTargetSize renderTargetSize(uint16_t) override { return size; }
    void drawRenderTarget(qv::DrawList*, uint16_t, qv::RenderTargetSize s, float, float) override {
        // Keeps the size as it arrives here, after the forwarding function has filled in a missing
        // one.
        drawn = s;
    }
    uint16_t createShaderProgram(const qv::ShaderProgramDesc&) override { return 2; }
    bool destroyShaderProgram(uint16_t) override { return true; }
    // Shader passes, compute dispatches and buffer updates share this one counter.
    void runShaderPass(const qv::ShaderPassDesc&) override { ++passes; }
    uint16_t createUniformBuffer(uint32_t) override { return 3; }
    void updateUniformBuffer(uint16_t, const void*, uint32_t, uint32_t) override { ++passes; }
    bool destroyUniformBuffer(uint16_t) override { return true; }
    uint16_t createComputeShader(const qv::ComputeShaderDesc&) override { return 4; }
    void dispatchCompute(const qv::ComputeDispatchDesc&) override { ++passes; }
    bool destroyComputeShader(uint16_t) override { return true; }
    qv::RenderTargetSize size, drawn;
    int passes = 0;
};

class LayerWithObjects : public kmo_test::RecordingDrawingLayer {
public:
    qv::RendererObjectsI* rendererObjects() override { return &objects; }
    CountingObjects objects;
};

TEST(RendererObjects, ForwardToTheRendererAndRefuseWithoutOne) {
    // Nothing is installed yet, so the calls have to refuse by themselves, with the invalid handle
    // or with false.
    EXPECT_EQ(qv::createRenderTarget({64, 32, 1, 0}), qv::kInvalidRendererHandle);
    EXPECT_FALSE(qv::destroyShaderProgram(2));
    LayerWithObjects layer;
    kmo_test::RecordingBackend backend;
    int rendererTag = 0;
    qv::installDrawingLayer(&layer);
    qv::ProcessEnv& env = qv::ProcessEnv::instance();
    env.initialize(&backend, reinterpret_cast<qv::RendererI*>(&rendererTag), {});
    uint16_t target = qv::createRenderTarget({64, 32, 1, 0});
    EXPECT_EQ(target, 1);
    qv::drawRenderTarget(nullptr, target, {}, 0, 0); // no size given: the target's own
    EXPECT_EQ(layer.objects.drawn.width, 64u);
    EXPECT_EQ(layer.objects.drawn.height, 32u);
    // One side being zero discards the whole size, not just that side: {8, 0} is drawn as 64 by 32
    // and not as 8 by 32.
    qv::drawRenderTarget(nullptr, target, {8, 0}, 0, 0);
    EXPECT_EQ(layer.objects.drawn.width, 64u); // a zero height also asks the target
    qv::drawRenderTarget(nullptr, target, {8, 9}, 0, 0);
    EXPECT_EQ(layer.objects.drawn.width, 8u);
    EXPECT_EQ(qv::renderTargetTexture(target), 12);
    EXPECT_EQ(qv::createShaderProgram({}), 2);
    EXPECT_EQ(qv::createUniformBuffer(16), 3);
    EXPECT_EQ(qv::createComputeShader({}), 4);
    qv::runShaderPass({});
    qv::dispatchCompute({});
    // One shader pass and one dispatch; creating the objects above added nothing to the count.
    EXPECT_EQ(layer.objects.passes, 2);
    EXPECT_TRUE(qv::destroyRenderTarget(target));
    env.shutdown();
    qv::installDrawingLayer(nullptr);
    // Target 1 was valid a moment ago, but with the layer gone the query gives the invalid
    // texture.
    EXPECT_EQ(qv::renderTargetTexture(1), qv::kInvalidTexture);
}

TEST(StaticRegistration, TheFactoryRegisteredBeforeMainIsTheHeadAndTablesHoldTheirValues) {
    EXPECT_EQ(qv::BaseApplication::getFactory(), &gFactory);
    kmo_test::RecordingFactory later;
    {
        // Registering puts the factory at the head and links the previous head behind it. The end
        // of the block takes it out again, so later must outlive r, as it does by being declared
        // first.
        qv::FactoryRegistration r(&later);
        EXPECT_EQ(qv::BaseApplication::getFactory(), &later);
        EXPECT_EQ(later.nextFactory, &gFactory);
    }
    EXPECT_EQ(qv::BaseApplication::getFactory(), &gFactory);
    EXPECT_STREQ(qv::kPropertyTreeColumns[3].title, "Target Class");
    EXPECT_EQ(qv::kPropertyTreeColumns[1].flag, 1u);
    EXPECT_EQ(qv::presetFieldStyle().color, 0xFFC8D4D8u);
    EXPECT_FLOAT_EQ(qv::presetFieldStyle().size, 0.6842105f);
}

} // namespace

namespace {

TEST(TooltipStore, TextsFollowTheirWidgetsAndFreedHandlesAreReused) {
    qv::TooltipStore store;
    // The store uses the addresses as keys, so plain ints are enough to stand for three different
    // widgets.
    int a = 0, b = 0, c = 0;
    store.set(&a, jx::ImmutableString("first"));
    store.set(&b, jx::ImmutableString("second"));
    EXPECT_EQ(std::string(store.get(&a).sv()), "first");
    uint16_t handleA = store.handleOf(&a);
    // Setting a text for a known widget changes it in place. The handle has to stay the same,
    // since others may hold on to it.
    store.set(&a, jx::ImmutableString("replaced"));
    EXPECT_EQ(store.handleOf(&a), handleA);
    EXPECT_EQ(std::string(store.get(&a).sv()), "replaced");
    // Setting an empty text removes the entry and frees its handle.
    store.set(&a, jx::ImmutableString());
    EXPECT_EQ(store.handleOf(&a), qv::TooltipStore::kNone);
    EXPECT_TRUE(store.get(&a).empty());
    store.set(&c, jx::ImmutableString("third"));
    // The freed handle goes to the next new widget. The count is then 2, for b and c, and b's text
    // was not disturbed by the reuse.
    EXPECT_EQ(store.handleOf(&c), handleA);
    EXPECT_EQ(store.count(), 2u);
    EXPECT_EQ(std::string(store.get(&b).sv()), "second");
}

} // namespace
