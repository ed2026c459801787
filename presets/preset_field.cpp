/*
 * Draws a one-line name box and turns presses and menu clicks into calls on its owner. layout()
 * derives the geometry from the widget's current rect and the style record on every call, and both
 * onPaint and shownText build on it, so what is measured and what is drawn share the same limits.
 * The shortening code knows nothing of fonts: it takes a width callback, which onPaint binds to
 * the text parameters it then draws with. Without a style nothing is drawn beyond the base widget,
 * and without an owner events go unhandled.
 */
#include "presets/preset_field.h"

#include <algorithm>
#include <cmath>

#include "base/font_description.h"
#include "base/font_registry.h"
#include "presets/preset_bank.h"
#include "render/draw_list.h"
#include "ui/core/widget_event.h"
#include "ui/text/text_draw.h"

namespace qva {

using namespace qv;

namespace {

constexpr int32_t kWellTextFlags = 65;

// Drops the last UTF-8 sequence of s.
void dropLastCharacter(std::string& s) {
    // Steps back over continuation bytes (10xxxxxx), then the resize removes the lead byte too:
    // for C3 A9, n goes from 2 to 1 and the size becomes 0. An empty string stays empty.
    size_t n = s.size();
    while (n > 0 && (static_cast<unsigned char>(s[n - 1]) & 0xC0) == 0x80) --n;
    s.resize(n > 0 ? n - 1 : 0);
}

// The name's trailing copy number with its space (" (2)"), or "" when it
// has none or is nothing else.
std::string_view copyNumberOf(std::string_view name) {
    if (name.size() < 5 || name.back() != ')') return {};
    // Walks back from the ")" over the digits. In "Pad (2)" open goes from 6 to 5, and the result
    // starts at 3, the space.
    size_t open = name.size() - 1;
    while (open > 0 && name[open - 1] >= '0' && name[open - 1] <= '9') --open;
    // Rejects "()" without digits; open < 3 ensures at least one character stands before the
    // space.
    if (open == name.size() - 1 || open < 3 || name[open - 1] != '(' || name[open - 2] != ' ') return {};
    return name.substr(open - 2);
}

std::string_view viewOf(const jx::ImmutableString& s) {
    return {s.c_str(), s.length()};
}

} // namespace

std::string shortenWellText(std::string_view name, std::string_view suffix, float room,
                            const std::function<float(std::string_view)>& width) {
    std::string full = std::string(name) + std::string(suffix);
    if (width(full) <= room) return full;
    // A copy's number ("Pad (2)") tells it from the preset it was copied
    // from: it stays after the dots while the rest of the name can.
    std::string_view tail = copyNumberOf(name);
    std::string part(name.substr(0, name.size() - tail.size()));
    // With little room, "Pad (2)" is tried as "Pa... (2)" and "P... (2)", then without its number
    // as "Pad (2...", "Pad (...", "Pad..." and so on. The last resort, the dots and suffix, is
    // returned unmeasured and may be wider than room.
    for (;;) {
        dropLastCharacter(part);
        while (!part.empty() && part.back() == ' ') part.pop_back();
        if (part.empty()) {
            if (tail.empty()) return "..." + std::string(suffix);
            // No room for the number too: the name is cut at its end.
            part = std::string(name);
            // Clearing tail is what ends the loop: the next time part runs empty, the function
            // returns.
            tail = {};
            continue;
        }
        std::string tried = part + "..." + std::string(tail) + std::string(suffix);
        if (width(tried) <= room) return tried;
    }
}

PresetField::PresetField() {
    flags &= ~kFocusable;
}

PresetField::~PresetField() {
    text = jx::ImmutableString();
}

PresetField::Layout PresetField::layout() const {
    Layout out;
    const PresetFieldStyle* s = wellStyle;
    const float w = float(rect.width), h = float(rect.height);
    if (!s || w < s->f11 || h < s->f12) return out;
    out.drawn = true;
    // With w 200, h 20, f7 0.5 and f8 0.2 the chevron spans 186 to 194 and the limit is 182, a gap
    // of one half width.
    out.limit = s->flag2 ? w - h * s->f7 - 2 * h * s->f8 : w - h * s->f2;
    out.textX = h * s->f1;
    float size = h * s->size;
    if (s->pointer0) size = reinterpret_cast<WellFontSize>(const_cast<void*>(s->pointer0))(*this, h);
    // Rounds to quarters after clamping: 13.3 becomes 13.25.
    out.fontSize = std::round(std::clamp(size, 0.0f, 16383.75f) * 4) / 4;
    return out;
}

uint32_t PresetField::fontKey() const {
    jx::FontDescription font;
    if (!wellStyle) return font.key();
    font.familyId = processFontRegistry().familyIdOf(jx::StringView(wellStyle->fontFamily));
    if (wellStyle->flag0) font.setWeightCode(uint32_t(jx::FontDescription::codeOfWeight(700)));
    return font.key();
}

std::string PresetField::shownText(const std::function<float(std::string_view)>& width) const {
    const Layout l = layout();
    return shortenWellText(viewOf(text), modified ? " *" : "", l.limit - l.textX, width);
}

void PresetField::onPaint(DrawList& painter, PaintProps& props) {
    QVWidget::onPaint(painter, props);
    const Layout l = layout();
    if (!l.drawn) return;
    // A drawn layout implies that wellStyle is not null.
    const PresetFieldStyle& s = *wellStyle;
    const float w = float(rect.width), h = float(rect.height);
    if (s.flag1) {
        // A negative f6 selects the radius that scales with the height.
        const float radius = s.f6 >= 0 ? s.f6 : h * s.f5;
        const float border = s.f4 > 0 ? std::max(1.0f, h * s.f4) : s.f3;
        const auto* borders = static_cast<const uint32_t*>(s.pointer1);
        const bool hovered = (widgetState & kStateHovered) != 0;
        painter.beginPath();
        painter.roundedRect(0.5f, 0.5f, w - 1, h - 1, radius);
        painter.fillColor(s.value0, 0);
        painter.strokeColor(borders ? borders[hovered ? 1 : 0] : 0u, border, 0);
    }
    if (s.flag2) {
        const float c = w - h * s.f7;
        const jx::Vec2F tri[3] = {{c - h * s.f8, h * s.f9}, {c + h * s.f8, h * s.f9}, {c, h * s.f10}};
        painter.beginPath();
        painter.polygon(tri, 3);
        painter.fillColor(s.value1, 0);
    }
    TextDrawParams p;
    p.initWithFontColorFlags(processFontRegistry().getFontOfFamily(fontKey(), l.fontSize, 7), s.color,
                             kWellTextFlags);
    // Also cuts off dots that are themselves too wide for the room.
    p.setClip({int32_t(l.textX), 0, int32_t(l.limit - l.textX), int32_t(h)});
    const std::string shown =
        shownText([&](std::string_view t) { return measureText(p, jx::StringView(t)); });
    drawText(painter, p, l.textX, h / 2, jx::StringView(shown));
}

bool PresetField::onEvent(WidgetEvent& event) {
    if (!owner) return false;
    if (event.type == kEventMouseDown && event.button == 1) {
        if (owner->onWellPress)
            owner->onWellPress(event);
        else
            owner->openPresetMenu(this);
        return true;
    }
    if (event.type == kEventClick && event.refId != 0) {
        const auto id = int64_t(event.refId);
        const int64_t first = owner->firstItemId;
        // With firstItemId 100 and three presets, 99 opens the library and 100 to 102 select
        // presets 0 to 2. The count is read at click time, so an id beyond the present end selects
        // nothing, yet the click still counts as handled.
        if (id == first - 1) {
            if (owner->onLibrary) owner->onLibrary();
        } else if (id >= first && id < first + owner->presetCount()) {
            owner->selectPreset(int32_t(id - first));
        }
        return true;
    }
    return false;
}

} // namespace qva
