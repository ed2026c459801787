#include "docking/window_workspaces.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/c_numbers.h"
#include "base/process_services.h"
#include "base/text_id.h"
#include "docking/dock_rebuild.h"
#include "docking/window_manager.h"
#include "ui/editors/easing_select.h"
#include "ui/editors/number_slider.h"
#include "ui/lists/list_view.h"
#include "ui/widgets/check_box.h"
#include "ui/widgets/windows/message_dialog.h"

namespace qv {

namespace {

// The gravity letters of a node: "all", else l, r, t, b as set.
std::string gravityLetters(uint32_t gravity) {
    if (gravity == WindowSetNode::kGravityAll) return "all";
    std::string out;
    const char letters[] = {'l', 'r', 't', 'b'};
    for (int bit = 0; bit < 4; ++bit)
        if (gravity & (1u << bit)) out += letters[bit];
    return out;
}

const char* autoDeleteText(uint32_t mode) {
    if (mode == WindowSetNode::kAutoDeleteZero) return "Delete when 0 children";
    if (mode == WindowSetNode::kAutoDeleteOne) return "Delete when 1 child";
    return "";
}

} // namespace

jx::ImmutableString windowSetNodeRowText(const WindowSetNode& node) {
    char text[256];
    jx::snprintfC(text, sizeof text, "%s %s - [%s] (%s) %s  %.2f", WindowSet::kindName(node.kind),
                  node.axis != 0 ? "Y" : "X", node.id != 0 ? "(unavailable)" : "",
                  autoDeleteText(node.autoDelete), gravityLetters(node.gravity).c_str(), node.dragScale);
    return jx::ImmutableString(text);
}

WindowWorkspaces::WindowWorkspaces(WindowManager* manager)
    : structureNode_(QVNode::create("structure")), manager_(manager) {
    setsChangedSlot_.setCallback(this, &WindowWorkspaces::onSetsChanged);
    currentSetSlot_.setCallback([] {});
    destroyedSlot_.setCallback(this, &WindowWorkspaces::onManagerDestroyed);
}

WindowWorkspaces::~WindowWorkspaces() {
    setsChangedSlot_.disconnect();
    currentSetSlot_.disconnect();
    destroyedSlot_.disconnect();
    dialogOwner_.release();
    if (saveTree_) saveTree_->setSource(nullptr);
}

bool WindowWorkspaces::foundAllWidgets() const {
    return layoutsList_ && layoutTree_ && saveTree_ && timeScale_ && expandSlider_ && contractSlider_ &&
           expandEasing_ && contractEasing_ && autoApply_;
}

void WindowWorkspaces::findWidgets() {
    auto find = [this]<class T>(const char* id, T*& out) {
        out = static_cast<T*>(getWidget(QVID(id), T::staticTypeId()));
        if (!out) threadLogger().log(jx::kLogError, "[WindowLayouts] The dialog has no widget '%s'", id);
    };
    find("layouts_list", layoutsList_);
    find("layout_tree", layoutTree_);
    find("save_tree", saveTree_);
    find("anim_scale_slider", timeScale_);
    find("expand_slider", expandSlider_);
    find("contract_slider", contractSlider_);
    find("expand_easing", expandEasing_);
    find("contract_easing", contractEasing_);
    find("auto_apply_checkbox", autoApply_);
}

void WindowWorkspaces::showSettings() {
    const DockLayoutAnimationSettings& s = dockLayoutAnimationSettings();
    if (timeScale_) timeScale_->setValueDouble(s.layoutAnimTimeScale);
    if (expandSlider_) expandSlider_->setValueDouble(s.layoutExpandDuration);
    if (contractSlider_) contractSlider_->setValueDouble(s.layoutContractDuration);
    if (expandEasing_) expandEasing_->setEasing(s.layoutExpandEasing);
    if (contractEasing_) contractEasing_->setEasing(s.layoutContractEasing);
}

void WindowWorkspaces::onFirstAdded() {
    QVDockWindow::onFirstAdded();
    setSetting(8, false);
    loadResourceText(kLayoutText);
    findWidgets();
    showSettings();
    refreshLayoutList();
    if (!manager_) return;
    if (layoutsList_) layoutsList_->selectItemById(QVID(manager_->currentSetId()));
    scrollCurrentIntoView(false);
    manager_->setsChanged.connect(setsChangedSlot_);
    manager_->currentSetChanged.connect(currentSetSlot_);
    manager_->destroyed.connect(destroyedSlot_);
}

uint32_t WindowWorkspaces::currentItemId() const {
    return layoutsList_ ? uint32_t(layoutsList_->selectedItemId()) : 0;
}

void WindowWorkspaces::scrollCurrentIntoView(bool animate) {
    if (layoutsList_) layoutsList_->scrollSelectedRowIntoView(animate);
}

void WindowWorkspaces::selectCurrentSet(bool animate) {
    if (!layoutsList_ || !manager_) return;
    layoutsList_->selectItemById(QVID(manager_->currentSetId()));
    scrollCurrentIntoView(animate);
}

void WindowWorkspaces::refreshLayoutList() {
    if (!manager_ || !layoutsList_) return;
    WidgetBatchScope batch(this);
    const uint32_t remembered = currentItemId();
    if (saveTree_) saveTree_->setSource(nullptr);
    StringItemSource& items = layoutsList_->itemList;
    items.clearItems();
    for (int32_t i = 0; i < manager_->windowSetCount(); ++i) {
        const WindowSet* set = manager_->windowSetAt(i);
        auto* item = new StringItem(set->name());
        item->id = QVID(set->id());
        items.appendItem(items.rootIndex(), item, false);
    }
    layoutsList_->selectItemById(QVID(remembered));
}

void WindowWorkspaces::onSetsChanged() {
    if (!manager_) return;
    refreshLayoutList();
    if (QVWidget* focus = rememberedFocus.get(); focus && focus->id == QVID("save_layout_button"))
        selectCurrentSet(true);
}

void WindowWorkspaces::onManagerDestroyed() {
    manager_ = nullptr;
    setsChangedSlot_.disconnect();
    currentSetSlot_.disconnect();
    destroyedSlot_.disconnect();
    removeAndDelete();
}

} // namespace qv
