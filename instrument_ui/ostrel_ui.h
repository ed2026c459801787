#pragma once
// OstrelUI: the instrument's editor. Its view is the black root holding
// the zoom panel, whose canvas shows the plate under the panel built from
// the embedded render drawing, with the status strip glued to the bottom.
// The control factory that the SVG panel calls for every control group of
// the drawing makes faders, radio and toggle caps and the keyboard, each
// with its group id and the help text of its parameter as tooltip
// (ostrel_ui.cpp); the view's build and per-frame refresh are in
// ostrel_editor.cpp.
#include <cstdint>
#include <string>

#include "instrument_ui/editor.h"

namespace qv {
class OstPlate;
class OstRoot;
class QVScaleContainer;
class QVWidget;
class StatusStrip;
class StripChoiceButton;
class SvgPanel;
class ZoomPanel;
struct SvgPanelControl;
} // namespace qv

namespace ostrel {

constexpr int32_t kHelpTextCount = 43;
// The help text of a parameter index; null outside 0..42.
const char* parameterHelpText(int32_t index);

constexpr const char* kRenderDrawingPath = "/resources/ostrel/ostrel-render.svg";
// The canvas's design width and the panel's height in it; the strip adds
// 64 of its own units at the strip's base scale.
constexpr double kCanvasDesignWidth = 2618.0;
constexpr double kPanelDesignHeight = 785.0;
constexpr double kStripUnits = 64.0;
double canvasDesignHeight();

class OstrelUI : public qva::Editor {
public:
    static OstrelUI* create();
    // The root with the zoom panel, plate, panel and strip, or null (one
    // log line says why) when the drawing cannot be read or is no panel
    // description.
    qv::QVWidget* buildView(const qva::EditorContext& context) override;
    void viewClosed() override;
    void refresh() override;
    // The preset library's metadata change that could not be written.
    bool writePending(std::string& why) override;
    size_t writesUnderWay() override;
    // Which status strip the view gets: the standalone program's, or the
    // plug-in's without the load readout (the host shows its own).
    enum class StripBuild { Standalone, Plugin };
    StripBuild stripBuild = StripBuild::Standalone;
    // The strip's segments: on the right the typing-keyboard switch, the
    // oversampling word and (standalone only) the load meter; the preset
    // browser on the left.
    void buildStripControls(const qva::EditorContext& context);
    void buildStatusStripPlugin(const qva::EditorContext& context);
    // Where the strip's menus open.
    qv::QVWidget* popupHost() const;

    // The SVG panel's factory callback: createControl, then the group's id
    // and the parameter's help text.
    static qv::QVWidget* controlFactory(void* editor, const qv::SvgPanelControl& control, int32_t index);
    // One control for the group, or null (unknown role, no parameter, a
    // travel without two numbers, a zero-length axis).
    qv::QVWidget* createControl(const qv::SvgPanelControl& control, int32_t index);

    qv::OstPlate* plate = nullptr;
    qv::SvgPanel* panel = nullptr;
    qv::StatusStrip* strip = nullptr;
    qv::StripChoiceButton* choiceButton = nullptr;
    qv::ZoomPanel* zoomPanel = nullptr;
    qv::OstRoot* root = nullptr;
    qva::PluginRuntime* runtime = nullptr;
    std::string drawingText;
    // The drawing the panel is built from.
    std::string drawingPath = kRenderDrawingPath;
    // The zoom panel's canvas, which shows the plate and the panel at their
    // design size.
    qv::QVScaleContainer* canvas = nullptr;

private:
    // The zoom panel under the root: the canvas and the strip.
    void buildArea(const qva::EditorContext& context);
    // The keyboard switch and the oversampling word, both builds' first
    // right-hand segments.
    void addKeysAndOversampling(const qva::EditorContext& context);
};

} // namespace ostrel
