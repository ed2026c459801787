/*
 * Keeps a combo box's list in step with a window manager's stored sets and turns the user's choice
 * into calls on that manager. The list has two parts: the set entries in front, which are rebuilt
 * when the sets change, and a separator with two commands behind it, which the constructor appends
 * once. The manager's signals arrive through three slots that are reconnected when the manager is
 * swapped, and a rebuild ends by setting the selection again. Without a manager a rebuild leaves
 * one blank entry, and picks and commands are consumed without effect.
 */
#include "docking/window_set_dropdown.h"

#include <algorithm>
#include <new>

#include "base/text_id.h"
#include "docking/window_manager.h"
#include "docking/window_workspaces.h"
#include "ui/core/widget_factory_registry.h"

namespace qv {

namespace {

// Also marks the entry at which the rebuild in onSetsChanged stops removing.
constexpr uint32_t kSeparatorFlag = 0x02;

StringItem* entry(const jx::ImmutableString& text, QVID id, uint32_t flags) {
    auto* item = new StringItem(text);
    item->id = id;
    item->flags |= flags;
    return item;
}

QVWidget* createDropdown() {
    return new (std::nothrow) QVWindowSetSelectDropdown;
}

} // namespace

QVWindowSetSelectDropdown::QVWindowSetSelectDropdown() {
    setsChangedSlot_.setCallback(this, &QVWindowSetSelectDropdown::onSetsChanged);
    currentSetSlot_.setCallback(this, &QVWindowSetSelectDropdown::onCurrentSetChanged);
    destroyedSlot_.setCallback(this, &QVWindowSetSelectDropdown::onManagerDestroyed);
    // The order matters: the blank entry stands where the sets will go, and the separator and what
    // follows it survive rebuilds, so fixed commands have to be appended after it.
    const ItemIndex root = items.rootIndex();
    items.appendItem(root, entry(jx::ImmutableString(), QVID(), 0), false);
    items.appendItem(root, entry(jx::ImmutableString("-"), QVID(), kSeparatorFlag), false);
    items.appendItem(root, entry(jx::ImmutableString("Save Window Layout..."), QVID("save_layout"), 0x80),
                     false);
    items.appendItem(root, entry(jx::ImmutableString("Edit Layouts..."), QVID("edit_layout"), 0x80), false);
    setTextAlign(1);
    DropdownSelectItemViewer::setValue(-1, true);
}

QVWindowSetSelectDropdown::~QVWindowSetSelectDropdown() {
    disconnectManager();
}

void QVWindowSetSelectDropdown::disconnectManager() {
    setsChangedSlot_.disconnect();
    currentSetSlot_.disconnect();
    destroyedSlot_.disconnect();
}

void QVWindowSetSelectDropdown::setWindowManager(WindowManager* manager) {
    // The slots leave the old manager before the pointer changes, so its signals no longer reach
    // this widget.
    disconnectManager();
    manager_ = manager;
    if (manager_) {
        manager_->setsChanged.connect(setsChangedSlot_);
        manager_->currentSetChanged.connect(currentSetSlot_);
        manager_->destroyed.connect(destroyedSlot_);
    }
    onSetsChanged();
}

// Needs a manager: the pointer is not tested here, both callers do that first. Id 0 stands for no
// current set and clears the selection.
void QVWindowSetSelectDropdown::selectCurrentSet() {
    const uint32_t id = manager_->currentSetId();
    setSelectedIndex(id != 0 ? items.findItemById(QVID(id)) : ItemIndex::invalid(), true);
}

void QVWindowSetSelectDropdown::onSetsChanged() {
    BatchFlagScope batch(this);
    const ItemIndex root = items.rootIndex();
    while (items.childCount(root) > 0) {
        const ItemIndex first = items.childAt(0, root);
        if (items.getItemFlags(first) & kSeparatorFlag) break;
        items.removeItem(first, false);
    }
    auto atFront = [&](StringItem* item) {
        if (items.childCount(root) > 0)
            items.insertItemBefore(items.childAt(0, root), item, false);
        else
            items.appendItem(root, item, false);
    };
    if (!manager_) {
        atFront(entry(jx::ImmutableString(), QVID(), 0));
        DropdownSelectItemViewer::setValue(0, false);
        return;
    }
    // Each entry goes to the front, so the sets are walked from last to first: 2, 1, 0 inserted in
    // turn read 0, 1, 2 above the separator.
    for (int32_t i = manager_->windowSetCount() - 1; i >= 0; --i) {
        const WindowSet* set = manager_->windowSetAt(i);
        atFront(entry(set->name(), QVID(set->id()), 0));
    }
    selectCurrentSet();
}

void QVWindowSetSelectDropdown::onCurrentSetChanged() {
    BatchFlagScope batch(this);
    if (manager_)
        selectCurrentSet();
    else
        DropdownSelectItemViewer::setValue(0, true);
}

void QVWindowSetSelectDropdown::onManagerDestroyed() {
    disconnectManager();
    manager_ = nullptr;
}

void QVWindowSetSelectDropdown::openLayoutsDialog() {
    QVWidget* root = getRoot();
    if (!root) return;
    auto* dialog = new WindowWorkspaces(manager_);
    root->insertChild(dialog, false, nullptr, 0);
    // The content is built as the dialog is added: an empty dialog takes
    // the size its content asks for, within the root.
    jx::Rect r = dialog->getRect();
    if (r.width <= 0 || r.height <= 0) {
        PreferredSize size;
        dialog->calculateLayoutConstraints(size, AvailableSize{});
        // Capped by the root: a preferred width of 1000 in a root 800 wide gives 800, while 600
        // stays 600 and is centred with 100 on either side.
        r.width = std::min(size.prefWidth, root->getRect().width);
        r.height = std::min(size.prefHeight, root->getRect().height);
    }
    const jx::Rect area = root->getRect();
    r.x = area.x + (area.width - r.width) / 2;
    r.y = area.y + (area.height - r.height) / 2;
    dialog->setRect(r);
}

bool QVWindowSetSelectDropdown::onEvent(WidgetEvent& e) {
    if (e.target == this && e.type == kEventChanged) {
        // The set entries were given their set's id as item id, which is the id the manager looks
        // sets up by.
        if (manager_) manager_->applyWindowSetById(e.refId);
        return true;
    }
    if (e.target == this && e.type == kEventClick && e.refId == QVID("save_layout").value) {
        if (manager_) WindowWorkspaces::saveCurrentWindowSet(manager_, this);
        return true;
    }
    if (e.target == this && e.type == kEventClick && e.refId == QVID("edit_layout").value) {
        if (manager_) openLayoutsDialog();
        return true;
    }
    return QVComboBox::onEvent(e);
}

void registerWindowSetSelectDropdown(WidgetFactoryRegistry& registry) {
    if (registry.findFactory("QVWindowSetSelectDropdown")) return;
    registry.registerFactory("QVWindowSetSelectDropdown", &createDropdown,
                             QVWindowSetSelectDropdown::staticTypeId(), 4, comboBoxPropertyTable());
}

} // namespace qv
