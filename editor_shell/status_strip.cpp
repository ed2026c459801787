/*
 * Places the strip's segments, runs the choice menus of its words and draws the load readout. A
 * change of size lays out both segment lists again, with the unit taken from the strip's height. A
 * word fills its menu from the choice methods when it opens; the picked row returns as a click
 * whose id is turned back into an index for choose(). For a parameter word that writes the
 * parameter and then refreshes the text. Its shownChoice feeds both the text and the checked row,
 * so updateText() has to run after the parameter changes elsewhere. The meter formats its text in
 * update(), and painting only draws it.
 */
#include "editor_shell/status_strip.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "audio/plugin_runtime.h"
#include "base/font_registry.h"
#include "presets/strip_menu.h"
#include "render/draw_list.h"
#include "ui/core/item_flags.h"
#include "ui/core/widget_context.h"
#include "ui/core/widget_event.h"
#include "ui/text/text_draw.h"

namespace qv {

namespace {

int32_t roundAway(double v) {
    return int32_t(std::lround(v));
}

// The segment's rectangle for a cursor and width, in strip units of u pixels.
jx::Rect segmentRect(double cursor, double width, double u) {
    // The width is the difference of two rounded edges, so it can vary by a pixel with the
    // position. Top 13 and height 38 leave 13 of the 64 units below.
    const int32_t x = roundAway(cursor * u);
    return {x, roundAway(13 * u), roundAway((cursor + width) * u) - x, roundAway(38 * u)};
}

} // namespace

// ---- StatusStrip ----

QV_CSS_TYPE(StatusStrip, "QVWidget")

void StatusStrip::onPaint(DrawList& painter, PaintProps& props) {
    QVWidget::onPaint(painter, props);
    painter.fillRect(0, 0, float(rect.width), float(rect.height), 0xff000000);
}

void StatusStrip::onResized(WidgetSize oldSize) {
    ZoomStrip::onResized(oldSize);
    layoutSegments();
}

void StatusStrip::addSegment(int32_t list, QVWidget* widget, double width, double gap) {
    (list == kLeft ? left : right).push_back({widget, width, gap});
    insertChild(widget, 0, nullptr, 0);
    // Before the strip has a height this places nothing; onResized does it later.
    layoutSegments();
}

void StatusStrip::layoutSegments() {
    const double u = double(rect.height) / 64.0;
    if (u <= 0) return;
    double cursor = 24;
    for (const Segment& s : left) {
        s.widget->setRect(segmentRect(cursor, s.width, u));
        cursor += s.width + s.gap;
    }
    // The right list runs inwards from the right margin, so its first segment is the outermost. At
    // 1000 by 64 pixels a segment 100 wide spans 876 to 976, and after a gap of 12 the next ends
    // at 864.
    cursor = double(rect.width) / u - 24;
    for (const Segment& s : right) {
        cursor -= s.width;
        s.widget->setRect(segmentRect(cursor, s.width, u));
        cursor -= s.gap;
    }
}

// ---- StripMenuWord ----

QV_CSS_TYPE(StripMenuWord, "QVMenuButton")

StripMenuWord::~StripMenuWord() {
    popupHost.set(nullptr);
    choiceItems.clearItems();
}

void StripMenuWord::fillChoices() {
    const int32_t n = choiceCount(), c = currentChoice();
    choiceItems.clearItems();
    for (int32_t i = 0; i < n; ++i) {
        // With no current choice (-1) no row is checked.
        const uint32_t flags = kItemCheckBox | kItemRadio | (i == c ? kItemChecked : 0u);
        choiceItems.appendItem(new MenuItem(choiceLabel(i), QVID(uint32_t(firstItemId + i)), flags));
    }
}

QVMenuWindow* StripMenuWord::openChoices() {
    // Filled at each opening, so the labels and the check mark are current.
    fillChoices();
    auto* menu = new StripMenu(this, QVID("strip-word-menu"), options, 1);
    // The host's rectangle (the zoom panel's popup region) bounds the menu.
    if (popupHost) menu->defaultLimit.set(popupHost.get());
    MenuShowRequest request;
    request.placement = PopupPlacement::initUnplaced(PopupPlacement::kBelow);
    request.source = &choiceItems;
    request.root = choiceItems.rootIndex();
    request.initialRow = std::max(currentChoice(), -1);
    // The menu may be destroyed while showMenu runs, so it is deleted or returned only if it still
    // exists.
    WidgetSafePtrT<QVWidget> alive(menu);
    if (!menu->showMenu(request)) {
        if (alive) delete menu;
        return nullptr;
    }
    return alive ? menu : nullptr;
}

bool StripMenuWord::onEvent(WidgetEvent& event) {
    const int32_t n = choiceCount();
    if (event.type == kEventClick && event.refId >= uint32_t(firstItemId) &&
        event.refId < uint32_t(firstItemId + n)) {
        // The id less firstItemId is the index: with 1445 as the first, 1447 picks choice 2.
        choose(int32_t(event.refId) - firstItemId);
        return true;
    }
    if (event.type == kEventMenu && (event.target == this || !event.target)) {
        openChoices();
        return false;
    }
    // A press-and-drag continues inside the open menu.
    if (event.type == kEventMouseMove && getCapturedWidget() == this) {
        QVMenuWindow* menu = findOpenMenu();
        const WidgetPoint p = convertToRoot({event.x, event.y});
        const jx::Rect r = menu ? menu->getRectInRoot() : jx::Rect{};
        if (menu && r.containsPoint(p.x, p.y)) {
            // While this word holds the capture, moves come here; it lets go once the pointer, in
            // root coordinates, is inside the menu.
            if (WidgetContext* c = WidgetContext::current()) c->releaseCapture();
            return true;
        }
    }
    const bool handled = QVMenuButton::onEvent(event);
    // A press on the word itself counts as handled even when the base class declines it.
    return handled || (event.type == kEventMouseDown && event.target == this);
}

// ---- StripChoiceButton ----

jx::ImmutableString StripChoiceButton::choiceLabel(int32_t i) const {
    if (!labels || i < 0 || i >= labelCount || !labels[i]) return jx::ImmutableString();
    return jx::ImmutableString(labels[i]);
}

void StripChoiceButton::choose(int32_t i) {
    if (runtime) {
        // Choices count from 0 and the parameter from its minimum: with minimum 1, choice 2 writes
        // 3.
        const float minimum = runtime->parameters().row(parameter).minimum;
        runtime->beginParameterEdit(parameter);
        runtime->setParameter(parameter, float(i) + minimum);
        runtime->endParameterEdit(parameter);
    }
    // Reads the parameter back, so the word shows what the runtime holds.
    updateText();
}

void StripChoiceButton::updateText() {
    if (!runtime || labelCount <= 0) return;
    const double v =
        double(runtime->parameters().plain(parameter)) - double(runtime->parameters().row(parameter).minimum);
    // Values beyond the labels show the first or last one.
    const int32_t choice = std::clamp(int32_t(std::lround(v)), 0, labelCount - 1);
    if (choice == shownChoice) return;
    shownChoice = choice;
    char text[96];
    std::snprintf(text, sizeof text, "%s%s", prefix.data(), labels[choice] ? labels[choice] : "");
    setText(jx::ImmutableString(text));
}

// ---- StripKeysToggle ----

QV_CSS_TYPE(StripKeysToggle, "QVButton")

// ---- CpuMeter ----

QV_CSS_TYPE(CpuMeter, "QVWidget")

CpuMeter::~CpuMeter() {
    // Calls into the runtime, which must therefore outlive the meter.
    if (runtime) runtime->setMeasureLoad(false);
}

void CpuMeter::setRuntime(qva::PluginRuntime* rt) {
    runtime = rt;
    if (rt) rt->setMeasureLoad(true);
}

double CpuMeter::currentLoad() const {
    return runtime ? double(runtime->averageLoad()) : 0.0;
}

void CpuMeter::update(double now) {
    if (!runtime) return;
    // The first update passes at once, as shownPercent is still -1.
    if (shownPercent >= 0 && now - lastUpdate < 1.0) return;
    lastUpdate = now;
    const double x = currentLoad();
    // Rounds to a whole percent, while the warning tests the unrounded load: 0.746 shows 75% in
    // the normal colour.
    const int32_t percent = int32_t(std::clamp(std::trunc(x * 100 + 0.5), 0.0, 999.0));
    const bool hot = x >= 0.75;
    if (percent == shownPercent && hot == warning) return;
    shownPercent = percent;
    warning = hot;
    std::snprintf(text_, sizeof text_, "CPU %d%%", int(percent));
    invalidate();
}

void CpuMeter::onPaint(DrawList& painter, PaintProps& props) {
    QVWidget::onPaint(painter, props);
    // Nothing is drawn before the first update.
    if (!text_[0]) return;
    const float size =
        std::clamp(fixedFontSize > 0 ? fixedFontSize : float(rect.height) * fontSizeFactor, 0.0f, 16383.75f);
    TextDrawParams p;
    const uint16_t family = processFontRegistry().familyIdOf(jx::StringView("DejaVu Sans Mono"));
    p.initWithFamily(family, size, textColour(), 66);
    drawText(painter, p, float(rect.width) / 2, float(rect.height) / 2, jx::StringView(text_));
}

} // namespace qv
