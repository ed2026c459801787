// The editor's view: the root, the fitted canvas with the plate under the
// panel, the status strip with its right-hand controls, and the per-frame
// refresh.
#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "app/ui_context.h"
#include "audio/instrument_parameters.h"
#include "audio/plugin_runtime.h"
#include "base/process_services.h"
#include "base/virtual_file_system.h"
#include "common/ost_root.h"
#include "common/scale_container.h"
#include "common/status_strip.h"
#include "instrument_ui/ostrel_ui.h"
#include "instrument_ui/panel_controls.h"
#include "instrument_ui/svg_panel.h"
#include "qva/presets/strip_caps.h"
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

// The working area: the canvas fitted to the area (by its width unless
// that makes it taller than the area allows), the strip glued to the
// bottom of the canvas at the fitted scale.
class EditorArea : public qv::QVWidget {
    QVOBJECT(EditorArea, qv::QVWidget)

public:
    void onResized(qv::WidgetSize oldSize) override {
        QVWidget::onResized(oldSize);
        place();
    }
    void place();
    double fitScale() const;

    qv::QVScaleContainer* canvas = nullptr;
    qv::StatusStrip* strip = nullptr;
    double stripHeight = 0;
};

double EditorArea::fitScale() const {
    const double w = rect.width, h = rect.height;
    const double dw = kCanvasDesignWidth, dh = canvasDesignHeight();
    if (w <= 1 || h <= 1) return 1;
    const double s = w / dw;
    return h / dh >= s * 0.94 ? s : std::min(s, h / dh);
}

void EditorArea::place() {
    if (!canvas || rect.width < 2 || rect.height < 2) return;
    const double e = fitScale();
    const int32_t cw = std::min(rect.width, std::max(int32_t(std::lround(kCanvasDesignWidth * e)), 1));
    const int32_t ch = std::min(rect.height, std::max(int32_t(std::lround(canvasDesignHeight() * e)), 1));
    canvas->setRect({(rect.width - cw) / 2, 0, cw, ch});
    canvas->setScaleFactor(double(cw) / kCanvasDesignWidth);
    canvas->relayoutChildren();
    if (!strip) return;
    const int32_t f = std::max(int32_t(std::lround(stripHeight * e)), 1);
    if (float(e) != strip->zoomFactor) {
        strip->zoomFactor = float(e);
        strip->setScale(strip->scale, true);
    }
    strip->setRect({(rect.width - cw) / 2, std::max(ch - f, 0), cw, f});
}

} // namespace

void OstrelUI::buildArea(const qva::EditorContext& context) {
    auto* area = new EditorArea();
    area->setGravity(kAllSides);
    root->insertChild(area, 0, nullptr, 0);
    area_ = area;
    canvas = new qv::QVScaleContainer();
    area->canvas = canvas;
    area->insertChild(canvas, 0, nullptr, 0);

    plate = new qv::OstPlate();
    plate->flags &= ~qv::QVWidget::kFocusable;
    plate->flags |= qv::QVWidget::kNoBackground;
    plate->addClass(QVID("ost-plate"));
    canvas->insertChild(plate, 0, nullptr, 0);
    canvas->insertChild(panel, 0, nullptr, 0);

    strip = new qv::StatusStrip();
    strip->baseScale = qv::StatusStrip::kEditorBaseScale;
    strip->flags |= qv::QVWidget::kNoBackground;
    area->insertChild(strip, 0, nullptr, 0);
    buildStripControls(context);

    canvas->setDesignSize(kCanvasDesignWidth, canvasDesignHeight());
    canvas->placeChild(panel, -17, -5, panel->designWidth(), panel->designHeight());
    canvas->placeChild(plate, -17, -5, panel->designWidth(), panel->designHeight());
    area->strip = strip;
    area->stripHeight = kStripUnits * strip->baseScale;
    area->place();
}

qv::QVWidget* OstrelUI::popupHost() const {
    return area_ ? area_ : root;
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

void OstrelUI::buildStripControls(const qva::EditorContext& context) {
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

    auto* meter = new qv::CpuMeter();
    meter->setRuntime(rt);
    meter->normalColour = 0xff7e878a;
    meter->warningColour = 0xff2a4ae0;
    meter->flags &= ~qv::QVWidget::kFocusable;
    meter->flags |= qv::QVWidget::kNoBackground;
    meter->fontSizeFactor = 0.684f;
    root->cpuMeter = meter;
    strip->addSegment(qv::StatusStrip::kRight, meter, 110, 22);
}

void OstrelUI::viewClosed() {
    plate = nullptr;
    panel = nullptr;
    strip = nullptr;
    choiceButton = nullptr;
    zoomPanel = nullptr;
    canvas = nullptr;
    area_ = nullptr;
    root = nullptr;
    drawingText.clear();
}

void OstrelUI::refresh() {
    if (!root) return;
    if (root->framePoll) root->framePoll->poll();
    if (qv::CpuMeter* meter = root->cpuMeter; meter && meter->runtime) meter->update(qv::animationTime());
    if (choiceButton) choiceButton->updateText();
}

} // namespace ostrel
