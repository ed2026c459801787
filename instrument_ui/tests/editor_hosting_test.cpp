// Hosting the instrument's editor: openEditorView and attachVisualizers
// over small trees of our own, then the real editor built from the
// embedded resources by OstrelApp in a headless UI context, its geometry,
// resources, strip, failure path, stop hook and idle frames.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "analyzers/spectrum_analyzer.h"
#include "app/gui_driver_host.h"
#include "app/process_env.h"
#include "app/static_registration.h"
#include "app/tests/process_test_support.h"
#include "app/ui_context.h"
#include "audio/audio_tap.h"
#include "audio/instrument/instrument_parameters.h"
#include "audio/instrument/ostrel_dsp.h"
#include "audio/plugin_runtime.h"
#include "audio_ui/audio_kit_registration.h"
#include "audio_ui/audio_visualizer.h"
#include "base/font_registry.h"
#include "base/logger.h"
#include "base/process_services.h"
#include "base/virtual_file_system.h"
#include "devtools/gui_driver/gui_driver.h"
#include "editor_shell/ost_root.h"
#include "editor_shell/preset_manager.h"
#include "editor_shell/scale_container.h"
#include "editor_shell/status_strip.h"
#include "editor_shell/zoom_panel.h"
#include "instrument_ui/editor_hosting.h"
#include "instrument_ui/ostrel_app.h"
#include "instrument_ui/ostrel_ui.h"
#include "instrument_ui/panel_controls.h"
#include "instrument_ui/param_binder.h"
#include "instrument_ui/param_widgets.h"
#include "instrument_ui/svg_panel.h"
#include "presets/preset_field.h"
#include "testing/process_env/decimal_comma_locale.h"
#include "ui/core/viewport_root.h"
#include "ui/core/widget.h"
#include "ui/core/widget_factory_registry.h"
#include "ui/creation/widgets_reader.h"
#include "ui/css/style_engine.h"
#include "ui/css/style_loading.h"

namespace qv::test {
namespace {

using ostrel::OstrelApp;
using ostrel::OstrelUI;

// The expected gravity of a widget that follows all four edges of its parent. The tests compare it
// for equality, so a view anchored with one more or one fewer flag fails.
constexpr uint32_t kAllSides =
    QVWidget::kGravityLeft | QVWidget::kGravityRight | QVWidget::kGravityTop | QVWidget::kGravityBottom;

// Stands in for an analyzer: a widget that is also an audio visualizer through a second base
// class. It keeps the last source it was given and counts the calls, so a test can tell a detach
// (null source, count raised) from never having been visited.
class FakeVisualizer : public QVWidget, public IAudioVisualizer {
public:
    void setAudioSource(qva::VisualizerAudioSource* s) override {
        source = s;
        ++calls;
    }
    // The widget base knows nothing of the second base class, so the interface id is answered here
    // and every other id is passed on. It must agree with queryInterface below, which hands out
    // the pointer for the same id.
    bool isOfTypeIdOrInterface(jx::TypeId id) const override {
        return id == IAudioVisualizer::interfaceTypeId() || QVWidget::isOfTypeIdOrInterface(id);
    }
    void* queryInterface(jx::TypeId id) override {
        // The cast matters: the interface is the second base, so its subobject has another address
        // than the widget's. Returning plain this through void* would give the caller a pointer to
        // the wrong base.
        if (id == IAudioVisualizer::interfaceTypeId()) return static_cast<IAudioVisualizer*>(this);
        return QVWidget::queryInterface(id);
    }
    qva::VisualizerAudioSource* source = nullptr;
    int calls = 0;
};

// An editor whose view holds one bound knob and, three levels down, one
// visualizer; it counts the calls the application makes.
struct EditorLog {
    // The counters live outside the editor because one of them is raised by the editor's
    // destructor and is read after the editor is gone. The log must therefore outlive each editor
    // that points to it.
    int built = 0, closed = 0, refreshed = 0, deleted = 0;
};

// The log pointer is borrowed. The knob and visualizer pointers are set by buildView and belong to
// the view's tree, so they are good only while that view lives.
class FakeEditor : public qva::Editor {
public:
    explicit FakeEditor(EditorLog* log, bool buildsView = true) : log_(log), buildsView_(buildsView) {}
    ~FakeEditor() override { ++log_->deleted; }
    QVWidget* buildView(const qva::EditorContext& context) override {
        ++log_->built;
        // The context is copied, so a test can check after the call which binder the view was
        // built with.
        seen = context;
        if (!buildsView_) return nullptr;
        auto* view = new QVWidget();
        knob = new ParamKnob();
        // The knob carries the parameter's id, taken from the descriptor entry at the index
        // kVolume. The binding test then expects the slot to hold the index again, which covers
        // the way back from id to index.
        knob->parameterId = context.runtime->descriptor()->parameters[ostrel::kVolume].id;
        view->insertChild(knob, 0, nullptr, 0);
        auto* a = new QVWidget();
        auto* b = new QVWidget();
        visualizer = new FakeVisualizer();
        // The nesting view, a, b, visualizer puts the visualizer below two plain widgets, so a
        // search of the view's direct children alone would miss it.
        view->insertChild(a, 0, nullptr, 0);
        a->insertChild(b, 0, nullptr, 0);
        b->insertChild(visualizer, 0, nullptr, 0);
        return view;
    }
    void viewClosed() override { ++log_->closed; }
    void refresh() override { ++log_->refreshed; }

    qva::EditorContext seen;
    ParamKnob* knob = nullptr;
    FakeVisualizer* visualizer = nullptr;

private:
    EditorLog* log_;
    bool buildsView_;
};

// Records the warning lines of the UI thread's logger.
class LineSink : public jx::LogSink {
public:
    LineSink() : LogSink(jx::kLogWarning) {}
    void write(const jx::LogRecord& record) override { lines.emplace_back(record.text.c_str()); }
    std::vector<std::string> lines;
};

// The host of the tests: hands the runtime over and builds the editor into
// the active viewport's content root, as the standalone program does.
class TestHost : public qva::PluginAppHost {
public:
    explicit TestHost(qva::PluginRuntime* rt) : runtime(rt) {}
    // Handing over the runtime is the host's part of the start; stop takes it back by clearing the
    // same field. The runtime itself belongs to the fixture and is neither made nor destroyed
    // here.
    bool start(qva::PluginApp& app) override {
        ++starts;
        app.runtime = runtime;
        return true;
    }
    void buildEditor(qva::PluginApp& app) override { app.buildEditorInActiveViewport(); }
    void frame(qva::PluginApp&) override { ++frames; }
    bool hostShowsLoad() const override { return showsLoad; }
    void stop(qva::PluginApp& app) override {
        ++stops;
        // Taken down at the moment of the stop, since looking at the application afterwards could
        // not show whether the editor went before or after the host was stopped.
        editorAtStop = app.editor;
        app.runtime = nullptr;
    }
    qva::PluginRuntime* runtime;
    bool showsLoad = false;
    // Starts as a non-null marker that is never dereferenced. Only a stop that really ran and
    // found no editor can turn it into null, so the check for null cannot pass by default.
    qva::Editor* editorAtStop = reinterpret_cast<qva::Editor*>(1);
    int starts = 0, frames = 0, stops = 0;
};

// An application whose editor is a FakeEditor.
class FakeApp : public qva::PluginApp {
public:
    FakeApp(qva::PluginAppHost* host, EditorLog* log) : PluginApp(host), log_(log) {}
    // The new editor passes to the application, which deletes it when it stops; the stop test sees
    // this in the log's deleted count.
    qva::Editor* createEditor() override { return new FakeEditor(log_); }
    // Counts the request in place of the base class's loading, so these tests need no resources of
    // the real editor.
    void loadSharedResources() override { ++loads; }
    int loads = 0;

private:
    EditorLog* log_;
};

// Gives each test a UI context with a recording backend, a viewport with a content root and an
// initialised plugin runtime. Time is the backend's counter and moves only through frame(), so
// results don't depend on how fast the machine runs.
class EditorHosting : public ::testing::Test {
protected:
    void SetUp() override {
        qv::provideEditorKitClasses();
        qv::installFrameworkLibraries();
        jx::virtualFileSystem().mountDefaults();
        env.setCommandLine(0, nullptr);
        context = env.allocateUIContextSlot();
        // A failed ASSERT leaves only this function. A derived fixture that goes on after calling
        // it has to ask HasFatalFailure() before it uses the context or the viewport.
        ASSERT_NE(context, nullptr);
        qv::setCurrentUIContext(context);
        env.initialize(&backend, nullptr, {});
        context->attach();
        viewport = context->viewports().getActiveViewport();
        ASSERT_NE(viewport, nullptr);
        viewport->visible = true;
        // Close to the instrument's own aspect: at a width of 1400 the scale is 1400 / 2618 =
        // 0.53476, and the design height 840.5176 becomes 449.47, which rounds to 449.
        viewport->root->setRect({0, 0, 1400, 449});
        content = viewport->root->getContentRoot();
        ASSERT_TRUE(runtime.initialize(ostrel::pluginEntryPoints()));
        // Added as the last step, so the recorded lines start empty of anything the set-up itself
        // logged.
        threadLogger().addSink(&sink, false);
    }
    void TearDown() override {
        // The logger is reached through a free function and is not part of the fixture, so the
        // sink has to be taken out before this member is destroyed.
        threadLogger().removeSink(&sink);
        context->detach();
        while (env.uiContextCount() > 0) env.releaseUIContext(env.uiContextAt(0));
        // Comes after the loop that releases every UI context, so that none is left when the
        // environment shuts down.
        env.shutdown();
        qv::installDrawingLayer(nullptr);
    }
    // Runs one frame of simulated time. The clock is moved before the timing is updated, so the
    // frame sees a step of dt; with the default of 1/60, 180 calls make three seconds.
    void frame(double dt = 1.0 / 60.0) {
        backend.now += dt;
        env.updateFrameTiming();
        qv::processInputQueue(env);
    }
    size_t warningsNaming(const std::string& text) const {
        size_t n = 0;
        for (const std::string& line : sink.lines)
            if (line.find(text) != std::string::npos) ++n;
        return n;
    }

    kmo_test::RecordingBackend backend;
    qv::ProcessEnv env;
    qv::UIContext* context = nullptr;
    qv::Viewport* viewport = nullptr;
    QVWidget* content = nullptr;
    qva::PluginRuntime runtime;
    LineSink sink;
};

// Goes through the three combinations in which the editor, the parent or both are null. The binder
// is expected to know the runtime even so, while its root stays null.
TEST_F(EditorHosting, WithoutAnEditorOrAParentThereIsNoViewAndTheBinderKeepsTheRuntime) {
    EditorLog log;
    FakeEditor editor(&log);
    struct Case {
        bool withEditor, withParent;
    };
    for (Case c : {Case{false, false}, Case{false, true}, Case{true, false}}) {
        ParamBinder binder;
        QVWidget* view = openEditorView(&runtime, binder, c.withEditor ? &editor : nullptr,
                                        c.withParent ? content : nullptr);
        EXPECT_EQ(view, nullptr) << c.withEditor << c.withParent;
        EXPECT_EQ(binder.runtime(), &runtime);
        EXPECT_EQ(binder.root(), nullptr);
    }
    // Covers the case of an editor without a parent: the missing parent must be noticed before
    // buildView is called, or a view would be built with nowhere to go.
    EXPECT_EQ(log.built, 0);
    EXPECT_EQ(content->firstChild(), nullptr);
}

TEST_F(EditorHosting, TheViewFillsTheParentWithItsWidgetsBoundAndTakesTheFocus) {
    EditorLog log;
    FakeEditor editor(&log);
    ParamBinder binder;
    QVWidget* view = openEditorView(&runtime, binder, &editor, content);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->parent, content);
    EXPECT_EQ(view->getRect(), content->getContentRect());
    EXPECT_EQ(view->getGravity(), kAllSides);
    EXPECT_EQ(binder.root(), view);
    EXPECT_EQ(binder.editor(), &editor);
    // One slot although the view holds five widgets: only the knob carries a parameter.
    ASSERT_EQ(binder.slots().size(), 1u);
    EXPECT_EQ(binder.slots()[0]->widget, editor.knob);
    EXPECT_EQ(binder.slots()[0]->index, uint32_t(ostrel::kVolume));
    EXPECT_EQ(editor.visualizer->source, runtime.tap());
    EXPECT_EQ(editor.seen.binder, &binder);
    EXPECT_TRUE(view->flags & QVWidget::kFocusable);
    EXPECT_EQ(QVWidget::getFocusedWidget(), view);
    // The binder's root and slots refer to widgets of the view, so it is detached before the view
    // is deleted.
    binder.detach();
    delete view;
}

// The return value counts the visualizers that were visited, not those that now have a source:
// passing null still returns 1 for the one it detaches. A null tree gives 0.
TEST_F(EditorHosting, VisualizersAreCountedThroughTheTreeAndANullSourceDetachesThem) {
    qva::AudioTap tap;
    auto* top = new QVWidget();
    auto* a = new QVWidget();
    auto* b = new QVWidget();
    auto* deep = new FakeVisualizer();
    top->insertChild(a, 0, nullptr, 0);
    a->insertChild(b, 0, nullptr, 0);
    b->insertChild(deep, 0, nullptr, 0);
    // A plain widget beside the branch; it must be walked past without being counted.
    top->insertChild(new QVWidget(), 0, nullptr, 0);
    EXPECT_EQ(attachVisualizers(nullptr, &tap), 0);
    EXPECT_EQ(attachVisualizers(top, &tap), 1);
    EXPECT_EQ(deep->source, &tap);
    EXPECT_EQ(attachVisualizers(top, nullptr), 1);
    EXPECT_EQ(deep->source, nullptr);
    EXPECT_EQ(deep->calls, 2);
    auto* second = new FakeVisualizer();
    top->insertChild(second, 0, nullptr, 0);
    // One visualizer is now a direct child of the top and the other sits three levels down; the
    // same call has to reach both.
    EXPECT_EQ(attachVisualizers(top, &tap), 2) << "the top of the tree counts too";
    delete top;
}

// An editor whose view is read from resource text with a spectrum
// analyzer two boxes down, as any editor of the framework may hold one.
class AnalyzerEditor : public qva::Editor {
public:
    QVWidget* buildView(const qva::EditorContext&) override {
        auto* view = new QVWidget();
        // The tabs give the nesting: an outer box, a box inside it, the analyzer inside that, and
        // one level deeper the analyzer's id, by which the test finds it. The result is kept, so
        // that a failed read shows as such and not just as a missing widget.
        read = widgetsReader().loadResourceText(view, "QVBoxLayout\n"
                                                      "\tQVBoxLayout\n"
                                                      "\t\tQVSpectrumAnalyzer\n"
                                                      "\t\t\tid spectrum\n");
        return view;
    }
    bool read = false;
};

// The program's path: the classes its start-up installs, the editor's
// view read from text, and openEditorView handing the runtime's tap to
// the analyzer in it; closing the view gives the tap back.
TEST_F(EditorHosting, AnAnalyzerInTheEditorsViewListensToTheRuntimesTap) {
    ASSERT_NE(runtime.tap(), nullptr);
    AnalyzerEditor editor;
    ParamBinder binder;
    QVWidget* view = openEditorView(&runtime, binder, &editor, content);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(editor.read);
    auto* spectrum = jx::typedObjectCast<QVSpectrumAnalyzer>(view->getWidget(QVID("spectrum")));
    ASSERT_NE(spectrum, nullptr);
    EXPECT_EQ(spectrum->feed.source, runtime.tap());
    // Attaching makes the analyzer a reader of the tap. The count is checked again after the view
    // is deleted, when it must be back at 0, because the runtime and its tap live on after the
    // view.
    EXPECT_EQ(runtime.tap()->readerCount(), 1);
    binder.detach();
    delete view;
    EXPECT_EQ(runtime.tap()->readerCount(), 0);
}

TEST_F(EditorHosting, TheAudioWidgetClassesAreRegisteredWithTheScaleContainerRow) {
    registerAudioWidgetClasses();
    WidgetFactoryRegistry& registry = processWidgetFactories();
    for (const char* name : {"QVScaleContainer", "QVKnob", "ParamKnob", "ParamCheckBox", "ParamComboBox"})
        EXPECT_NE(registry.findFactory(name), nullptr) << name;
    // The row is addressed by its fixed number in the table, so moving the scale container to
    // another row fails here even if lookup by name still works.
    EXPECT_TRUE(audioKitRow(15).filled());
    EXPECT_EQ(audioKitRow(15).name, "QVScaleContainer");
    // The row's create function returns a new widget without a parent, which the caller has to
    // delete. The cast checks that the row's name and the class it makes belong together.
    QVWidget* made = audioKitRow(15).create();
    EXPECT_NE(jx::typedObjectCast<QVScaleContainer>(made), nullptr);
    delete made;
    registerAudioWidgetClasses(); // a second call adds nothing and fails nothing
    EXPECT_NE(registry.findFactory("QVScaleContainer"), nullptr);
}

TEST_F(EditorHosting, TheStopHookClosesTheViewDeletesTheEditorAndDetachesEverything) {
    EditorLog log;
    TestHost host(&runtime);
    auto* app = new FakeApp(&host, &log);
    app->initialize();
    ASSERT_TRUE(app->started());
    ASSERT_EQ(log.built, 1);
    QVWidget* view = app->editorView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->parent, content);
    // The cast needs no check because FakeApp::createEditor makes nothing but a FakeEditor.
    auto* editor = static_cast<FakeEditor*>(app->editor);
    FakeVisualizer* visualizer = editor->visualizer;
    // A visualizer the editor did not make, beside the view.
    auto* beside = new FakeVisualizer();
    // The source is set by hand, since this widget joins the tree after the view was opened. It
    // stays in the content root when the view goes, so the stop must detach visualizers in the
    // whole parent and not only in the view.
    beside->setAudioSource(runtime.tap());
    content->insertChild(beside, 0, nullptr, 0);

    // Opening the view gave it the focus. It is cleared here so that the next check can only be
    // met by the frame handing it back.
    QVWidget::setFocusedWidget(nullptr, 0);
    app->onFrame();
    EXPECT_EQ(QVWidget::getFocusedWidget(), view) << "the view takes the focus nobody has";
    EXPECT_EQ(log.refreshed, 1) << "the binder's idle step ends in the refresh";
    EXPECT_EQ(host.frames, 1);

    app->stop();
    EXPECT_EQ(log.closed, 1);
    EXPECT_EQ(log.deleted, 1);
    // This reads the value the host noted inside its stop call; together with the deleted count it
    // fixes the order: editor first, host second.
    EXPECT_EQ(host.editorAtStop, nullptr) << "the editor is gone before the host stops";
    EXPECT_EQ(app->editor, nullptr);
    EXPECT_EQ(app->editorView(), nullptr);
    EXPECT_EQ(app->binder.runtime(), nullptr);
    EXPECT_EQ(app->binder.root(), nullptr);
    EXPECT_TRUE(app->binder.slots().empty());
    EXPECT_EQ(beside->source, nullptr);
    EXPECT_EQ(content->firstChild(), beside) << "the view went with the editor";
    (void)visualizer;
    // A late frame may still arrive after the stop. The binder has no runtime or editor by then,
    // so it must do nothing, and the refresh count stays at 1.
    app->onFrame();
    EXPECT_EQ(log.refreshed, 1) << "nothing runs after the stop";
    delete app;
    delete beside;
}

// The player leaves the window with a field of the editor focused (the
// window had the platform focus before, or never announced it: a server
// without a window manager), and frames run meanwhile: the view does not
// take the focus, so the window's return gives the field its focus again.
// Home with nothing focused (a popup that had it closed), the view takes
// it, so the computer keyboard reaches the editor.
TEST_F(EditorHosting, AFieldFocusedWhenTheWindowWentAwayHasTheFocusOnItsReturn) {
    ViewportManager& vm = context->viewports();
    for (const bool focusedBefore : {false, true}) {
        SCOPED_TRACE(focusedBefore ? "the window had the focus" : "the window never announced the focus");
        EditorLog log;
        TestHost host(&runtime);
        FakeApp app(&host, &log);
        app.initialize();
        QVWidget* view = app.editorView();
        ASSERT_NE(view, nullptr);
        // A focusable child of the view plays the text field. It has to be inside the view,
        // because the question is whether the view takes the focus away from its own child.
        auto* field = new QVWidget();
        field->flags |= QVWidget::kFocusable;
        view->insertChild(field, 0, nullptr, 0);
        field->setRect({10, 10, 200, 24});
        // Only the second pass announces the window's focus beforehand. In the first pass the loss
        // below is the first thing the viewport manager hears about this window.
        if (focusedBefore) vm.setFocusedViewport(viewport, true);
        ASSERT_TRUE(QVWidget::setFocusedWidget(field, 1));
        app.onFrame();
        ASSERT_EQ(QVWidget::getFocusedWidget(), field);

        vm.setFocusedViewport(viewport, false);
        EXPECT_EQ(QVWidget::getFocusedWidget(), nullptr);
        // Each of these frames runs the step that gives the view an unclaimed focus. Nothing is
        // focused now, so that step must also notice that the window is away; otherwise the field
        // would lose its place.
        for (int i = 0; i < 3; ++i) app.onFrame();
        EXPECT_EQ(QVWidget::getFocusedWidget(), nullptr)
            << "the view took the focus while the window was away";
        vm.setFocusedViewport(viewport, true);
        EXPECT_EQ(QVWidget::getFocusedWidget(), field)
            << "the window's return did not give the field its focus";

        // The counterpart: again nothing is focused, but the window is here, so the same step must
        // act. Without this check a view that never takes the focus would pass the test.
        QVWidget::setFocusedWidget(nullptr, 0);
        app.onFrame();
        EXPECT_EQ(QVWidget::getFocusedWidget(), view) << "the view takes the focus nobody has";
        // Closes this pass's view and clears the runtime, so the second pass starts with a new
        // application and its own view.
        app.stop();
    }
}

TEST_F(EditorHosting, SharedResourcesLoadOncePerProcessUntilTheStop) {
    EditorLog log;
    TestHost host(&runtime);
    FakeApp first(&host, &log), second(&host, &log);
    first.initialize();
    second.initialize();
    // The sum is compared, as it does not matter which of the two applications did the loading,
    // only that the other one found it done.
    EXPECT_EQ(first.loads + second.loads, 1);
    EXPECT_TRUE(qva::PluginApp::sharedResourcesLoaded());
    second.stop();
    first.stop();
    EXPECT_FALSE(qva::PluginApp::sharedResourcesLoaded());
}

// The start hook sets the text-rendering setting 2 of the UI context's
// configuration: render mode 1 at every font size, where the setting 0
// would give mode 2 below 144 (the 96 DPI of a plain screen); it is set
// before the host starts, so a host that fails to start leaves it too.
TEST_F(EditorHosting, TheStartHookDrawsTextInModeOneAtEverySize) {
    struct FailingHost : TestHost {
        using TestHost::TestHost;
        bool start(qva::PluginApp&) override { return false; }
    };
    for (bool starts : {true, false}) {
        // Put back on each pass, since the pass before left the setting at 2 and would otherwise
        // make the checks pass without the start hook. The next line proves the starting point:
        // size 96 lies below 144 and gives mode 2.
        qv::uiConfig().textRenderMode = 0;
        ASSERT_EQ(qv::textRenderModeForSize(96), 2);
        EditorLog log;
        TestHost host(&runtime);
        FailingHost failing(&runtime);
        FakeApp app(starts ? static_cast<qva::PluginAppHost*>(&host) : &failing, &log);
        app.initialize();
        EXPECT_EQ(app.started(), starts);
        EXPECT_EQ(qv::uiConfig().textRenderMode, 2) << starts;
        EXPECT_EQ(qv::textRenderMode(), 1) << starts;
        // The sizes lie on both sides of the 144 limit, with 143 and 144 right next to it, so a
        // rule that still looked at the size would show.
        for (int32_t size : {12, 96, 143, 144, 288}) EXPECT_EQ(qv::textRenderModeForSize(size), 1) << size;
        app.stop();
    }
}

// With "--gui-driver" the start hook makes the driver before the host
// starts the runtime, so a host that fails to start leaves a client its
// driver all the same.
TEST_F(EditorHosting, TheStartHookMakesTheGuiDriverBeforeTheRuntimeStarts) {
    struct WatchingHost : TestHost {
        using TestHost::TestHost;
        bool start(qva::PluginApp& app) override {
            // Has to be read inside start: after initialize() has returned, one could no longer
            // tell whether the driver was made before or after the host started.
            driverAtStart = qv::GUIDriver::instance() && qv::GUIDriver::instance()->isActive();
            // With starts_ false the base is not called at all, so the application gets no runtime
            // and the host's start count stays 0.
            return starts_ && TestHost::start(app);
        }
        bool starts_ = true;
        bool driverAtStart = false;
    };
    // A writable array and not a literal, because mkdtemp replaces the six X characters in place
    // with the name it made.
    char folder[] = "/tmp/kmo-driver-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    setenv("QV2_GUI_DRIVER_DIR", folder, 1);
    // The strings own the characters argv points to and live to the end of the test, past the call
    // that resets the command line. The count given is 2; the closing null is not counted.
    std::string program = "KMOstrel", flag = "--gui-driver";
    char* argv[] = {program.data(), flag.data(), nullptr};
    // Set on the process-wide environment and not on the fixture's env, so it would stay for later
    // tests; the lines after the loop reset it along with the driver, its host and the variable.
    qv::ProcessEnv::instance().setCommandLine(2, argv);
    qv::installGUIDriverHost();
    for (bool starts : {true, false}) {
        EditorLog log;
        WatchingHost host(&runtime);
        host.starts_ = starts;
        FakeApp app(&host, &log);
        app.initialize();
        EXPECT_EQ(app.started(), starts);
        EXPECT_TRUE(host.driverAtStart) << "the driver is made before the runtime starts (" << starts << ")";
        ASSERT_NE(qv::GUIDriver::instance(), nullptr);
        EXPECT_TRUE(qv::GUIDriver::instance()->isActive()) << starts;
        app.stop();
        // Without this the second pass would find the first pass's driver still active, and the
        // check inside start would pass with nothing newly made.
        qv::stopGUIDriver();
    }
    qv::GUIDriver::destroyInstance();
    qv::setGUIDriverHost(nullptr);
    qv::ProcessEnv::instance().setCommandLine(0, nullptr);
    unsetenv("QV2_GUI_DRIVER_DIR");
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

// The real editor, built by OstrelApp from the embedded resources.
class OstrelEditor : public EditorHosting {
protected:
    void SetUp() override {
        EditorHosting::SetUp();
        // A fatal failure in the base set-up returns only from that function. Going on would build
        // the editor without a usable context.
        if (HasFatalFailure()) return;
        app = new OstrelApp(&host);
        app->initialize();
        // The result is null when no editor was made or it is of another class, so each test that
        // uses it asserts it first.
        ui = dynamic_cast<OstrelUI*>(app->editor);
    }
    void TearDown() override {
        // A test may have deleted the application and cleared the pointer. Otherwise it is stopped
        // while the UI context still exists, before the base tear-down releases it.
        if (app) app->stop();
        delete app;
        EditorHosting::TearDown();
    }
    TestHost host{&runtime};
    OstrelApp* app = nullptr;
    OstrelUI* ui = nullptr;
};

TEST_F(OstrelEditor, TheCanvasHoldsThePlateUnderThePanelAtTheDesignSize) {
    ASSERT_NE(ui, nullptr);
    ASSERT_NE(app->editorView(), nullptr);
    EXPECT_EQ(app->editorView(), ui->root);
    // The strip is 64 units high in a drawing 3018 wide; brought to the panel's width of 2618 that
    // is 64 * 0.86746 = 55.5176, and added to the panel's 785 it gives 840.5176.
    const double h = 785 + 64 * 2618.0 / 3018.0;
    EXPECT_NEAR(h, 840.5176, 1e-4);
    EXPECT_NEAR(ostrel::canvasDesignHeight(), h, 1e-9);
    ASSERT_NE(ui->zoomPanel, nullptr);
    EXPECT_EQ(ui->zoomPanel->parent, ui->root);
    EXPECT_EQ(ui->zoomPanel->getGravity(), kAllSides);
    EXPECT_TRUE(ui->zoomPanel->fitWidth);
    EXPECT_TRUE(ui->zoomPanel->canvas.scaleToWidth);
    EXPECT_EQ(ui->zoomPanel->designWidth, 2618.0);
    EXPECT_NEAR(ui->zoomPanel->designHeight, h, 1e-9);
    ASSERT_EQ(ui->canvas, &ui->zoomPanel->canvas);
    EXPECT_EQ(ui->canvas->designWidth(), 2618.0);
    EXPECT_NEAR(ui->canvas->designHeight(), h, 1e-9);
    ASSERT_NE(ui->panel, nullptr);
    ASSERT_NE(ui->plate, nullptr);
    EXPECT_EQ(ui->plate->parent, ui->canvas);
    EXPECT_EQ(ui->plate->nextSibling(), ui->panel) << "the plate lies under the panel";
    for (QVWidget* w : {static_cast<QVWidget*>(ui->panel), static_cast<QVWidget*>(ui->plate)}) {
        // Plate and panel share one rectangle that reaches beyond the canvas: 17 units on the left
        // and, since -17 + 2652 = 2635, 17 on the right. Downwards it ends at -5 + 804 = 799,
        // which is 14 below the panel's 785.
        const RectDBox* r = QVScaleContainer::designRectOf(w);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->x, -17);
        EXPECT_EQ(r->y, -5);
        EXPECT_EQ(r->width, 2652);
        EXPECT_EQ(r->height, 804);
    }
    EXPECT_TRUE(ui->plate->hasClass(QVID("ost-plate")));
    EXPECT_FALSE(ui->plate->flags & QVWidget::kFocusable);
    ASSERT_NE(ui->strip, nullptr);
    EXPECT_EQ(ui->strip->baseScale, 2618.0 / 3018.0);
    EXPECT_EQ(ui->strip->parent, ui->zoomPanel) << "the strip is not zoomed with the canvas";
    EXPECT_EQ(ui->zoomPanel->strip.get(), ui->strip);
    EXPECT_NEAR(ui->zoomPanel->stripHeight, 55.5176, 1e-4);
    EXPECT_EQ(ui->popupHost(), &ui->zoomPanel->popupRegion);
    frame();
    // A view wider than the design's aspect is fitted by its width; the
    // strip is the bottom 64 strip units of the canvas.
    const jx::Rect view = ui->root->getRect();
    // Guards the figures that follow, which hold only for a fit by width. For a view of 1400 by
    // 449 the height allows 0.5342 and the width 0.5348; the height may fall short by up to 6
    // percent before this fails.
    ASSERT_GT(double(view.height) / h, 0.94 * view.width / 2618.0) << "fitted by the width";
    const double s = view.width / 2618.0;
    EXPECT_NEAR(ui->canvas->scaleFactor(), s, 1e-9);
    // With a scale of 0.53476 the strip's 55.5176 units become 29.69, hence 30 pixels.
    EXPECT_EQ(ui->strip->getRect().height, int32_t(std::lround(64 * 2618.0 / 3018.0 * s)));
    EXPECT_EQ(ui->strip->getRect().width, view.width);
    const jx::Rect canvas = ui->canvas->getRect();
    EXPECT_EQ(canvas.height, std::min(view.height, int32_t(std::lround(h * s))))
        << canvas.x << " " << canvas.y << " " << canvas.width << " " << view.height;
    // Both bottoms are compared as whole pixels, so separate rounding of strip and canvas must not
    // leave a gap or an overlap between them.
    EXPECT_EQ(ui->strip->getRect().y + ui->strip->getRect().height, canvas.y + canvas.height);
    EXPECT_FLOAT_EQ(ui->strip->zoomFactor, float(s));
}

// One fader's place in the tree walk with its travel. The comparison is exact, without a
// tolerance: the same text read twice must give the same doubles.
struct FaderTravel {
    size_t order;
    double start, end;
    bool operator==(const FaderTravel&) const = default;
};

// Walks the tree parents first and siblings in order, so two editors built from the same drawing
// list their faders alike. The order number is the list's size before the entry is added: 0 for
// the first.
void collectFaders(QVWidget* w, std::vector<FaderTravel>& out) {
    if (auto* s = dynamic_cast<qv::OstSlider*>(w)) out.push_back({out.size(), s->travelStart, s->travelEnd});
    for (QVWidget* k = w->firstChild(); k; k = k->nextSibling()) collectFaders(k, out);
}

// The editor built again in a host whose numeric locale has a decimal comma
// (as every German user's host sets it for the process) has each fader of
// the drawing, with the travel the C locale reads from its "travel".
TEST_F(OstrelEditor, InADecimalCommaHostEveryFaderKeepsItsTravel) {
    ASSERT_NE(ui, nullptr);
    std::vector<FaderTravel> plain, german;
    collectFaders(ui->panel, plain);
    ASSERT_EQ(plain.size(), 21u) << "the drawing's faders";
    // A travel whose fractions were lost would come out near zero in length, so this makes sure
    // the reference list is sound before the second one is compared with it.
    for (const FaderTravel& f : plain) EXPECT_GT(std::fabs(f.end - f.start), 0.1) << "fader " << f.order;
    app->stop();
    delete app;
    // Cleared because the test may be skipped right after this; the tear-down would otherwise stop
    // and delete the application a second time.
    app = nullptr;
    // Switches the locale for the rest of this scope, so the editor below is built entirely under
    // it. In such a locale the C library's number reading stops at the point and takes "0.75" as
    // 0.
    kmo_test::DecimalCommaLocale comma;
    if (!comma.active()) GTEST_SKIP() << "no decimal-comma locale (scripts/install-deps.sh makes one)";
    app = new OstrelApp(&host);
    app->initialize();
    ui = dynamic_cast<OstrelUI*>(app->editor);
    ASSERT_NE(ui, nullptr);
    ASSERT_NE(ui->panel, nullptr);
    collectFaders(ui->panel, german);
    EXPECT_EQ(german, plain);
}

TEST_F(OstrelEditor, TheAspectIsPublishedOnceWithBothSizesZero) {
    ASSERT_NE(ui, nullptr);
    const qva::PluginRuntime::EditorGeometry g = runtime.editorGeometry();
    // 2618 / 840.5176 = 3.1147: the aspect covers panel and strip together. As the strip scales
    // with the width, no fixed extra width or height remains, and both are 0.
    EXPECT_FLOAT_EQ(g.aspect, float(2618.0 / (785 + 64 * 2618.0 / 3018.0)));
    EXPECT_NEAR(g.aspect, 3.1147, 1e-4);
    EXPECT_EQ(g.extraWidth, 0);
    EXPECT_EQ(g.extraHeight, 0);
    // The request was raised while the fixture built the editor. Taking it also clears it, which
    // the next line shows and the later checks in this test rely on.
    EXPECT_TRUE(runtime.takeEditorResizeRequest());
    EXPECT_FALSE(runtime.takeEditorResizeRequest()) << "taken and cleared";
    // A second editor with the same aspect flags nothing.
    app->closeEditor();
    ASSERT_NE(app->buildEditorInActiveViewport(), nullptr);
    EXPECT_FALSE(runtime.takeEditorResizeRequest());
    // Other rules are replaced and flagged.
    runtime.setEditorGeometry(10, 0, 1.0f);
    app->closeEditor();
    ASSERT_NE(app->buildEditorInActiveViewport(), nullptr);
    EXPECT_TRUE(runtime.takeEditorResizeRequest());
    // Back from the 10 set above, so the new editor has replaced the foreign rules and not merely
    // asked for a resize.
    EXPECT_EQ(runtime.editorGeometry().extraWidth, 0);
}

TEST_F(OstrelEditor, TheSheetsAreAttachedInOrderAndTheEmbeddedFontIsTheDefault) {
    auto* root = static_cast<css::EngineStyleContext*>(context->styleContext());
    ASSERT_NE(root, nullptr);
    // A sheet that reads the variables of those before it is the context's
    // own, not shared: it is known by its variables.
    std::vector<std::string> names;
    for (const css::SheetEntry& e : root->sheetList()) {
        // Sheets that others attached to the same context are passed over; only those with the
        // editor's origin count for the order.
        if (!e.sheet || e.origin != ostrel::kStyleSheetOrigin) continue;
        // A provisional name that stands for sheets not found among the shared ones. If the loop
        // below finds the same sheet object there, its source path takes the place of this name.
        std::string name =
            e.sheet->customProperties.find(QVID("--pm-bg").value) ? "(preset manager)" : "(own)";
        for (const css::SharedStyleSheetEntry* s : css::sharedStyleSheets())
            if (s->sheet == e.sheet) name = s->sourceName.c_str();
        names.push_back(name);
    }
    // The order is part of the result: between rules of equal specificity CSS lets the later one
    // win, so a swapped pair would change the look without any error.
    EXPECT_EQ(names, (std::vector<std::string>{
                         "/resources/ostrel/strip.css", "(preset manager)", "/resources/ostrel/ostrel.css",
                         "/resources/ostrel/ostrel-render.css", "/resources/ostrel/dialog_frame.css",
                         "/resources/ostrel/file_dialog.css"}));
    EXPECT_EQ(root->lengthBasis.baseFontSize, 12.0f);
    EXPECT_EQ(root->lengthBasis.dpi, 96);
    EXPECT_EQ(root->lengthBasis.exRatio, 0.5f);
    EXPECT_EQ(root->lengthBasis.chRatio, 0.5f);
    FontRegistry& fonts = processFontRegistry();
    EXPECT_EQ(fonts.familyNameOf(fonts.defaultFont().familyId).sv(), "DejaVu Sans Mono");
    EXPECT_EQ(fonts.defaultFont().size(), 12.0);
    EXPECT_EQ(fonts.familyNameOf(fonts.defaultMonospace().familyId).sv(), "DejaVu Sans Mono");
    EXPECT_EQ(fonts.defaultMonospace().size(), 11.0);
}

TEST_F(OstrelEditor, TheStripsRightSideHoldsTheKeysSwitchTheOversamplingWordAndTheMeter) {
    ASSERT_NE(ui, nullptr);
    ASSERT_EQ(ui->strip->right.size(), 3u);
    auto* keys = dynamic_cast<StripKeysToggle*>(ui->strip->right[0].widget);
    auto* word = dynamic_cast<StripChoiceButton*>(ui->strip->right[1].widget);
    auto* meter = dynamic_cast<CpuMeter*>(ui->strip->right[2].widget);
    ASSERT_NE(keys, nullptr);
    ASSERT_NE(word, nullptr);
    ASSERT_NE(meter, nullptr);
    EXPECT_EQ(ui->strip->right[0].width, 52);
    EXPECT_EQ(ui->strip->right[1].width, 90);
    EXPECT_EQ(ui->strip->right[2].width, 110);
    EXPECT_NE(keys->getValue(), 0) << "switched on";
    EXPECT_TRUE(keys->getToggleMode());
    EXPECT_FALSE(keys->flags & QVWidget::kFocusable);
    EXPECT_TRUE(keys->hasClass(QVID("strip-icon")));
    // The typing keyboard shows its state in the switch's tooltip.
    EXPECT_EQ(std::string(QVWidget::getTooltip(keys).c_str()).rfind("A..L notes", 0), 0u)
        << QVWidget::getTooltip(keys).c_str();
    // After the frames' layout passes the icon keeps its centred square.
    for (int i = 0; i < 3; ++i) frame();
    const jx::Rect k = keys->getRect();
    const int32_t side = int32_t(std::lround(k.height * 0.64));
    EXPECT_GT(side, 0);
    // The icon's side is 0.64 of the switch's height, centred with whole-number division. For a
    // height of 30 the side is 19 (19.2 rounded) and the top offset (30 - 19) / 2 = 5.
    EXPECT_EQ(keys->icon.getRect(), (jx::Rect{(k.width - side) / 2, (k.height - side) / 2, side, side}));
    EXPECT_EQ(ui->root->keyboard.target(), keys);
    // The strip sheet's word lettering: 26 strip units.
    ASSERT_TRUE(word->label.label.font);
    EXPECT_NEAR(word->label.label.font->size(), 26 * word->getScale(), 0.25);
    EXPECT_TRUE(ui->root->keyboard.enabled());
    EXPECT_EQ(std::string(word->getText().data()), "OS 1x");
    EXPECT_EQ(word->parameter, uint32_t(ostrel::kOversample));
    EXPECT_TRUE(word->hasClass(QVID("strip-text")));
    EXPECT_EQ(ui->choiceButton, word);
    EXPECT_EQ(word->popupHost.get(), &ui->zoomPanel->popupRegion)
        << "the word's menu opens in the popup region";
    EXPECT_EQ(ui->root->cpuMeter, meter);
    EXPECT_EQ(meter->runtime, &runtime);
    EXPECT_TRUE(runtime.measuresLoad());
    EXPECT_FLOAT_EQ(meter->fontSizeFactor, 0.684f);
    // The refresh follows the parameter.
    runtime.setParameterFromHost(ostrel::kOversample, 2.0f);
    app->onFrame();
    EXPECT_EQ(std::string(word->getText().data()), "OS 4x");
    // Switching the typing keyboard off disables it.
    keys->setValue(0);
    EXPECT_FALSE(ui->root->keyboard.enabled());
}

// Counts w itself and everything below it. w must not be null, as its children are read without a
// check.
int32_t countCpuMeters(QVWidget* w) {
    int32_t n = dynamic_cast<CpuMeter*>(w) ? 1 : 0;
    for (QVWidget* k = w->firstChild(); k; k = k->nextSibling()) n += countCpuMeters(k);
    return n;
}

// A host that shows the processing load itself (the plug-in's) gets the
// strip without the editor's load readout; the others keep it.
TEST_F(EditorHosting, OnlyTheStandalonesStripHasTheLoadReadout) {
    struct Case {
        const char* name;
        bool hostShowsLoad;
        int32_t meters;
    } cases[] = {{"standalone", false, 1}, {"plug-in", true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHost host(&runtime);
        // Set before initialize(), because the strip is put together there and the host is asked
        // at that time.
        host.showsLoad = c.hostShowsLoad;
        OstrelApp app(&host);
        app.initialize();
        auto* ui = dynamic_cast<OstrelUI*>(app.editor);
        ASSERT_NE(ui, nullptr);
        ASSERT_NE(ui->root, nullptr);
        EXPECT_EQ(countCpuMeters(ui->root), c.meters);
        EXPECT_EQ(ui->root->cpuMeter != nullptr, c.meters == 1);
        EXPECT_EQ(runtime.measuresLoad(), c.meters == 1) << "only a meter measures the load";
        // The other segments in the same order, the browser on the left.
        ASSERT_EQ(ui->strip->right.size(), size_t(2 + c.meters));
        EXPECT_NE(dynamic_cast<StripKeysToggle*>(ui->strip->right[0].widget), nullptr);
        EXPECT_EQ(ui->strip->right[1].widget, ui->choiceButton);
        EXPECT_FALSE(ui->strip->left.empty()) << "the preset browser";
        for (int i = 0; i < 3; ++i) frame();
        app.onFrame();
        app.stop();
        // The meter switched the measuring on and must switch it off when it goes. Both passes
        // share one runtime, so a leftover would also spoil the second pass, which expects no
        // measuring.
        EXPECT_FALSE(runtime.measuresLoad());
    }
}

TEST_F(OstrelEditor, AnUnreadableDrawingGivesNoViewAndOneLineNamingPathAndReason) {
    ASSERT_NE(ui, nullptr);
    // Closes the editor the fixture opened, so the content root is empty and the check below for
    // no child speaks of the failed view alone.
    app->closeEditor();
    sink.lines.clear();
    struct Case {
        const char* path;
        const char* reason;
    };
    // A file that exists but holds no panel description: one of the sheets.
    for (Case c : {Case{"/resources/ostrel/missing.svg", "cannot be read"},
                   Case{"/resources/ostrel/strip.css", "is no panel description"}}) {
        sink.lines.clear();
        OstrelUI editor;
        editor.drawingPath = c.path;
        ParamBinder binder;
        EXPECT_EQ(openEditorView(&runtime, binder, &editor, content), nullptr) << c.path;
        // The editor must not keep pointers to parts it had begun to build, because it goes on
        // living after the failure and is destroyed here at the end of each pass.
        EXPECT_EQ(editor.root, nullptr);
        EXPECT_EQ(editor.panel, nullptr);
        EXPECT_EQ(content->firstChild(), nullptr);
        // Exactly one line: neither a silent failure nor a second message from a caller further
        // up. The next two checks need the path and the reason in that same line.
        ASSERT_EQ(sink.lines.size(), 1u) << c.path;
        EXPECT_NE(sink.lines[0].find(c.path), std::string::npos) << sink.lines[0];
        EXPECT_NE(sink.lines[0].find(c.reason), std::string::npos) << sink.lines[0];
    }
}

TEST_F(OstrelEditor, AnIdleEditorRepaintsNothing) {
    ASSERT_NE(ui, nullptr);
    // Lets the first layout and painting, which are due to the new editor, pass before the
    // counters are reset.
    for (int i = 0; i < 30; ++i) {
        frame();
        app->onFrame();
    }
    Core& core = env.core();
    core.resetFrameStats();
    // Three idle seconds: the binder sees no change and the meter's reading
    // (no audio runs) stays where it is.
    for (int i = 0; i < 180; ++i) {
        frame();
        app->onFrame();
    }
    // Shows that the frames really ran; without it the zero below could also mean that nothing was
    // processed at all.
    EXPECT_EQ(core.frameStats.frames, 180u);
    EXPECT_EQ(core.frameStats.listsTotal, 0u);
    // A changed value repaints.
    runtime.setParameterFromHost(ostrel::kVolume, 0.25f);
    // A few frames are allowed between the change and the painting, and the check asks for at
    // least one list and not an exact number.
    for (int i = 0; i < 3; ++i) {
        frame();
        app->onFrame();
    }
    EXPECT_GE(core.frameStats.listsTotal, 1u);
}

// The preset manager is built invisible and returns to invisible after a
// close, keeping its place over the editor; the idle frames around it
// paint nothing (AnIdleEditorRepaintsNothing covers the never-opened one).
TEST_F(OstrelEditor, AHiddenPresetManagerCostsTheIdleFramesNothing) {
    ASSERT_NE(ui, nullptr);
    qv::OstRoot& root = *ui->root;
    const auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            frame();
            app->onFrame();
        }
    };
    // Half a second of frames for the layout to settle. The same pause follows each toggle below,
    // so opening and closing are finished when the state is checked.
    frames(30);
    ASSERT_NE(root.presetManager, nullptr);
    qv::PresetManager& m = *root.presetManager;
    EXPECT_EQ(m.getVisibility(), QVWidget::kInvisible) << "built invisible";
    root.togglePresetManager();
    frames(30);
    ASSERT_EQ(m.getVisibility(), QVWidget::kVisible);
    root.togglePresetManager();
    frames(30);
    EXPECT_FALSE(m.isClosing());
    EXPECT_EQ(m.getVisibility(), QVWidget::kInvisible) << "it keeps its place in the layout";
    // The height tells invisible from removed: the hidden manager is still laid out, and so could
    // still cause work in idle frames, which the counters below rule out.
    EXPECT_GT(m.getRect().height, 0);
    Core& core = env.core();
    // Reset only now, so the painting done for opening and closing is left out of the count.
    core.resetFrameStats();
    frames(180);
    EXPECT_EQ(core.frameStats.frames, 180u);
    EXPECT_EQ(core.frameStats.listsTotal, 0u);
}

TEST_F(OstrelEditor, TheStripsLeftSideIsThePresetBrowserFollowingTheRuntime) {
    ASSERT_NE(ui, nullptr);
    // The browser's six segments, then the label of what DELETE has to say.
    ASSERT_EQ(ui->strip->left.size(), 7u);
    qva::PresetBank& bank = ui->root->presetBank;
    EXPECT_EQ(bank.noticeLabel, ui->strip->left[6].widget);
    auto* well = dynamic_cast<qva::PresetField*>(ui->strip->left[2].widget);
    ASSERT_NE(well, nullptr);
    EXPECT_EQ(bank.well, well);
    EXPECT_EQ(well->owner, &bank);
    EXPECT_EQ(bank.host.get(), &ui->zoomPanel->popupRegion);
    EXPECT_EQ(bank.firstItemId, 44560);
    runtime.setCurrentProgram(3);
    // Called directly, so following the program number is tested without the binder's idle step.
    // The expected text comes from the bank itself, which keeps the test independent of what
    // preset 3 is called.
    ui->refresh();
    EXPECT_EQ(std::string(well->text.sv()), bank.presetName(3));
}

} // namespace
} // namespace qv::test
