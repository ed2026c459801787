// QVEditableComboBox: typing filters the drop-down, the list commits into
// the field, Esc restores the text of the opening.
#include "ui/menus/editable_combo_box.h"

#include <algorithm>

#include "base/animation_manager.h"
#include "ui/core/widget_context.h"
#include "ui/lists/item_selection.h"
#include "ui/lists/proxy_source.h"

namespace qv {

// ---- the button ----

QV_CSS_TYPE(QVEditableComboBoxButton, "QVButton")

int32_t QVEditableComboBoxButton::hitTest(WidgetPoint point, bool) {
    if (getVisibility() != kVisible || (flags & (kDying | kIgnoreInput)) || opacity <= 0.0f) return 0;
    const QVWidget* layout = parent;
    const QVWidget* field = layout ? layout->parent : nullptr;
    if (!layout) return 0;
    // The point is in this button's coordinates; the strip is the layout's.
    const jx::Rect own = getRect();
    const jx::Rect area = layout->getRect();
    const int32_t fieldHeight = field ? field->getRect().height : area.height;
    const int32_t strip = std::max(own.width, fieldHeight);
    const int32_t x = point.x + own.x, y = point.y + own.y;
    if (y < 0 || y >= area.height || x < area.width - strip || x >= area.width) return 0;
    return (flags & kHitSelfOnly) ? 2 : 1;
}

// ---- the combo box ----

QVEditableComboBox::QVEditableComboBox() {
    dropdownId = QVID("SelectEditDropDown.window");
    flags |= kFocusable;
    setFocusSelectAll(false);
    button.setGravity(kGravityRight | kGravityTop | kGravityBottom);
    button.flags &= ~kFocusable;
    arrow.addClass(QVID("arrow"));
    arrow.flags |= kIgnoreInput;
    button.layout.insertChild(&arrow, 0, nullptr, 0);
    innerLayout.setGravity(kGravityLeft | kGravityRight | kGravityTop | kGravityBottom);
    innerLayout.insertChild(&button, 0, nullptr, 0);
    setFiltering(true);
}

QVEditableComboBox::~QVEditableComboBox() {
    detachViewer();
    if (arrow.parent == &button.layout) button.layout.removeChild(&arrow, 0);
    if (button.parent == &innerLayout) innerLayout.removeChild(&button, 0);
}

QV_CSS_TYPE_NAMED(QVEditableComboBox)

void QVEditableComboBox::setFiltering(bool on) {
    filtering = on;
    if (!on) return;
    if (!filter) {
        filter = std::make_unique<ProxySourceFilterSort>();
        filter->setInput(source());
    }
    if (QVMenuWindowDropDown* w = getOpenDropdown()) w->setSource(filter.get(), filter->rootIndex());
}

void QVEditableComboBox::setFieldText(const jx::ImmutableString& text) {
    settingText_ = true;
    WidgetSafePtrT<QVWidget> alive(this);
    document.setText(text.view(), true);
    if (alive) settingText_ = false;
}

void QVEditableComboBox::sendChanged(const char* reason, bool moreFollows) {
    WidgetEvent changed(kEventChanged);
    changed.target = this;
    changed.refId = reason ? QVID(reason).value : 0;
    changed.item = getSelectedItem();
    changed.repeat = moreFollows ? 1 : 0;
    sending_ = true;
    WidgetSafePtrT<QVWidget> alive(this);
    invokeEvent(this, changed);
    if (alive) sending_ = false;
}

void QVEditableComboBox::onSelectionChanged(bool notify) {
    {
        BatchFlagScope batch(this);
        const ItemIndex item = getSelectedItem();
        setFieldText(item.isValid() ? item.source->getItemString(item, 0) : jx::ImmutableString());
    }
    if (notify && !(flags & kWidgetEventBarrier)) {
        const bool more = sendEndChange && getOpenDropdown();
        sendChanged(nullptr, more);
        pendingEndChange = more;
    }
}

bool QVEditableComboBox::openEditableDropdown() {
    if (!source() || getOpenDropdown()) return false;
    filterFollowsSource();
    QVWidget::lockFocusChanges();
    BatchFlagScope batch(this);
    if (filter) filter->setFilterText(filterOnOpen ? getText() : jx::ImmutableString());
    QVMenuWindowDropDown* w = createDropdownWindow(this, false);
    if (!w) {
        QVWidget::unlockFocusChanges();
        return false;
    }
    w->rowAtOpening = getSelectedRow();
    w->textAtOpening = getText();
    w->setSelectOnHover(false);
    w->setSelectMode(limitToList ? 3 : 2);
    w->flags &= ~kFocusable;
    w->list.flags &= ~kFocusable;
    w->setKeepShortcuts(true);
    onDropdownCreated(w);
    WidgetSafePtrT<QVWidget> alive(w);
    showDropdown(w, false, limitToList ? getSelectedRow() : -1);
    if (alive && limitToList) {
        ItemIndex shown = filter ? filter->mapFromSource(getSelectedItem()) : getSelectedItem();
        const int32_t row = !shown.isValid() || filterOnOpen ? 0 : shown.row;
        if (row < w->getRowCount()) w->setCurrentRow(row, true);
    }
    QVWidget::unlockFocusChanges();
    return true;
}

bool QVEditableComboBox::onChangedEvent(WidgetEvent& e) {
    QVMenuWindowDropDown* w = getOpenDropdown();
    if (w && e.target == w) {
        if (autosetText) {
            {
                BatchFlagScope batch(this);
                setSelectedIndex(w->getCurrentItem(), true);
                if (getFocusSelectAll()) document.selectAll();
            }
            sendChanged("list", sendEndChange);
            pendingEndChange = sendEndChange;
        }
        fromList = true;
        return true;
    }
    if (e.target != this || sending_ || settingText_) return false;
    if (getFocusedWidget() == this) {
        if (!w) {
            openEditableDropdown();
            w = getOpenDropdown();
        } else {
            BatchFlagScope batch(this);
            filterFollowsSource();
            if (filter) filter->setFilterText(getText());
            if (limitToList && w->getRowCount() > 0) {
                w->list.syncRows();
                w->setCurrentRow(0, true);
            }
            w->updatePlacement(false);
        }
        if (!limitToList) {
            const bool more = sendEndChange && getOpenDropdown();
            sendChanged("text", more);
            pendingEndChange = more;
            if (autosetText && (w = getOpenDropdown())) {
                w->textAtOpening = getText();
                w->rowAtOpening = getSelectedRow();
            }
        }
        // The field's own notice is replaced by the reasoned one.
        return true;
    }
    if (!limitToList) {
        sendChanged("unknown", false);
        pendingEndChange = false;
    }
    return true;
}

bool QVEditableComboBox::commitDropdown(bool click, bool enter) {
    QVMenuWindowDropDown* w = getOpenDropdown();
    const int32_t rowAtOpening = w->rowAtOpening;
    const jx::ImmutableString textAtOpening = w->textAtOpening;
    ItemIndex chosen = w->getCurrentItem();
    WidgetSafePtrT<QVWidget> alive(this);
    {
        BatchFlagScope batch(this);
        w->close();
    }
    if (!alive) return true;
    bool list = click || fromList;
    if (enter && limitToList) {
        if (getText().empty()) {
            DropdownSelectItemViewer::setValue(-1, false);
            list = false;
        } else {
            list = true;
            if (!chosen.isValid() && filter) chosen = filter->childAt(0, filter->rootIndex());
        }
    }
    if (!chosen.isValid() && list) chosen = getSelectedItem();
    if (list) {
        const int32_t row = sourceRowOf(chosen);
        const bool moved = row != getSelectedRow();
        selectedRow = row;
        // The same row again only brings its text back.
        onSelectionChanged(moved);
        if (!alive) return true;
    }
    if ((!sendEndChange || !pendingEndChange) && getSelectedRow() == rowAtOpening &&
        getText().sv() == textAtOpening.sv()) {
        pendingEndChange = fromList = false;
        return true;
    }
    sendChanged(list ? "list" : "text", false);
    if (alive) pendingEndChange = fromList = false;
    return true;
}

bool QVEditableComboBox::cancelDropdown() {
    QVMenuWindowDropDown* w = getOpenDropdown();
    bool changed = false;
    {
        // The text of the opening comes back whatever the options.
        BatchFlagScope batch(this);
        const bool sameRow = getSelectedRow() == w->rowAtOpening;
        const bool sameText = getText().sv() == w->textAtOpening.sv();
        changed = !sameRow || !sameText;
        selectedRow = w->rowAtOpening;
        setFieldText(w->textAtOpening);
    }
    WidgetSafePtrT<QVWidget> alive(this);
    if (changed || pendingEndChange) sendChanged("text", false);
    if (!alive) return true;
    pendingEndChange = fromList = false;
    BatchFlagScope batch(this);
    w->close();
    return true;
}

void QVEditableComboBox::onDropdownEnded(QVMenuWindowDropDown* window) {
    if ((sendEndChange && !pendingEndChange) || (flags & kWidgetEventBarrier)) return;
    // Without end changes and without text set from the list, a drop-down
    // that leaves the box as it opened ends without a word.
    if (!sendEndChange && !autosetText && window) {
        const bool sameRow = limitToList && getSelectedRow() == window->rowAtOpening;
        if (sameRow || getText().sv() == window->textAtOpening.sv()) return;
    }
    sendChanged(nullptr, false);
    pendingEndChange = false;
}

bool QVEditableComboBox::onKeyDownRules(WidgetEvent& e) {
    if (e.target != this) return false;
    QVMenuWindowDropDown* w = getOpenDropdown();
    switch (e.key) {
    case key::kEnter:
        if (e.modifiers != 0) return false;
        if (w) return commitDropdown(false, true);
        openEditableDropdown();
        return true;
    case 14: // Backspace
    case key::kDel:
        if (!w) openEditableDropdown();
        return false;
    case key::kUp:
    case key::kDown:
    case key::kPgUp:
    case key::kPgDn:
        if (!w) return false;
        {
            WidgetEvent copy = e;
            copy.target = &w->list;
            invokeEvent(&w->list, copy);
        }
        return true;
    default:
        return false;
    }
}

bool QVEditableComboBox::onEvent(WidgetEvent& e) {
    QVMenuWindowDropDown* w = getOpenDropdown();
    switch (e.type) {
    case kEventClick:
        if (w && e.target == w) return commitDropdown(true, false);
        if (e.target == &button) {
            BatchFlagScope batch(this);
            if (w)
                w->close();
            else
                openEditableDropdown();
            return true;
        }
        break;
    case kEventChanged:
        if (onChangedEvent(e)) return true;
        break;
    case kEventKeyDown:
        if (onKeyDownRules(e)) return true;
        break;
    case kEventKeyChar:
        if (e.target == this && !w) {
            // The drop-down opening here must not animate the character in.
            openEditableDropdown();
            InstantAnimationScope instant;
            if (QVEditField::onEvent(e)) return true;
            return isEventForDropdown(e);
        }
        break;
    case kEventShortcut:
        if (w && e.refId == QVID("close").value) return cancelDropdown();
        break;
    default:
        break;
    }
    if (QVEditField::onEvent(e)) return true;
    return e.type <= kEventKeyChar && isEventForDropdown(e);
}

void QVEditableComboBox::onFocusChanged(bool focused, int32_t reason) {
    QVEditField::onFocusChanged(focused, reason);
    if (!focused || reason != 2 || !autoDropdown || !source()) return;
    if (getCapturedWidget() == &button) setCancelClick(true);
    openEditableDropdown();
}

} // namespace qv
