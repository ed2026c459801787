#include "audio_ui/value_chip.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/c_numbers.h"
#include "base/color.h"
#include "render/draw_list.h"
#include "ui/core/pointer_state.h"
#include "ui/core/widget_event.h"
#include "ui/editors/gradient_editor.h"
#include "ui/editors/gradient_stops.h"
#include "ui/lists/item_selection.h"
#include "ui/style/paint_props.h"
#include "ui/style/style_context.h"

namespace qv {

namespace {

const QVID kMenuId("value-chip-dropdown");
constexpr int32_t kLabelFlags = kTextMiddle | 1;

// Rounding half away from zero.
double roundAway(double v) {
    return v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5);
}

} // namespace

// ---- the menu and its rows ----

ValueChipMenu::ValueChipMenu(QVValueChip* chip)
    : QVMenuWindow(chip, kMenuId, QVPopupWindow::kTargetIsInside), chip_(chip) {
    addClass(QVID("value-chip-menu"));
}

void ValueChipMenu::onDie() {
    if (auto* chip = jx::typedObjectCast<QVValueChip>(chip_.get()); chip && chip->previewPending_) {
        chip->previewPending_ = 0;
        chip->setValueDouble(chip->openingValue_);
    }
    QVMenuWindow::onDie();
}

void ValueChipMenuItems::describeColumn(int32_t column, ColumnInfo& out) {
    MenuItemSource::describeColumn(column, out);
    if (column == 2 && chip_->hasSwatches()) out.flags &= ~1u;
}

QVWidget* ValueChipMenuItems::createItemWidget(ItemIndex index, int32_t column, QVWidget* reuse,
                                               ItemSourceViewer* viewer, int32_t& extra) {
    if (column != 2 || !chip_->hasSwatches())
        return MenuItemSource::createItemWidget(index, column, reuse, viewer, extra);
    auto* swatch = jx::typedObjectCast<QVGradientSwatch>(reuse);
    if (!swatch) {
        swatch = new QVGradientSwatch;
        swatch->flags |= QVWidget::kIgnoreInput;
        swatch->setGravity(QVWidget::kGravityRight);
    }
    const int32_t step = int32_t(getItemId(index).value - kValueChipItemBase);
    Gradient gradient;
    if (const GradientStops* stops = chip_->swatchFor(step)) gradient.stops = *stops;
    swatch->setGradient(gradient);
    return swatch;
}

// ---- the chip ----

QVValueChip::QVValueChip() {
    flags &= ~kFocusable;
}

QVValueChip::~QVValueChip() {
    previewPending_ = 0; // a chip going away restores nothing
    if (auto* m = static_cast<QVMenuWindow*>(menu_.get())) m->close();
    setContentWidget(nullptr);
}

QVID QVValueChip::getCssTypeId(QVID& out) {
    out = QVID("QVValueChip");
    return out;
}

jx::ImmutableString& QVValueChip::getCssTypeName(jx::ImmutableString& out) {
    out = jx::ImmutableString("QVValueChip");
    return out;
}

double QVValueChip::quantize(double v) const {
    if (std::isnan(v)) v = minimum_;
    v = std::clamp(v, minimum_, maximum_);
    if (steps_ < 2 || !(maximum_ > minimum_)) return v;
    const double d = (maximum_ - minimum_) / double(steps_ - 1);
    return std::min(maximum_, minimum_ + d * roundAway((v - minimum_) / d));
}

int32_t QVValueChip::stepIndex() const {
    if (steps_ <= 1 || minimum_ >= maximum_) return 0;
    const double i = roundAway((value_ - minimum_) / ((maximum_ - minimum_) / double(steps_ - 1)));
    return int32_t(std::clamp(i, 0.0, double(steps_ - 1)));
}

void QVValueChip::stepBy(int32_t k, bool wrap) {
    if (steps_ < 2) return;
    int64_t i = int64_t(stepIndex()) + k;
    i = wrap ? (steps_ + i % steps_) % steps_ : std::clamp<int64_t>(i, 0, steps_ - 1);
    setValueDouble(minimum_ + (maximum_ - minimum_) * double(i) / double(steps_ - 1));
}

void QVValueChip::setValueDouble(double v) {
    const double q = quantize(v);
    if (q == value_) return;
    value_ = q;
    invalidate();
    WidgetEvent changed(kEventChanged);
    invokeEvent(this, changed);
}

void QVValueChip::requantize() {
    default_ = quantize(default_);
    value_ = quantize(value_);
}

void QVValueChip::relayout() {
    invalidateLayout(3, true);
}

void QVValueChip::setItems(const char* const* items, int32_t count) {
    table_ = items;
    itemCount_ = items ? std::max(count, 0) : 0;
    menuChip_ = itemCount_ > 0;
    minimum_ = 0;
    maximum_ = std::max(itemCount_ - 1, 0);
    requantize();
    steps_ = itemCount_ >= 2 ? itemCount_ : 0;
    requantize();
    relayout();
}

void QVValueChip::setLabelProvider(LabelProvider provider, uint64_t context) {
    labelProvider_ = provider;
    labelContext_ = context;
    relayout();
}

void QVValueChip::setLabel(const char* label) {
    label_ = label ? label : "";
    relayout();
}

void QVValueChip::setLayoutCount(int32_t count) {
    layoutCount_ = count < 1 ? 0 : count;
    relayout();
}

void QVValueChip::setSwatchProvider(SwatchProvider provider, uint64_t context) {
    swatch_ = provider;
    swatchContext_ = context;
}

void QVValueChip::setRange(double minimum, double maximum) {
    minimum_ = minimum;
    maximum_ = std::max(minimum, maximum);
    requantize();
    relayout();
}

void QVValueChip::setStepCount(int32_t count) {
    steps_ = count < 2 ? 0 : count;
    requantize();
    relayout();
}

void QVValueChip::setDefaultValue(double value) {
    default_ = quantize(value);
}

void QVValueChip::setContentWidget(QVWidget* widget) {
    if (content_) {
        removeChild(content_, 0);
        delete content_;
    }
    content_ = widget;
    if (widget) addChild(widget, 0, nullptr, 0);
    relayout();
}

std::string QVValueChip::formatValue(double v) const {
    char text[64] = "";
    if (table_) {
        int64_t i = 0;
        if (steps_ >= 2) i = std::clamp<int64_t>(int64_t(roundAway(v - minimum_)), 0, itemCount_ - 1);
        if (itemCount_ > 0 && table_[i]) std::snprintf(text, sizeof text, "%s", table_[i]);
    } else if (labelProvider_) {
        labelProvider_(labelContext_, v, text, sizeof text);
        text[sizeof text - 1] = 0;
    } else {
        jx::snprintfC(text, sizeof text, "%g", v);
    }
    return text;
}

void QVValueChip::selectMenuItem(uint32_t id, bool commit) {
    const uint32_t i = id - kValueChipItemBase;
    if (i >= uint32_t(steps_)) return;
    previewPending_ = !commit;
    if (steps_ > 1)
        setValueDouble(minimum_ +
                       (maximum_ - minimum_) * double(std::min<int64_t>(i, steps_ - 1)) / double(steps_ - 1));
    if (commit) previewPending_ = 0;
}

void QVValueChip::openMenu() {
    if (!items_) items_ = std::make_unique<ValueChipMenuItems>(this);
    items_->clearItems();
    for (int32_t i = 0; i < steps_; ++i) {
        const double v = minimum_ + (maximum_ - minimum_) * double(i) / double(steps_ - 1);
        items_->appendItem(
            new MenuItem(jx::ImmutableString(formatValue(v)), QVID(kValueChipItemBase + i), 0));
    }
    KitFont font = currentKitFont(*this);
    double inset = getStyleNumber(QVID("--qv-value-chip-menu-inset"), 0);
    if (inset > -5555 && inset != 0)
        inset = getDpi().scaleLengthF(float(inset));
    else
        inset = 0;
    const int32_t offset =
        int32_t(roundAway(double(getContentRect().x) + double(labelPartWidth(font.get())) - inset));
    auto* menu = new ValueChipMenu(this);
    menu_ = menu;
    openingValue_ = value_;
    previewPending_ = 0;
    MenuShowRequest request;
    request.placement = PopupPlacement::initAt({offset, getRect().height}, PopupPlacement::kBelow);
    request.source = items_.get();
    request.root = items_->rootIndex();
    request.initialRow = steps_ < 2 || minimum_ >= maximum_ ? 0 : stepIndex();
    WidgetSafePtrT<QVWidget> alive(menu);
    if (!menu->showMenu(request) && alive) delete menu;
}

// ---- input ----

bool QVValueChip::onMenuEvent(WidgetEvent& e) {
    if (e.type == kEventClick) {
        selectMenuItem(e.refId, true);
        return true;
    }
    auto* m = jx::typedObjectCast<QVMenuWindow>(e.target);
    if (e.type == kEventChanged && m && !(m->flags & kDying) &&
        selectReasonFromId(QVID(e.refId)) == SelectReason::Key)
        selectMenuItem(m->getCurrentItemId().value, false);
    return true;
}

bool QVValueChip::onPress(const WidgetEvent& e) {
    gesture_ = 0;
    dragRemainder_ = 0;
    if (isMenuChip()) {
        gesture_ = 1;
        if (steps_ == 2) {
            stepBy(1, true);
        } else if (QVWidget* m = menu_.get(); m && !(m->flags & kDying)) {
            static_cast<QVMenuWindow*>(m)->close();
        } else {
            openMenu();
        }
    } else if (e.count >= 2) {
        setValueDouble(default_);
        gesture_ = 1;
    }
    invalidate();
    return true;
}

bool QVValueChip::onDrag(WidgetEvent& e) {
    const WidgetPoint moved = InputEvent::getPointerDelta(e);
    InputEvent::rebasePointerDelta(e);
    const float m = float(moved.x - moved.y);
    if (m == 0 || minimum_ >= maximum_) return true;
    const bool shift = e.modifiers & kModShift;
    if (steps_ < 2) {
        const double length = getDpi().scaleLengthF(200);
        setValueDouble(value_ + (maximum_ - minimum_) * m / length * (shift ? 0.1 : 1.0));
    } else {
        const float design = std::clamp(200.0f / float(steps_), 4.0f, 16.0f) * (shift ? 2.0f : 1.0f);
        const float p = std::max(1.0f, getDpi().scaleLengthF(design));
        dragRemainder_ += m;
        const float k = std::trunc(dragRemainder_ / p);
        if (k != 0) {
            dragRemainder_ -= k * p;
            stepBy(int32_t(k), false);
        }
    }
    gesture_ = 1;
    return true;
}

bool QVValueChip::onWheel(const WidgetEvent& e) {
    wheelRemainder_ -= e.wheelY;
    const float k = std::trunc(wheelRemainder_);
    if (k == 0) return true;
    wheelRemainder_ -= k;
    if (steps_ >= 2)
        stepBy(int32_t(k), false);
    else
        setValueDouble(value_ + (maximum_ - minimum_) * 0.01 * k * (e.modifiers & kModShift ? 0.1 : 1.0));
    return true;
}

bool QVValueChip::onEvent(WidgetEvent& e) {
    if (content_) return false;
    if (e.target && e.target != this && (e.target == menu_.get() || e.target->id == kMenuId))
        return onMenuEvent(e);
    if (e.target != this) return false;
    switch (e.type) {
    case kEventMouseDown:
        return onPress(e);
    case kEventMouseUp:
        invalidate();
        return false;
    case kEventClick:
        if (!gesture_) stepBy(e.modifiers & kModShift ? -1 : 1, true);
        return true;
    case kEventMouseMove:
        if (getCapturedWidget() != this || isMenuChip()) return false;
        return onDrag(e);
    case kEventWheel:
        return onWheel(e);
    default:
        return false;
    }
}

// ---- painting and sizing ----

float QVValueChip::labelWidth(Font* font) const {
    const float own = measureKitText(font, label_);
    return std::max(own, float(layoutCount_) * measureKitText(font, "0"));
}

float QVValueChip::labelPartWidth(Font* font) const {
    const float w = labelWidth(font);
    return w > 0 ? w + measureKitText(font, " ") : 0;
}

float QVValueChip::widestValueWidth(Font* font) const {
    float widest = 0;
    if (steps_ > 1) {
        for (int32_t i = 0; i < steps_; ++i)
            widest = std::max(widest,
                              measureKitText(font, formatValue(minimum_ + (maximum_ - minimum_) * double(i) /
                                                                              double(steps_ - 1))));
    } else {
        for (double v : {minimum_, maximum_, default_})
            widest = std::max(widest, measureKitText(font, formatValue(v)));
    }
    return widest;
}

void QVValueChip::calculateContentPreferredSize(PreferredSize& out, AvailableSize available) {
    KitFont font = currentKitFont(*this);
    const float part = labelPartWidth(font.get());
    const int32_t line = font ? int32_t(std::ceil(font->lineHeight())) : 0;
    out = PreferredSize();
    if (content_) {
        PreferredSize inner;
        content_->calculatePreferredSize(inner, available);
        const int32_t label = int32_t(std::ceil(part));
        out.minWidth = label + inner.minWidth;
        out.prefWidth = label + inner.prefWidth;
        out.minHeight = std::max(inner.minHeight, line);
        out.prefHeight = std::max(inner.prefHeight, line);
    } else {
        out.minWidth = out.prefWidth = int32_t(std::ceil(part + widestValueWidth(font.get())));
        out.minHeight = out.prefHeight = line;
    }
    out.maxWidth = out.maxHeight = 10000;
}

void QVValueChip::onResized(WidgetSize) {
    if (!content_) return;
    KitFont font = currentKitFont(*this);
    const int32_t part = int32_t(std::ceil(labelPartWidth(font.get())));
    jx::Rect r = getContentRect();
    r.x += part;
    r.width = std::max(0, r.width - part);
    content_->setRect(r);
}

void QVValueChip::onPaint(DrawList& d, PaintProps& props) {
    KitFont font = currentKitFont(*this);
    if (!font) return;
    const StyleContext* context = styleNode.styleContext;
    const int64_t stamp = context ? int64_t(context->generation) : 0;
    if (stamp != colourStamp_ || props.textColor != seenText_) {
        colourStamp_ = stamp;
        seenText_ = props.textColor;
        const uint32_t half = jx::Color::fromPacked(props.textColor).withAlpha(0.5f).packed();
        labelColour_ = getStyleLengthById(QVID("--qv-value-chip-label"), half);
        valueColour_ = getStyleLengthById(QVID("--qv-value-chip-value"), props.textColor);
    }
    const jx::Rect c = getContentRect();
    const float middle = float(c.y) + float(c.height) / 2;
    const bool lit = getCapturedWidget() == this || (widgetState & kStateHovered);
    drawKitText(d, font.get(), lit ? valueColour_ : labelColour_, kLabelFlags, float(c.x), middle, label_);
    if (content_) return;
    const float x = float(c.x) + (*label_ ? labelPartWidth(font.get()) : 0);
    drawKitText(d, font.get(), valueColour_, kLabelFlags, x, middle, formatValue(value_));
}

} // namespace qv
