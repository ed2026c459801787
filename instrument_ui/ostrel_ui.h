#pragma once
// OstrelUI: the instrument's editor. This part holds its fields and the
// control factory that the SVG panel calls for every control group of the
// render drawing: faders, radio and toggle caps and the keyboard, each with
// its group id and the help text of its parameter as tooltip.
#include <cstdint>
#include <string>

#include "instrument_ui/editor.h"

namespace qv {
class OstPlate;
class OstRoot;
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

class OstrelUI : public qva::Editor {
public:
    static OstrelUI* create();
    qv::QVWidget* buildView(const qva::EditorContext& context) override;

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
};

} // namespace ostrel
