// QVComboBox: the button, its drop-down, keys, wheel and type-ahead search.
#include "ui/menus/combo_box.h"

#include <cmath>

#include "base/wake_up.h"
#include "ui/core/widget_context.h"
#include "ui/creation/item_readers.h"
#include "ui/lists/item_selection.h"

namespace qv {

namespace {

constexpr int32_t kKeyBackspace = 14;

bool arrowKeysChangeFocus() {
    WidgetContext* c = WidgetContext::current();
    return c && c->config.arrowKeysChangeFocus != 0;
}

double nowSeconds() {
    return currentTime();
}

} // namespace

QVComboBox::QVComboBox() {
    dropdownId = QVID("SelectDropdown.window");
    layout.setDistribution(2);
    label.setGravity(kGravityLeft | kGravityRight | kGravityTop | kGravityBottom);
    label.setTextAlignToParent(true);
    flags |= kClickOnCommitKey;
    setTextAlign(1);
    buttonFlags |= kKeepLabel;
    arrow.addClass(QVID("arrow"));
    arrow.setGravity(kGravityRight);
    arrow.flags |= kIgnoreInput;
    layout.insertChild(&arrow, 0, nullptr, 0);
    updateLabelVisibility();
}

QVComboBox::~QVComboBox() {
    detachViewer();
    if (arrow.parent == &layout) layout.removeChild(&arrow, 0);
}

QV_CSS_TYPE_NAMED(QVComboBox)

void QVComboBox::setText(const jx::ImmutableString& text) {
    QVButton::setText(text);
    if (!setValueFromText || textGuard_) return;
    selectByText(text);
    onSelectionChanged(false);
}

void QVComboBox::selectByText(const jx::ImmutableString& text) {
    ItemSource* s = source();
    selectedRow = -1;
    if (!s || text.length() == 0) return;
    for (ItemIndex c = s->firstChild(s->rootIndex()); c.isValid(); c = s->nextSibling(c)) {
        const jx::Variant v = s->getItemValue(c, 0);
        if (v.type() == jx::kVariantString && v.stringRef().sv() == text.sv()) {
            selectedRow = c.row;
            return;
        }
    }
}

void QVComboBox::reselectByText() {
    if (setValueFromText) selectByText(getText());
}

void QVComboBox::setSetValueFromText(bool on) {
    if (on == setValueFromText) return;
    setValueFromText = on;
    if (on) {
        selectByText(getText());
        onSelectionChanged(false);
    }
}

void QVComboBox::sendChanged(bool moreFollows) {
    WidgetEvent changed(kEventChanged);
    changed.target = this;
    changed.refId = getSelectedId().value;
    changed.item = getSelectedItem();
    changed.repeat = moreFollows ? 1 : 0;
    pendingEndChange = moreFollows;
    invokeEvent(this, changed);
}

void QVComboBox::onSelectionChanged(bool notify) {
    WidgetSafePtrT<QVWidget> alive(this);
    if (updateText) {
        const ItemIndex item = getSelectedItem();
        textGuard_ = true;
        if (!item.isValid() || (item.source->getItemFlags(item) & (0x02 | 0x40 | 0x80))) {
            if (!setValueFromText) QVButton::setText(jx::ImmutableString());
        } else {
            const jx::Variant v = item.source->getItemValue(item, 0);
            QVButton::setText(v.type() == jx::kVariantString ? v.stringRef() : jx::ImmutableString());
        }
        textGuard_ = false;
    }
    if (notify && !inBatch()) {
        sendChanged(sendEndChange && getOpenDropdown());
        if (!alive) return;
    }
    QVMenuWindowDropDown* w = getOpenDropdown();
    const ItemIndex selected = getSelectedItem();
    if (w && selected.isValid() && w->getCurrentItem() != selected) {
        BatchFlagScope batch(this);
        w->setCurrentItem(selected, true);
    }
}

void QVComboBox::onDropdownEnded(QVMenuWindowDropDown*) {
    DropdownSelectItemViewer::setValue(getSelectedRow(), pendingEndChange && sendEndChange);
}

bool QVComboBox::openComboDropdown() {
    if (!source() || getOpenDropdown()) return false;
    BatchFlagScope batch(this);
    QVMenuWindowDropDown* w = createDropdownWindow(this, false);
    if (!w) return false;
    w->rowAtOpening = getSelectedRow();
    w->setSelectMode(3);
    w->setSelectOnHover(true);
    w->flags &= ~kFocusable;
    w->setKeepShortcuts(true);
    w->list.flags |= kFocusable;
    onDropdownCreated(w);
    WidgetSafePtrT<QVWidget> alive(w);
    const int32_t row = getSelectedRow();
    showDropdown(w, true, row);
    if (alive && row >= 0 && row < w->getRowCount()) w->setCurrentRow(row, true);
    return true;
}

bool QVComboBox::cancelDropdown() {
    QVMenuWindowDropDown* w = getOpenDropdown();
    const int32_t rowAtOpening = w->rowAtOpening;
    {
        BatchFlagScope batch(this);
        w->close();
    }
    const bool force = pendingEndChange && sendEndChange;
    pendingEndChange = false;
    DropdownSelectItemViewer::setValue(rowAtOpening, force);
    return true;
}

// The drop-down's current item is taken and the window closes; a choosable
// item becomes the selection.
bool QVComboBox::takeFromDropdown(bool click, const WidgetEvent& event) {
    QVMenuWindowDropDown* w = getOpenDropdown();
    const ItemIndex item = w->getCurrentItem();
    {
        BatchFlagScope batch(this);
        w->close();
    }
    const bool force = pendingEndChange && sendEndChange;
    pendingEndChange = false;
    WidgetSafePtrT<QVWidget> alive(this);
    // A listener of the change may fill the list anew, and the chosen
    // item's record go with the old items: its id is read first, and the
    // click carries the item that holds the chosen row then.
    const uint32_t id = item.isValid() ? item.source->getItemId(item).value : 0;
    const bool chosen = isChoosable(item);
    if (chosen)
        setSelectedIndex(item, force);
    else if (force)
        DropdownSelectItemViewer::setValue(getSelectedRow(), true);
    if (!alive || !click) return true;
    WidgetEvent copy = event;
    copy.target = this;
    copy.item = chosen ? getSelectedItem() : item;
    copy.refId = id;
    invokeEvent(this, copy);
    return true;
}

bool QVComboBox::onDropdownChanged(const WidgetEvent& e) {
    if (!autosetValue || selectReasonFromId(QVID(e.refId)) == SelectReason::Hover) return true;
    QVMenuWindowDropDown* w = getOpenDropdown();
    const ItemIndex item = w ? w->getCurrentItem() : ItemIndex::invalid();
    if (!isChoosable(item)) return true;
    const int32_t row = sourceRowOf(item);
    if (row >= 0 && row != getSelectedRow()) {
        selectedRow = row;
        onSelectionChanged(true);
    }
    return true;
}

bool QVComboBox::stepValue(int32_t step) {
    ItemSource* s = source();
    const int32_t row = getSelectedRow() + step;
    if (!s || row < 0 || row >= getItemCount()) return false;
    if (!isChoosable(s->childAt(row, s->rootIndex()))) return false;
    DropdownSelectItemViewer::setValue(row, false);
    return true;
}

bool QVComboBox::onWheelRule(WidgetEvent& e) {
    if (getItemCount() == 0) return false;
    ComboBoxTypeAhead& state = ComboBoxTypeAhead::of(WidgetContext::current());
    state.wheel += e.wheelY;
    WidgetContext* c = WidgetContext::current();
    const double sensitivity = c ? c->config.selectDropdownWheelSensitivity : 0.5;
    if (std::fabs(state.wheel) < sensitivity) return true;
    const int32_t step = state.wheel > 0 ? 1 : -1;
    state.wheel = 0;
    stepValue(step);
    return true;
}

bool QVComboBox::onTypeAhead(WidgetEvent& e) {
    const bool backspace = e.type == kEventKeyDown && e.key == kKeyBackspace;
    if (!backspace && e.type != kEventKeyChar) return false;
    ItemSource* s = source();
    if (!s || getItemCount() == 0) return false;
    QVMenuWindowDropDown* w = getOpenDropdown();
    if (searchMode != SearchMode::Always && !(searchMode == SearchMode::Menu && w)) return false;
    if (e.type == kEventKeyChar && e.codePoint < 0x20) return false;
    ComboBoxTypeAhead& state = ComboBoxTypeAhead::of(WidgetContext::current());
    WidgetContext* c = WidgetContext::current();
    const double wait = c ? c->config.selectDropdownSearchMaxWait : 1.0;
    const double now = nowSeconds();
    bool cleared = false;
    // Text typed into another combo box, or too long ago, starts afresh.
    if (now - state.lastKeyTime > wait || state.typer.widget() != this) {
        cleared = !state.text.empty();
        state.text.clear();
    }
    state.lastKeyTime = now;
    state.typer.set(this);
    if (backspace) {
        if (!state.removeLastCodePoint() && !cleared) return false;
    } else {
        state.appendCodePoint(e.codePoint);
    }
    const ItemIndex found =
        s->findItemByPrefix(jx::ImmutableString::fromView(state.text.data(), state.text.size()));
    if (!found.isValid()) {
        state.text.clear();
        return true;
    }
    if (found.row == getSelectedRow()) return true;
    if (w) {
        w->setCurrentItemWithReason(found, SelectReason::Key, true);
    } else if (isChoosable(found)) {
        selectedRow = found.row;
        onSelectionChanged(true);
    }
    return true;
}

bool QVComboBox::onKeyRules(WidgetEvent& e) {
    if (e.type == kEventKeyDown && e.key == key::kTab) return false;
    if (onTypeAhead(e)) return true;
    if (e.type != kEventKeyDown || e.target != this) return false;
    const bool open = getOpenDropdown() != nullptr;
    const bool arrow = e.key == key::kUp || e.key == key::kDown;
    // Unless arrows move the focus they step the value, whatever is held.
    if (arrow && !arrowKeysChangeFocus()) {
        if (!open && autosetValue) stepValue(e.key == key::kUp ? -1 : 1);
        return true;
    }
    if (open) return false;
    // Modifiers count only on a key without the flag byte (no auto-repeat).
    const bool plain = e.modifiers == 0 && e.repeat == 0;
    const bool plainOpen = (e.key == key::kEnter || e.key == key::kSpace) && plain;
    const bool altOpen = arrow && e.modifiers == kModAlt && e.repeat == 0;
    if (plainOpen || altOpen) {
        openComboDropdown();
        return true;
    }
    return false;
}

bool QVComboBox::onEvent(WidgetEvent& e) {
    QVMenuWindowDropDown* open = getOpenDropdown();
    switch (e.type) {
    case kEventShortcut:
        if (open && e.refId == QVID("close").value) return cancelDropdown();
        break;
    case kEventKeyDown:
    case kEventKeyUp:
    case kEventKeyPressed:
    case kEventKeyChar: {
        if (onKeyRules(e)) return true;
        if (e.type == kEventKeyDown && e.key == key::kTab) return QVButton::onEvent(e);
        if (e.target && dropdownId.value != 0 && e.target->id == dropdownId) return true;
        if (e.target == this && open && source()) {
            WidgetEvent copy = e;
            copy.target = &open->list;
            invokeEvent(&open->list, copy);
            return true;
        }
        if (QVButton::onEvent(e)) return true;
        return isEventForDropdown(e);
    }
    case kEventMouseMove:
        if (getCapturedWidget() == this) return true;
        break;
    case kEventWheel:
        if (getFocusedWidget() == this && e.target == this) return onWheelRule(e);
        break;
    case kEventMouseDown:
        if (e.target == this && e.button == 1) {
            setCancelClick(true);
            if (open) return takeFromDropdown(false, e);
            openComboDropdown();
            return true;
        }
        break;
    case kEventClick:
        if (open && e.target == open) return takeFromDropdown(true, e);
        break;
    case kEventChanged:
        if (open && e.target == open) return onDropdownChanged(e);
        break;
    default:
        break;
    }
    if (QVButton::onEvent(e)) return true;
    return e.type <= kEventWheel && isEventForDropdown(e);
}

} // namespace qv
