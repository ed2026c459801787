#include "devtools/pages/multi_touch_page.h"

#include "base/block_alloc_vector.h"
#include "render/draw_list.h"
#include "ui/core/widget_event.h"

namespace qv {

namespace {

constexpr const char kLayout[] = R"(WindowInfo
	title Touch Input
	position 180, 100
	size 550, 430
QVBoxLayout
	axis y
	distribution gravity
	css-class container-layout
	QVBoxLayout
		id container_layout
		parent-background 1
		MultiTouchPainter
			id draw_container
			gravity all
			lp
				pref-width 390
				pref-height 273
			QVWidget
				ignore-input 1
	QVBoxLayout
		css-class toolbar
		gravity left right top
		QVButton
			id clear_button
			text Clear
			lp
				pref-width 89
		QVWidget
			gravity top bottom
			lp
				pref-width 6
		QVBoxLayout
			spacing 10
			QVCheckBox
				id lines
				text Lines
				value 1
			QVCheckBox
				id dots
				text Dots
				value 1
)";

constexpr uint32_t kPalette[MultiTouchPainter::kTouchIds] = {
    0xE6194B, 0xF58230, 0xFFE119, 0xD2F53C, 0x3CB44B, 0x46F0F0, 0x0082C8, 0x911EB4, 0xF032E6, 0x808080};

jx::Color rgb(uint32_t hex, uint8_t alpha = 255) {
    return jx::Color(uint8_t(hex >> 16), uint8_t(hex >> 8), uint8_t(hex), alpha);
}

} // namespace

const char* multiTouchPageLayoutText() {
    return kLayout;
}

// ---- MultiTouchPainter ----

MultiTouchPainter::MultiTouchPainter() {
    for (int32_t i = 0; i < kTouchIds; ++i) palette[i] = rgb(kPalette[i]);
    setGravity(kGravityLeft | kGravityRight | kGravityTop | kGravityBottom);
}

MultiTouchPainter::~MultiTouchPainter() = default;

float MultiTouchPainter::dpiRatio() const {
    const DpiScale dpi = getDpi();
    return dpi.from == dpi.to || dpi.from == 0 ? 1.0f : float(dpi.to) / float(dpi.from);
}

void MultiTouchPainter::clearTracks() {
    finishedTracks.clear();
    activeTracks.clear();
}

bool MultiTouchPainter::onEvent(WidgetEvent& event) {
    switch (event.type) {
    case kEventMouseMove:
        if (event.touch || event.target != this) return false;
        hoverPoint = {event.x, event.y};
        invalidate();
        return true;
    case kEventHoverChanged:
        if (event.target != this || event.entered) return false;
        hoverPoint = {kAway, kAway};
        invalidate();
        return true;
    case kEventTouchDown:
    case kEventTouchUp:
    case kEventTouchMove:
        return onTouch(event);
    default:
        return false;
    }
}

bool MultiTouchPainter::onTouch(const WidgetEvent& event) {
    const uint32_t id = event.refId;
    if (id >= uint32_t(kTouchIds)) return false;
    auto found = activeTracks.end();
    for (auto it = activeTracks.begin(); it != activeTracks.end(); ++it)
        if (it->id == int32_t(id)) found = it;
    if (event.type == kEventTouchMove) {
        if (found == activeTracks.end()) {
            invalidate();
            return true;
        }
        append(*found, event);
        return true;
    }
    if (found != activeTracks.end()) {
        finishedTracks.push_back(std::move(*found));
        found->points.clear();
        if (event.type == kEventTouchUp) {
            activeTracks.erase(found);
            return true;
        }
        append(*found, event);
        return true;
    }
    activeTracks.push_back({int32_t(id), {}});
    append(activeTracks.back(), event);
    return true;
}

void MultiTouchPainter::append(TouchTrack& track, const WidgetEvent& event) {
    const float w = float(rect.width > 1 ? rect.width : 1);
    track.points.push_back({float(event.x) / w, float(event.y) / w});
    invalidate();
}

void MultiTouchPainter::drawTrack(DrawList& painter, const jx::Vec2F* points, size_t count,
                                  jx::Color colour) {
    const float k = dpiRatio();
    if (drawLines && count > 1) {
        painter.beginPath();
        painter.moveToVec(points[0]);
        painter.polygon(points + 1, uint32_t(count - 1));
        painter.strokeColor(colour.packed(), 3.0f * k, 21);
    }
    if (drawDots || count == 1) {
        painter.beginPath();
        for (size_t i = 0; i < count; ++i) painter.circleVec(points[i], 4.5f * k);
        painter.fillColor(colour.adjustLightness(0.2f).packed(), 4);
    }
}

void MultiTouchPainter::onPaint(DrawList& painter, PaintProps&) {
    painter.fillRectInt(getContentRect(), jx::Color(0, 0, 0, 0x4D).packed());
    painter.save();
    painter.clipRectInt({0, 0, rect.width, rect.height});
    jx::BlockAllocVector<jx::Vec2F> scaled;
    const float width = float(rect.width);
    for (const std::vector<TouchTrack>* list : {&finishedTracks, &activeTracks})
        for (const TouchTrack& track : *list) {
            if (track.points.empty()) continue;
            scalePoints(track.points, scaled, {0.0f, 0.0f}, width);
            drawTrack(painter, scaled.data(), scaled.size(), palette[track.id]);
        }
    painter.beginPath();
    painter.circleInt(hoverPoint.x, hoverPoint.y, 5.0f * dpiRatio());
    painter.fillColor(rgb(0x4D4D4D).packed(), 4);
    painter.restore();
}

void MultiTouchPainter::onPaintChildren(DrawList& painter, PaintProps& props) {
    QVWidget::onPaintChildren(painter, props);
    QVWidget* hovered = getHoveredWidget();
    if (hovered != this) return;
    const float k = dpiRatio();
    const WidgetPoint press = getPressPosition();
    const WidgetPoint pressHere = hovered->convertToAncestor(press, this);
    const WidgetPoint pointer = convertFromRoot(getPointerPosition());
    const WidgetPoint roundTrip = convertFromRoot(convertToRoot(press));
    const struct {
        WidgetPoint at;
        float radius;
        jx::Color colour;
    } circles[] = {{pressHere, 20.0f, rgb(0x4D0000, 0x80)},
                   {pointer, 25.0f, rgb(0x004D00, 0x80)},
                   {roundTrip, 15.0f, rgb(0x00004D, 0x80)}};
    for (const auto& c : circles) {
        painter.beginPath();
        painter.circleInt(c.at.x, c.at.y, c.radius * k);
        painter.fillColor(c.colour.packed(), 4);
    }
}

// ---- PageMultiTouch ----

PageMultiTouch::PageMultiTouch() {
    loadResourceText(kLayout);
    if (QVWidget* container = getWidget(QVID("container_layout")))
        container->addChild(&painter, 0, nullptr, 0);
}

PageMultiTouch::~PageMultiTouch() {
    painter.clearTracks();
    if (painter.parent) painter.parent->removeChild(&painter, 0);
}

bool PageMultiTouch::onEvent(WidgetEvent& event) {
    const QVID target = event.target ? event.target->id : QVID();
    if (event.type == kEventChanged && (target == QVID("lines") || target == QVID("dots"))) {
        (target == QVID("lines") ? painter.drawLines : painter.drawDots) = event.target->getValue() != 0;
        return true;
    }
    if (event.type == kEventClick && target == QVID("clear_button")) {
        painter.clearTracks();
        invalidate();
        painter.invalidate();
        return true;
    }
    return false;
}

} // namespace qv
