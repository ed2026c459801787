#include "devtools/text_editor/completion_view.h"

#include <algorithm>
#include <cmath>

#include "devtools/text_editor/completion_controller.h"
#include "render/draw_list.h"
#include "ui/core/box_layout.h"
#include "ui/core/widget_event.h"
#include "ui/text/label.h"
#include "ui/text/text_area.h"
#include "ui/widgets/button.h"

namespace qv {

namespace {

int32_t scaledBy(DpiScale dpi, int32_t design) {
    return int32_t(std::lround(double(design) * dpi.to / double(dpi.from ? dpi.from : 96)));
}

// Device pixels to design pixels for a DPI pair.
double toDesign(DpiScale dpi, double device) {
    return dpi.to ? device * dpi.from / dpi.to : device;
}

constexpr int32_t kKindCount = 12;

// A row: kind icon, label and detail side by side.
QVBoxLayout* makeRow() {
    auto* row = new QVBoxLayout(QVBoxLayout::kAxisX);
    row->setGravity(QVWidget::kGravityLeft | QVWidget::kGravityRight);
    row->setDistribution(2);
    row->setMainAxisAlign(0);
    row->setCrossAxisSize(1);
    row->setCrossAxisAlign(0);
    auto* icon = new QVIcon();
    icon->setId(QVID("kindicon"));
    icon->addClass(QVID("completion-icon"));
    row->insertChild(icon, 0, nullptr, 0);
    auto* label = new QVTextArea();
    label->setId(QVID("label"));
    label->setGravity(QVWidget::kGravityLeft | QVWidget::kGravityRight);
    label->setMultiline(false);
    label->setTextAlign(0);
    label->setSqueezable(true);
    label->setOverflowEllipsis(true);
    label->setTextSelect(false);
    row->insertChild(label, 0, nullptr, 0);
    auto* detail = new QVLabel();
    detail->setId(QVID("detail"));
    detail->setGravity(QVWidget::kGravityRight);
    detail->setTextAlign(2);
    detail->setSqueezable(true);
    detail->setOpacity(0.45f);
    row->insertChild(detail, 0, nullptr, 0);
    return row;
}

} // namespace

// ---- rows -------------------------------------------------------------------------------------

QVWidget* CompletionItemSource::createItemWidget(ItemIndex index, int32_t column, QVWidget* reuse,
                                                 ItemSourceViewer*, int32_t&) {
    StringItem* item = itemOf(index);
    if (!item || column != 0) return nullptr;
    auto* row = jx::typedObjectCast<QVBoxLayout>(reuse);
    if (!row) row = makeRow();
    const DpiScale dpi = row->getDpi();
    if (QVWidget* icon = row->getWidget(QVID("kindicon"))) {
        const char* added = nullptr;
        for (int32_t kind = 0; kind < kKindCount; ++kind) {
            icon->removeClass(QVID(completionKindCssClass(kind)));
            if (item->image == QVID(completionKindIconName(kind))) added = completionKindCssClass(kind);
        }
        if (added) icon->addClass(QVID(added));
        icon->setVisibility(added ? QVWidget::kVisible : QVWidget::kGone);
    }
    if (style.rowHeight > 0) {
        LayoutParams p;
        p.minHeight = p.prefHeight = p.maxHeight = int32_t(std::lround(toDesign(dpi, style.rowHeight)));
        row->setLayoutParams(p);
    }
    auto fontFor = [&](const jx::FontDescription& f) {
        jx::FontDescription out = f;
        if (out.sizeQuarters() > 0) {
            const double size = std::clamp(toDesign(dpi, out.sizeQuarters() / 4.0), 0.0, 16383.75);
            out.setSizeQuarters(uint32_t(std::lround(size * 4)));
        }
        return out;
    };
    if (QVWidget* label = row->getWidget(QVID("label"))) {
        label->setFontDescription(fontFor(style.labelFont));
        label->setText(item->text);
    }
    if (QVWidget* detail = row->getWidget(QVID("detail"))) {
        const bool own = style.detailFont.familyId != 0;
        detail->setFontDescription(fontFor(own ? style.detailFont : style.labelFont));
        detail->setText(item->secondText);
    }
    return row;
}

// ---- the popup window -------------------------------------------------------------------------

int32_t CompletionMenuWindow::scaled(int32_t design) const {
    return scaledBy(getDpi(), design);
}

bool CompletionMenuWindow::isOnResizer(int32_t x) const {
    return x >= rect.width - scaled(5);
}

bool CompletionMenuWindow::onEvent(WidgetEvent& e) {
    if (e.target == this) {
        if (e.type == kEventMouseDown && e.button == 1 && isOnResizer(e.x)) {
            resizing = true;
            invalidate();
            return true;
        }
        if (e.type == kEventMouseMove) {
            hoverOnResizer = isOnResizer(e.x);
            if (resizing) {
                resizeTo(e.x);
                invalidate();
                return true;
            }
        }
        if (e.type == kEventMouseUp && resizing) {
            resizing = false;
            invalidate();
            return true;
        }
    }
    return QVMenuWindowDropDown::onEvent(e);
}

void CompletionMenuWindow::resizeTo(int32_t x) {
    int32_t width = std::max(x, scaled(120));
    if (parent) width = std::min(width, std::max(parent->getRect().width - rect.x - scaled(4), scaled(120)));
    if (width == rect.width) return;
    LayoutParams p = getLayoutParams() ? *getLayoutParams() : LayoutParams{};
    const int32_t design = int32_t(std::lround(toDesign(getDpi(), width)));
    p.minWidth = p.prefWidth = p.maxWidth = design;
    setLayoutParams(p);
    setRect({rect.x, rect.y, width, rect.height});
    if (onResize) onResize(width);
}

void CompletionMenuWindow::onCaptureChanged(bool captured) {
    QVMenuWindowDropDown::onCaptureChanged(captured);
    if (!captured) resizing = false;
}

CursorInfo CompletionMenuWindow::getCursor() {
    if (resizing || (getHoveredWidget() == this && hoverOnResizer)) {
        CursorInfo c;
        c.kind = kResizeCursor;
        return c;
    }
    return QVMenuWindowDropDown::getCursor();
}

int32_t CompletionMenuWindow::hitTest(WidgetPoint point, bool touch) {
    const int32_t hit = QVMenuWindowDropDown::hitTest(point, touch);
    return hit != 0 && isOnResizer(point.x) ? 2 : hit;
}

void CompletionMenuWindow::onPaintChildren(DrawList& painter, PaintProps& props) {
    QVMenuWindowDropDown::onPaintChildren(painter, props);
    const bool lit = resizing || (getHoveredWidget() == this && hoverOnResizer);
    const float target = lit ? 1.0f : 0.0f;
    if (resizerHighlight != target) {
        resizerHighlight =
            lit ? std::min(1.0f, resizerHighlight + 0.2f) : std::max(0.0f, resizerHighlight - 0.2f);
        invalidate();
    }
    if (resizerHighlight <= 0) return;
    const uint32_t colour = getStyleLength("--suggest-resizer", kDefaultResizerColour);
    const uint32_t alpha = uint32_t(std::lround(double(colour >> 24) * resizerHighlight));
    const int32_t inset = scaled(1), bar = scaled(3);
    painter.fillRectInt({rect.width - inset - bar, inset, bar, rect.height - 2 * inset},
                        (colour & 0x00FFFFFFu) | (alpha << 24));
}

// ---- the view ---------------------------------------------------------------------------------

CompletionViewMenu::CompletionViewMenu() = default;

CompletionViewMenu::~CompletionViewMenu() {
    deleteDocWindow();
    detachViewer();
}

int32_t CompletionViewMenu::scaled(int32_t design) const {
    return anchor_ ? scaledBy(anchor_->dpi(), design) : design;
}

void CompletionViewMenu::selectGuarded(int32_t row) {
    guard_ = true;
    setValue(row, true);
    guard_ = false;
}

void CompletionViewMenu::setItems(const CompletionCandidates& candidates, int32_t selected) {
    requestedRow = selected;
    highlight = jx::ImmutableString(candidates.query());
    if (anchor_) rows.style = anchor_->viewStyle();
    rows.clearItems();
    documentation.clear();
    hasDocumentation = false;
    for (int32_t r = 0; r < candidates.visibleCount(); ++r) {
        const CompletionItem& c = candidates.row(r);
        auto* item = new StringItem(c.label);
        item->secondText = c.detail;
        item->image = QVID(completionKindIconName(c.kind));
        rows.appendItem(rows.rootIndex(), item, false);
        documentation.push_back(c.documentation);
        if (!c.documentation.empty()) hasDocumentation = true;
    }
    if (QVMenuWindowDropDown* w = getOpenDropdown()) {
        reposition();
        w->list.setHighlightText(highlight);
        selectGuarded(requestedRow);
        updateDocWindow();
    }
}

void CompletionViewMenu::select(int32_t row) {
    requestedRow = row;
    if (getOpenDropdown()) selectGuarded(row);
}

void CompletionViewMenu::show() {
    if (!anchor_) return;
    if (QVMenuWindowDropDown* w = getOpenDropdown()) {
        w->list.setHighlightText(highlight);
        selectGuarded(requestedRow);
        updateDocWindow();
        return;
    }
    anchor_->updateAnchor();
    if (source() != &rows) setSource(&rows);
    LayoutParams p;
    if (userWidth > 0)
        p.minWidth = p.prefWidth = p.maxWidth = userWidth;
    else
        p.maxWidth = 360;
    p.maxHeight = int32_t(std::lround(toDesign(anchor_->dpi(), maxPopupHeight())));
    selectGuarded(requestedRow);
    // The owner keeps focus and owns the popup; the popup is placed against the anchor.
    QVMenuWindowDropDown* w = createDropdownWindow(anchor_->owner(), true);
    if (!w) return;
    onDropdownCreated(w);
    w->setLayoutParams(p);
    MenuShowRequest request;
    request.placement = PopupPlacement::initUnplaced(PopupPlacement::kBelow);
    request.placement.matchTargetWidth = 1;
    request.placement.maxWidth = menuMaxWidth;
    request.placement.anchorOverride.set(anchor_->anchorWidget());
    request.source = shownSource();
    request.root = request.source->rootIndex();
    request.initialRow = getSelectedRow();
    request.focusList = false;
    request.displayMode = displayMode;
    WidgetSafePtrT<QVWidget> alive(w);
    w->showMenu(request);
    if (!alive) return;
    selectGuarded(requestedRow);
    w->list.setHighlightText(highlight);
    updateDocWindow();
}

void CompletionViewMenu::hide() {
    deleteDocWindow();
    closeDropdown();
}

void CompletionViewMenu::reposition() {
    QVMenuWindowDropDown* w = getOpenDropdown();
    if (!anchor_ || !w) return;
    anchor_->updateAnchor();
    // At once: the documentation window is placed beside the new rectangle.
    w->updatePlacement(false);
    placeDocWindow();
}

QVMenuWindowDropDown* CompletionViewMenu::makeDropdownWindow(QVWidget* anchor, int32_t options) {
    auto* w = new CompletionMenuWindow(anchor, dropdownId, options);
    w->onResize = [this](int32_t width) {
        if (width == 0 || width == kUnsetLength || !anchor_)
            userWidth = width;
        else
            userWidth = int32_t(std::lround(toDesign(anchor_->dpi(), width)));
        placeDocWindow();
    };
    return w;
}

void CompletionViewMenu::onDropdownCreated(QVMenuWindowDropDown* w) {
    w->addClass(QVID("completion-menu"));
}

void CompletionViewMenu::onSelectionChanged(bool notify) {
    if (QVMenuWindowDropDown* w = getOpenDropdown()) {
        const ItemIndex selected = getSelectedItem();
        if (selected.isValid() && !(w->getCurrentItem() == selected)) w->setCurrentItem(selected, true);
    }
    updateDocWindow();
    // Source changes re-select without notice; those never choose.
    if (notify && !guard_ && choice_) choice_(getSelectedRow());
}

void CompletionViewMenu::onDropdownEnded(QVMenuWindowDropDown*) {
    deleteDocWindow();
}

bool CompletionViewMenu::handleClick(const WidgetEvent& e) {
    if (e.type != kEventClick || !isEventForDropdown(e)) return false;
    const int32_t row = e.item.isValid() ? sourceRowOf(e.item) : getSelectedRow();
    if (row >= 0 && choice_) choice_(row);
    return true;
}

int32_t CompletionViewMenu::maxPopupHeight() const {
    const int32_t limit = scaled(280);
    QVWidget* a = anchor_ ? anchor_->anchorWidget() : nullptr;
    if (!a) return limit;
    QVWidget* root = a;
    while (root->parent) root = root->parent;
    if (root == a) return limit;
    const jx::Rect r = a->getRectInRoot();
    const int32_t margin = scaled(16);
    const int32_t below = root->getRect().height - (r.y + r.height + margin);
    if (below >= scaled(96)) return std::min(limit, below);
    if (below < r.y - margin) return std::min(limit, std::max(scaled(96), r.y - margin));
    return limit;
}

void CompletionViewMenu::updateDocWindow() {
    const int32_t row = getSelectedRow();
    const bool show = hasDocumentation && row >= 0 && size_t(row) < documentation.size() &&
                      !documentation[size_t(row)].empty();
    if (!show) {
        if (docWindow) docWindow->setVisibility(QVWidget::kGone);
        return;
    }
    QVMenuWindowDropDown* w = getOpenDropdown();
    if (!docWindow && w && w->parent) {
        docWindow = new QVTextArea();
        docWindow->setMultiline(true);
        docWindow->setWrap(true);
        docWindow->setTextSelect(false);
        docWindow->flags &= ~uint32_t(QVWidget::kFocusable);
        docWindow->flags |= QVWidget::kIgnoreInput;
        docWindow->addClass(QVID("completion-doc-window"));
        w->parent->insertChild(docWindow, 0, nullptr, 0);
    }
    if (!docWindow) return;
    docWindow->setText(documentation[size_t(row)]);
    docWindow->setVisibility(QVWidget::kVisible);
    placeDocWindow();
}

void CompletionViewMenu::placeDocWindow() {
    QVMenuWindowDropDown* w = getOpenDropdown();
    if (!anchor_ || !docWindow || !w) return;
    const jx::Rect r = w->getRect();
    const int32_t width = scaled(260), gap = scaled(4);
    int32_t x = r.x + r.width + gap;
    const int32_t room = docWindow->parent ? docWindow->parent->getRect().width : 0;
    if (x + width > room && r.x - width - gap >= 0) x = r.x - width - gap;
    docWindow->setRect({x, r.y, width, r.height});
}

void CompletionViewMenu::deleteDocWindow() {
    QVTextArea* doc = docWindow;
    docWindow = nullptr;
    if (!doc) return;
    if (doc->parent) doc->parent->removeChild(doc, 0);
    delete doc;
}

} // namespace qv
