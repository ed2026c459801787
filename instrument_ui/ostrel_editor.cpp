// The editor's view: the root, the fitted canvas with the plate under the
// panel, the status strip with its right-hand controls, and the per-frame
// refresh.
#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "app/ui_context.h"
#include "audio/instrument/instrument_parameters.h"
#include "audio/plugin_runtime.h"
#include "base/file_system_watcher.h"
#include "base/process_services.h"
#include "base/virtual_file_system.h"
#include "editor_shell/ost_root.h"
#include "editor_shell/scale_container.h"
#include "editor_shell/status_strip.h"
#include "editor_shell/zoom_panel.h"
#include "instrument_ui/ostrel_ui.h"
#include "instrument_ui/panel_controls.h"
#include "instrument_ui/svg_panel.h"
#include "presets/strip_caps.h"
#include "ui/core/widget.h"

namespace ostrel {

namespace {

constexpr uint32_t kAllSides = qv::QVWidget::kGravityLeft | qv::QVWidget::kGravityRight |
                               qv::QVWidget::kGravityTop | qv::QVWidget::kGravityBottom;

constexpr const char* kKeysTooltip =
    "Typing keyboard: A..L are the white keys from C, W E T Y U the blacks, Z and X shift the octave";
constexpr const char* kOversamplingTooltip =
    "Oversampling: the circuits run at this multiple of the host's sample rate";
constexpr const char* kOversamplingLabels[3] = {"1x", "2x", "4x"};

// The whole file through the virtual file system; false when it does not
// open or reads short.
bool readWholeFile(const std::string& path, std::string& out) {
    out.clear();
    std::unique_ptr<jx::FileSystemFileI> file(jx::virtualFileSystem().openRead(jx::StringView(path)));
    if (!file) return false;
    bool ok = true;
    if (const jx::ByteView direct = file->data(); direct.data) {
        out.assign(reinterpret_cast<const char*>(direct.data), size_t(direct.size));
    } else {
        const int64_t size = file->size();
        ok = size >= 0;
        if (ok) out.resize(size_t(size));
        ok = ok && (size == 0 || file->read(out.data(), 1, size_t(size)) == size_t(size));
    }
    file->close();
    if (!ok) out.clear();
    return ok;
}

void warn(const char* format, const std::string& path) {
    qv::threadLogger().log(jx::kLogWarning, format, path.c_str());
}

} // namespace

void OstrelUI::buildArea(const qva::EditorContext& context) {
    zoomPanel = new qv::ZoomPanel();
    zoomPanel->setGravity(kAllSides);
    zoomPanel->fitWidth = true;
    canvas = &zoomPanel->canvas;
    zoomPanel->canvas.scaleToWidth = true;
    if (canvas->designWidth() > 0 && canvas->getRect().width > 1)
        canvas->setScaleFactor(canvas->getRect().width / canvas->designWidth());
    root->insertChild(zoomPanel, 0, nullptr, 0);

    plate = new qv::OstPlate();
    plate->flags &= ~qv::QVWidget::kFocusable;
    plate->flags |= qv::QVWidget::kNoBackground;
    plate->addClass(QVID("ost-plate"));
    canvas->insertChild(plate, 0, nullptr, 0);
    canvas->insertChild(panel, 0, nullptr, 0);

    // The strip sits in the panel itself, not on the zoomed canvas, under
    // the reset button.
    strip = new qv::StatusStrip();
    strip->baseScale = qv::StatusStrip::kEditorBaseScale;
    strip->flags |= qv::QVWidget::kNoBackground;
    zoomPanel->insertChild(strip, 0, &zoomPanel->resetButton, 0);
    if (stripBuild == StripBuild::Plugin)
        buildStatusStripPlugin(context);
    else
        buildStripControls(context);

    // Both design sizes; the canvas takes its scale from its width.
    zoomPanel->setDesignSize(kCanvasDesignWidth, canvasDesignHeight());
    canvas->placeChild(panel, -17, -5, panel->designWidth(), panel->designHeight());
    canvas->placeChild(plate, -17, -5, panel->designWidth(), panel->designHeight());
    zoomPanel->setStrip(strip, kStripUnits * strip->baseScale);
}

qv::QVWidget* OstrelUI::popupHost() const {
    return zoomPanel ? static_cast<qv::QVWidget*>(&zoomPanel->popupRegion) : root;
}

double canvasDesignHeight() {
    return kPanelDesignHeight + kStripUnits * qv::StatusStrip::kEditorBaseScale;
}

qv::QVWidget* OstrelUI::buildView(const qva::EditorContext& context) {
    runtime = context.runtime;
    const bool readable = readWholeFile(drawingPath, drawingText);
    qv::SvgPanelOptions options;
    options.knobStyle = qv::KnobStyle{0xffcccccc, 0xff222222, 0xff2a2a2a, 0xff3a3a3a, 0xffd0d0d0, 0.16f};
    options.proceduralKnobs = 1;
    options.knobSizeFactor = 1.0f;
    options.hiddenClasses = "no-render";
    options.cached = 1;

    root = new qv::OstRoot();
    root->runtime = runtime;
    // The tags and fields are written off the UI thread: a slow disk never
    // stalls the editor's frames.
    root->useMetadataWriter();
    root->keyboard.setRuntime(runtime);
    panel = readable
                ? qv::SvgPanel::create(context, jx::StringView(drawingPath), options, &controlFactory, this)
                : nullptr;
    if (!panel) {
        warn(readable ? "KMOstrel: the panel drawing %s is no panel description; the editor stays empty\n"
                      : "KMOstrel: the panel drawing %s cannot be read; the editor stays empty\n",
             drawingPath);
        // The root's destruction releases the typing keyboard's notes.
        delete root;
        root = nullptr;
        drawingText.clear();
        return nullptr;
    }
    panel->setGravity(kAllSides);
    buildArea(context);
    // The host view sizes its window by the editor's aspect.
    if (runtime) {
        const float aspect = float(std::max(0.0, kCanvasDesignWidth / canvasDesignHeight()));
        const qva::PluginRuntime::EditorGeometry g = runtime->editorGeometry();
        if (g.aspect != aspect || g.extraWidth != 0 || g.extraHeight != 0) {
            runtime->setEditorGeometry(0, 0, aspect);
            runtime->requestEditorResize();
        }
    }
    return root;
}

void OstrelUI::addKeysAndOversampling(const qva::EditorContext& context) {
    qva::PluginRuntime* rt = context.runtime;
    qv::ensureIcons();
    auto* keys = new qv::StripKeysToggle();
    keys->icon.flags |= qv::QVWidget::kIgnoreInput;
    keys->iconFraction = 0.64f;
    keys->setToggleMode(true);
    keys->flags &= ~qv::QVWidget::kFocusable;
    keys->addClass(QVID("strip-icon"));
    qv::QVWidget::setTooltip(keys, jx::ImmutableString(kKeysTooltip));
    keys->setValue(1);
    strip->addSegment(qv::StatusStrip::kRight, keys, 52, 22);
    root->keyboard.setTarget(keys);

    auto* word = new qv::StripChoiceButton();
    word->runtime = rt;
    word->parameter = kOversample;
    word->prefix = jx::ImmutableString("OS ");
    word->labels = kOversamplingLabels;
    word->labelCount = 3;
    word->flags &= ~qv::QVWidget::kFocusable;
    word->addClass(QVID("strip-text"));
    qv::QVWidget::setTooltip(word, jx::ImmutableString(kOversamplingTooltip));
    word->updateText();
    word->popupHost.set(popupHost());
    strip->addSegment(qv::StatusStrip::kRight, word, 90, 22);
    choiceButton = word;
}

void OstrelUI::buildStripControls(const qva::EditorContext& context) {
    addKeysAndOversampling(context);
    auto* meter = new qv::CpuMeter();
    meter->setRuntime(context.runtime);
    meter->normalColour = 0xff7e878a;
    meter->warningColour = 0xff2a4ae0;
    meter->flags &= ~qv::QVWidget::kFocusable;
    meter->flags |= qv::QVWidget::kNoBackground;
    meter->fontSizeFactor = 0.684f;
    root->cpuMeter = meter;
    strip->addSegment(qv::StatusStrip::kRight, meter, 110, 22);

    // The preset browser fills the left side.
    root->folderWatcher = &qv::FileSystemWatcher::instance();
    root->buildBrowser(strip, popupHost());
}

void OstrelUI::buildStatusStripPlugin(const qva::EditorContext& context) {
    addKeysAndOversampling(context);
    root->folderWatcher = &qv::FileSystemWatcher::instance();
    root->buildBrowser(strip, popupHost());
}

bool OstrelUI::writePending(std::string& why) {
    return root == nullptr || root->writePendingMetadata(&why);
}

size_t OstrelUI::writesUnderWay() {
    return root == nullptr ? 0 : root->metadataWriter.unfinished();
}

void OstrelUI::viewClosed() {
    plate = nullptr;
    panel = nullptr;
    strip = nullptr;
    choiceButton = nullptr;
    zoomPanel = nullptr;
    canvas = nullptr;
    root = nullptr;
    drawingText.clear();
}

void OstrelUI::refresh() {
    if (!root) return;
    if (root->framePoll) root->framePoll->poll();
    if (qv::CpuMeter* meter = root->cpuMeter; meter && meter->runtime) meter->update(qv::animationTime());
    if (choiceButton) choiceButton->updateText();
    root->refreshPresets();
}

} // namespace ostrel
