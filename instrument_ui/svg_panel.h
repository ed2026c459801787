#pragma once
// SvgPanel: one SVG drawing as a working instrument panel. The drawing is
// painted by a QVSVGWidget as the artwork, and a light text scan of the same
// file finds the group elements that mark the controls:
//
//   <g id="KEY" data-role="knob" data-options="..." data-param="..."
//      data-x="10" data-y="20" data-w="40" data-h="40" data-page="fx"> ...
//
// For each control the editor's factory is asked for a widget, else the
// panel builds a standard one by its role; the widget is placed over the
// artwork at its design rectangle and tied to its parameter. The panel is a
// scale container whose design units are the drawing's, so the artwork and
// the controls scale together. Groups may name pages (data-page on an
// enclosing group); hidden pages are hidden in the artwork and among the
// controls.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "audio_ui/knob.h"
#include "editor_shell/scale_container.h"
#include "instrument_ui/editor.h"
#include "ui/core/widget_listener.h"

namespace qv {

class QVSelector;
class QVSVGWidget;

// One control of a panel description.
struct SvgPanelControl {
    std::string id;
    std::string role;
    std::string options;
    std::string param;
    double x = 0, y = 0, w = 0, h = 0;
    // The page names of the group and its enclosing groups, outermost first,
    // separated by single spaces.
    std::string pages;
};

struct SvgPanelOptions {
    KnobStyle knobStyle;
    // Non-zero: the panel's knobs draw procedurally with the knob style.
    uint8_t proceduralKnobs = 0;
    // The knob's diameter as a share of the smaller side of its rectangle
    // (0 or less means 1).
    float knobSizeFactor = 1.0f;
    // Space-separated SVG classes the artwork never shows (may be null).
    const char* hiddenClasses = nullptr;
    // Whether the artwork draws from a cached picture, rasterised at the
    // size it is drawn (made again when that size changes).
    uint8_t cached = 1;
};

// The editor's control factory: a new widget for the control, or null for
// the panel's own. index is the control's parameter index, -1 for none.
using SvgControlFactory = QVWidget* (*)(void* editor, const SvgPanelControl& control, int32_t index);

class SvgPanel : public QVScaleContainer {
    QVOBJECT(SvgPanel, QVScaleContainer)

public:
    SvgPanel();
    ~SvgPanel() override;

    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;

    // A new panel (owned by the caller), or null when the file cannot be
    // read or is no panel description.
    static SvgPanel* create(const qva::EditorContext& context, jx::StringView path,
                            const SvgPanelOptions& options, SvgControlFactory factory, void* editor);
    // Reads and parses the file and makes the artwork; false on failure.
    bool load(jx::StringView path, const SvgPanelOptions& options);
    // The plain text scan: the controls in document order and the design
    // size; false when the text is no panel description.
    static bool parseDescription(std::string_view text, std::vector<SvgPanelControl>& controls, double& width,
                                 double& height);
    void applyHiddenPages();
    // Replaces the hidden pages and applies them.
    void setHiddenPages(std::vector<std::string> pages);
    // A selector with the control's "|"-separated labels, or null.
    static QVSelector* createSelector(const SvgPanelControl& control);

    QVSVGWidget* artwork() const;
    const std::vector<SvgPanelControl>& controls() const { return controls_; }
    // The control's widget; null when it made none or the widget is gone.
    QVWidget* controlWidget(size_t control) const;
    const std::vector<std::string>& hiddenPages() const { return hiddenPages_; }
    const std::string& hiddenClassText() const { return hiddenClassText_; }
    bool cached() const { return cached_; }

private:
    // The panel's own widget for a control of a known parameter, or null.
    QVWidget* buildControl(const qva::EditorContext& context, const SvgPanelControl& control,
                           int64_t parameterId, int32_t index, const SvgPanelOptions& options,
                           RectDBox& placement);
    void setControlWidget(size_t control, QVWidget* widget, const RectDBox& placement);

    WidgetSafePtrT<QVSVGWidget> artwork_;
    std::vector<SvgPanelControl> controls_;
    std::vector<WidgetSafePtrT<QVWidget>> controlWidgets_;
    std::vector<std::string> hiddenPages_;
    std::string baseHiddenClasses_;
    std::string hiddenClassText_;
    bool cached_ = true;
};

// The value of one attribute of a tag's text; empty when absent.
std::string_view svgTagAttribute(std::string_view tag, std::string_view name);
// The design size of the root svg tag: width and height when both are
// positive, else the viewBox's; false when neither gives one.
bool svgDesignSize(std::string_view rootTag, double& width, double& height);
// The pieces of an options text between "|" separators, empty ones dropped.
std::vector<std::string_view> splitOptions(std::string_view options);
// A leading decimal number of at most `limit` characters; 0 when none.
double svgNumber(std::string_view text, size_t limit = 63);

} // namespace qv
