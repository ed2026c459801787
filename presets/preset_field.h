#pragma once
// PresetField: the status strip's preset well. It draws the loaded preset's
// name in the program's well style, shortened with "..." when it does not
// fit and marked " *" when the preset was changed, and opens the preset
// menu of its PresetBank when pressed; the menu's chosen items come back to
// it as clicks carrying their ids.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "app/static_registration.h"
#include "ui/core/widget.h"

namespace qva {

class PresetBank;
class PresetField;

// The well style record's fields by meaning. The record is the program's
// one preset field style (qv::presetFieldStyle()); its raw slots read:
// flag0 bold, size the font size factor, pointer0 a WellFontSize callback,
// f1/f2 text left and right, flag1 box, pointer1 two packed border colours
// (normal, highlighted; null for none), value0 box fill, f3 border width,
// f4 border width factor, f5 corner factor, f6 corner radius, flag2
// chevron, value1 chevron colour, f7..f10 chevron right, half width, base
// and apex, f11 and f12 the minimum width and height.
using WellFontSize = float (*)(const PresetField& well, float h);

// Shortens name + suffix to fit room: drops the name's last UTF-8 character
// and trailing spaces and tries name + "..." + suffix until it fits; "..."
// + suffix when no name character is left. A copy number that ends the
// name (" (2)") is kept after the dots, unless even one character before
// it does not fit with it.
std::string shortenWellText(std::string_view name, std::string_view suffix, float room,
                            const std::function<float(std::string_view)>& width);

class PresetField : public qv::QVWidget {
    QVOBJECT(PresetField, qv::QVWidget)

public:
    struct Layout {
        float fontSize = 0; // quarter pixels
        float textX = 0;
        float limit = 0; // the name's right limit
        bool drawn = false;
    };

    PresetField();
    ~PresetField() override;
    bool onEvent(qv::WidgetEvent& event) override;
    void onPaint(qv::DrawList& painter, qv::PaintProps& props) override;

    // Where the name goes at the well's present size.
    Layout layout() const;
    // The face key of the name's font: the record's family, bold when its
    // bold flag is set.
    uint32_t fontKey() const;
    // The text as drawn for a measure of text widths.
    std::string shownText(const std::function<float(std::string_view)>& width) const;

    PresetBank* owner = nullptr;
    const qv::PresetFieldStyle* wellStyle = nullptr;
    jx::ImmutableString text{"--"};
    bool modified = false;
};

} // namespace qva
