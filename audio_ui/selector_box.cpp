#include "audio_ui/selector_box.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "render/draw_list.h"
#include "ui/core/pointer_state.h"
#include "ui/style/paint_props.h"
#include "ui/text/text_draw.h"
#include "ui/widgets/button.h"
#include "ui/widgets/windows/popup_window.h"

namespace qv {

namespace {

constexpr int32_t kMeasureFlags = 17;
constexpr float kDefaultLabelScale = 0.26f;
constexpr float kSmallestLabel = 7.0f, kLargestLabel = 40.0f, kShrinkFloor = 7.5f;
constexpr uint32_t kAllSides =
    QVWidget::kGravityLeft | QVWidget::kGravityRight | QVWidget::kGravityTop | QVWidget::kGravityBottom;

bool inside(const QVWidget& w, WidgetPoint p) {
    return p.x >= 0 && p.y >= 0 && p.x < w.rect.width && p.y < w.rect.height;
}

} // namespace

QV_CSS_TYPE_NAMED(QVSelectorBox)

QVSelectorBox::QVSelectorBox() {
    setMultiline(true);
    setWrap(true);
    setTextSelect(false);
    flags |= kFocusable;
    setTextAlign(2);
    setVerticalAlign(2);
}

QVSelectorBox::~QVSelectorBox() {
    popupWindow.set(nullptr);
    popupSelectorRef.set(nullptr);
}

QVPopupWindow* QVSelectorBox::livePopup() const {
    auto* p = static_cast<QVPopupWindow*>(popupWindow.get());
    if (!p || (p->flags & kDying) || p->isClosing()) return nullptr;
    return p;
}

QVSelector* QVSelectorBox::popupSelector() const {
    return livePopup() ? static_cast<QVSelector*>(popupSelectorRef.get()) : nullptr;
}

const char* QVSelectorBox::imageOf(int32_t i) const {
    if (!images || i < 0 || i >= imageCount) return nullptr;
    const char* name = images[i];
    return name && *name ? name : nullptr;
}

void QVSelectorBox::setShrinkToFit(bool on) {
    if (on == shrinkToFit) return;
    shrinkToFit = on;
    labelFitPending = labelFitFirst = true;
    invalidate();
}

void QVSelectorBox::setValueDouble(double x) {
    if (std::isnan(x)) return;
    const double d = x - minimum;
    const double rounded = std::clamp(d >= 0 ? std::trunc(d + 0.5) : std::trunc(d - 0.5), -2.0e9, 2.0e9);
    const int32_t index = std::clamp(int32_t(rounded), 0, std::max(labelCount - 1, 0));
    if (index == selectedIndex) return;
    selectedIndex = index;
    updateLabel();
    if (QVSelector* s = popupSelector()) {
        syncingPopup = true;
        s->setValueDouble(double(selectedIndex) + minimum);
        syncingPopup = false;
    }
}

void QVSelectorBox::updateLabel() {
    if (imageOf(selectedIndex))
        QVTextArea::setText(jx::ImmutableString());
    else if (withinLabels(selectedIndex))
        QVTextArea::setText(jx::ImmutableString(labels[selectedIndex] ? labels[selectedIndex] : ""));
    else
        QVTextArea::setText(jx::ImmutableString());
    labelFitPending = labelFitFirst = true;
    invalidate();
}

void QVSelectorBox::sendChanged(uint8_t inProgress) {
    WidgetEvent changed(kEventChanged);
    changed.target = this;
    changed.repeat = inProgress;
    invokeEvent(this, changed);
}

// ---- painting and the label's size ----

void QVSelectorBox::onPaint(DrawList& painter, PaintProps& props) {
    QVTextArea::onPaint(painter, props);
    const char* image = imageOf(selectedIndex);
    if (!image) return;
    const jx::Rect c = getContentRect();
    const jx::Rect r{c.x + c.width / 10, c.y + c.height / 10, c.width - 2 * (c.width / 10),
                     c.height - 2 * (c.height / 10)};
    const uint32_t tint = props.textColor ? props.textColor : 0xFFFFFFFFu;
    QVSelector::drawOptionImage(*this, painter, jx::ImmutableString(image), r, tint,
                                int32_t(std::lround(getScale() * 96.0f)));
}

void QVSelectorBox::onResized(WidgetSize oldSize) {
    QVTextArea::onResized(oldSize);
    labelFitPending = labelFitFirst = true;
}

float QVSelectorBox::currentFontSize() {
    if (!(flags & kFontResolved)) resolveFont();
    return float(resolvedFont.size()) * getScale();
}

void QVSelectorBox::applyLabelFontSize(float size) {
    if (std::fabs(currentFontSize() - size) < 0.5f) return;
    jx::FontDescription d;
    d.setSize(double(size) / double(std::max(getScale(), 0.01f)));
    setFontDescription(d);
}

void QVSelectorBox::fitLabel() {
    const int32_t h = getContentRect().height;
    if (h <= 1) {
        invalidate();
        return;
    }
    const float scale = getStyleNumberByName("--qv-selectorbox-label-scale", kDefaultLabelScale);
    const float size = std::clamp(float(h) * scale, kSmallestLabel, kLargestLabel);
    if (!shrinkToFit || lines.empty() || text.empty()) {
        applyLabelFontSize(size);
        labelFitPending = labelFitFirst = false;
        return;
    }
    if (labelFitFirst) {
        labelFitFirst = false;
        applyLabelFontSize(size);
    } else if (textHeight() > h && currentFontSize() > kShrinkFloor) {
        applyLabelFontSize(currentFontSize() - 1.0f);
    } else {
        labelFitPending = false;
        return;
    }
    invalidate();
}

void QVSelectorBox::layoutChildren(LayoutPassContext& context, bool force, bool underTransform) {
    QVTextArea::layoutChildren(context, force, underTransform);
    flushPendingChange();
    if (labelFitPending) fitLabel();
}

void QVSelectorBox::flushPendingChange() {
    if (!changePending || popupWindow.get()) return;
    if (!commitOnClose && openedIndex != selectedIndex) {
        selectedIndex = openedIndex;
        updateLabel();
    }
    changePending = commitOnClose = false;
    sendChanged(0);
}

// ---- the popup ----

void QVSelectorBox::sizePopupSelector(QVSelector& selector, float fontSize, int32_t cols, int32_t rows) {
    float widest = 1.0f;
    if (Font* font = widgetFontAtSize(*this, fontSize)) {
        TextDrawParams p;
        p.initWithFont(font, kMeasureFlags);
        for (int32_t i = 0; i < labelCount; ++i)
            if (labels[i]) widest = std::max(widest, measureText(p, jx::StringView(labels[i])));
        font->release();
    }
    const float s = 1.0f / std::max(getScale(), 0.01f);
    LayoutParams params;
    params.minWidth = params.prefWidth = params.maxWidth =
        int32_t(std::trunc(std::trunc((widest + 28.0f) * float(cols) + 20.0f) * s));
    params.minHeight = params.prefHeight = params.maxHeight =
        int32_t(std::trunc(std::trunc(float(rows) * fontSize * 2.1f + 16.0f) * s));
    selector.setLayoutParams(params);
}

void QVSelectorBox::openPopup() {
    if (QVPopupWindow* open = livePopup()) {
        open->close();
        return;
    }
    if (!labels || labelCount <= 0) return;
    flushPendingChange();
    const float f = std::max(currentFontSize(), minimumPopupFontSize());
    openedIndex = selectedIndex;
    pointerEnteredPopup = commitOnClose = false;
    const int32_t cols = std::max(columns, 1), rows = (labelCount + cols - 1) / cols;
    WidgetBatchScope batch(this);
    auto* popup = new (std::nothrow) QVPopupWindow(this, QVPopupWindow::kPassInputThrough);
    if (!popup) return;
    popupWindow.set(popup);
    popup->addClass(QVID("selector-popup"));
    auto* selector = new (std::nothrow) QVSelector;
    if (!selector) {
        popup->close();
        return;
    }
    selector->setOptions(labels, labelCount);
    if (images) selector->setOptionImages(images, imageCount);
    selector->setColumns(cols);
    selector->setHorizontalFirst(horizontalFirst);
    selector->setRange({minimum, maximum});
    selector->setFontDescription(fontDescription);
    selector->setFontSize(f);
    selector->setAllowNoSelection(true);
    selector->setChangeOnHover(changeOnHover);
    selector->setPointerPending(true);
    selector->setPreviousSelected(selectedIndex);
    selector->setGravity(kAllSides);
    sizePopupSelector(*selector, f, cols, rows);
    popup->insertChild(selector, 0, nullptr, 0);
    popupSelectorRef.set(selector);
    popup->show(PopupPlacement::initUnplaced(PopupPlacement::kBelow));
    if (livePopup()) setFocusedWidget(selector, 2);
}

// ---- events ----

bool QVSelectorBox::dragIntoPopup(WidgetEvent& event) {
    QVSelector* selector = popupSelector();
    if (!selector || !InputEvent::getPointerRecord(this, event)) return false;
    const WidgetPoint at = convertBetween(this, {event.x, event.y}, selector);
    if (!inside(*selector, at)) return false;
    pointerEnteredPopup = true;
    setCapturedWidget(selector, 1, event.touch != 0);
    WidgetEvent move(kEventMouseMove);
    move.target = selector;
    move.x = at.x, move.y = at.y;
    move.modifiers = event.modifiers;
    move.touch = event.touch;
    move.button = 1;
    move.count = 1;
    invokeEvent(selector, move);
    return true;
}

bool QVSelectorBox::onPopupEvent(WidgetEvent& event) {
    QVSelector* selector = popupSelector();
    if (event.type == kEventChanged && !syncingPopup) {
        const int32_t picked = selector->getSelectedIndex();
        const int32_t index = picked == -1 ? openedIndex : picked;
        if (index != selectedIndex) {
            selectedIndex = index;
            updateLabel();
            sendChanged(event.repeat);
            changePending = true;
        }
        return true;
    }
    if (event.type == kEventKeyDown && event.key == key::kEnter) {
        commitOnClose = selector->getSelectedIndex() >= 0;
        livePopup()->close();
        return true;
    }
    if (event.type == kEventMouseUp || event.type == kEventTouchUp) {
        if (inside(*selector, {event.x, event.y})) {
            commitOnClose = true;
            livePopup()->close();
        } else if (pointerEnteredPopup) {
            commitOnClose = false;
            livePopup()->close();
        }
        return true;
    }
    return QVTextArea::onEvent(event);
}

bool QVSelectorBox::onKey(WidgetEvent& event) {
    if (event.key == key::kUp || event.key == key::kDown) {
        const int32_t index =
            std::clamp(selectedIndex + (event.key == key::kUp ? -1 : 1), 0, std::max(labelCount - 1, 0));
        if (index != selectedIndex) {
            selectedIndex = index;
            updateLabel();
            sendChanged(0);
        }
        return true;
    }
    if (event.key == key::kEnter) {
        openPopup();
        if (QVSelector* s = popupSelector()) {
            syncingPopup = true;
            s->setSelectedIndex(selectedIndex);
            syncingPopup = false;
        }
        return true;
    }
    return QVTextArea::onEvent(event);
}

bool QVSelectorBox::onEvent(WidgetEvent& event) {
    const bool press = (event.type == kEventMouseDown && (event.button == 1 || event.touch)) ||
                       event.type == kEventTouchDown;
    if (press && event.target == this) {
        setFocusedWidget(this, 0);
        openPopup();
        return true;
    }
    QVSelector* selector = popupSelector();
    if (selector && event.target == this &&
        (event.type == kEventMouseMove || event.type == kEventTouchMove) && dragIntoPopup(event))
        return true;
    if (!selector && event.type == kEventKeyDown && labels && labelCount > 0) return onKey(event);
    if (selector && event.target == selector) return onPopupEvent(event);
    return QVTextArea::onEvent(event);
}

} // namespace qv
