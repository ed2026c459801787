// What the window layouts dialog does: its events, the structure views of
// the selected set, and the prompts and file dialogs of its buttons.
#include <cstdlib>
#include <memory>
#include <string>

#include "base/text_id.h"
#include "docking/dock_rebuild.h"
#include "docking/window_manager.h"
#include "docking/window_workspaces.h"
#include "ui/editors/easing_select.h"
#include "ui/editors/number_slider.h"
#include "ui/lists/list_view.h"
#include "ui/widgets/check_box.h"
#include "ui/widgets/windows/message_dialog.h"

namespace qv {

namespace {

constexpr const char* kReplaceTitle = "Replace Window Layout";
constexpr const char* kReplaceMessage = "A layout named '{}' already exists.\nDo you want to replace it?";

jx::ImmutableString withName(const char* message, const jx::ImmutableString& name) {
    std::string text(message);
    const size_t at = text.find("{}");
    if (at != std::string::npos) text.replace(at, 2, std::string(name.sv()));
    return jx::ImmutableString(text);
}

// Whether the event came from the widget of that id or from a part of it
// (a slider's inner edit, the menu window a menu button owns).
bool comesFrom(const QVWidget* target, const QVWidget* stop, const char* id) {
    const QVID wanted(id);
    for (const QVWidget* w = target; w && w != stop; w = w->getEventParent())
        if (w->id == wanted) return true;
    return false;
}

MessageDialog prompt(int32_t kind, const char* title, const jx::ImmutableString& message) {
    MessageDialog d(kind, QVID());
    d.title = jx::ImmutableString(title);
    d.message = message;
    return d;
}

MessageDialog namePrompt(const char* title, const jx::ImmutableString& initial) {
    MessageDialog d = prompt(MessageDialog::kOkCancel, title, jx::ImmutableString());
    d.textInput = true;
    d.inputText = initial;
    d.inputPlaceholder = jx::ImmutableString("Layout Name");
    return d;
}

QVID rowStyleId(const WindowSetNode& node) {
    if (node.kind != WindowSetNode::Kind::Window) return QVID();
    if (node.applyFlags & WindowSetNode::kApplyRemoved) return QVID("ws-deleted");
    if (node.applyFlags & WindowSetNode::kApplyNew) return QVID("ws-inserted");
    return QVID("ws-window");
}

} // namespace

// ---- events ----

bool WindowWorkspaces::onValueChanged(WidgetEvent& e) {
    DockLayoutAnimationSettings& s = dockLayoutAnimationSettings();
    const QVWidget* t = e.target;
    if (timeScale_ && comesFrom(t, this, "anim_scale_slider")) {
        s.layoutAnimTimeScale = timeScale_->getValueDouble();
    } else if (expandSlider_ && comesFrom(t, this, "expand_slider")) {
        s.layoutExpandDuration = expandSlider_->getValueDouble();
    } else if (contractSlider_ && comesFrom(t, this, "contract_slider")) {
        s.layoutContractDuration = contractSlider_->getValueDouble();
    } else if (expandEasing_ && comesFrom(t, this, "expand_easing")) {
        s.layoutExpandEasing = int32_t(expandEasing_->getEasing());
    } else if (contractEasing_ && comesFrom(t, this, "contract_easing")) {
        s.layoutContractEasing = int32_t(contractEasing_->getEasing());
    } else if (manager_ && layoutsList_ && t == layoutsList_) {
        onLayoutSelected();
    } else {
        return false;
    }
    return true;
}

void WindowWorkspaces::onLayoutSelected() {
    showSelectedLayout();
    if (!manager_ || !autoApply_ || autoApply_->getValue() == 0) return;
    const bool listFocused = getFocusedWidget() == layoutsList_;
    WidgetSafePtrT<QVWidget> alive(this);
    manager_->applyWindowSetById(currentItemId());
    if (!alive || !listFocused) return;
    activateWindowOf(this, 0, 4);
    setFocusedWidget(layoutsList_, 4);
}

bool WindowWorkspaces::onClick(WidgetEvent& e) {
    const QVWidget* t = e.target;
    auto from = [&](const char* id) { return comesFrom(t, this, id); };
    if (from("close_button")) {
        close();
    } else if (from("move_up_button") || from("move_down_button")) {
        moveSelectedLayout(from("move_up_button"));
    } else if (from("rename_button")) {
        renameSelectedLayout();
    } else if (from("apply_layout_button")) {
        manager_->applyWindowSetById(currentItemId());
    } else if (from("delete_button")) {
        deleteSelectedLayout();
    } else if (from("save_layout_button")) {
        saveCurrentWindowSet(manager_, e.target);
    } else if (from("menu_button") && e.refId == QVID("save_layouts").value) {
        saveLayoutsToFile();
    } else if (from("menu_button") && e.refId == QVID("load_layouts").value) {
        loadLayoutsFromFile();
    } else if (from("menu_button") && e.refId == QVID("shuffle_layouts").value) {
        shuffleLayouts();
    } else {
        return false;
    }
    return true;
}

bool WindowWorkspaces::onEvent(WidgetEvent& e) {
    if (e.type == kEventChanged && onValueChanged(e)) return true;
    if (e.type == kEventClick && manager_ && onClick(e)) return true;
    return QVDockWindow::onEvent(e);
}

// ---- the selected set's structure ----

void WindowWorkspaces::addTreeRows(const WindowSet& set, uint16_t node, ItemIndex parent) {
    StringItemSource& items = layoutTree_->itemList;
    auto* item = new StringItem(windowSetNodeRowText(set.node(node)));
    item->id = rowStyleId(set.node(node));
    const ItemIndex row = items.appendItem(parent, item, false);
    for (uint16_t c = set.firstChild(node); c != WindowSet::kNone; c = set.nextSibling(c))
        addTreeRows(set, c, row);
}

void WindowWorkspaces::showSelectedLayout() {
    while (QVNode* c = structureNode_->firstChild()) {
        structureNode_->removeChild(c);
        delete c;
    }
    if (saveTree_) saveTree_->setSource(nullptr);
    if (layoutTree_) layoutTree_->itemList.clearItems();
    const WindowSet* set = manager_ ? manager_->findWindowSet(currentItemId()) : nullptr;
    if (set && set->root() != WindowSet::kNone && layoutTree_)
        addTreeRows(*set, set->root(), layoutTree_->itemList.rootIndex());
    if (set)
        if (QVNode* n = manager_->writeWindowSetNode(*set)) structureNode_->appendChild(n);
    if (structureSource_.root() != structureNode_.get()) {
        structureSource_.beginReset();
        structureSource_.setRoot(structureNode_.get());
        structureSource_.endReset();
    }
    if (saveTree_) saveTree_->setSource(&structureSource_);
    if (layoutTree_) layoutTree_->expandAll(false);
    if (saveTree_) saveTree_->expandAll(false);
}

// ---- the list's buttons ----

void WindowWorkspaces::moveSelectedLayout(bool up) {
    const uint32_t id = currentItemId();
    if (!manager_ || id == 0) return;
    manager_->moveWindowSet(id, up);
    layoutWindowTree();
    scrollCurrentIntoView(false);
}

void WindowWorkspaces::shuffleLayouts() {
    if (!manager_) return;
    const int32_t count = manager_->windowSetCount();
    for (int32_t i = 0; i + 1 < count; ++i) manager_->swapWindowSets(i, i + std::rand() % (count - i));
    manager_->notifySetsChanged();
}

void WindowWorkspaces::renameTo(uint32_t id, const jx::ImmutableString& name) {
    if (!manager_) return;
    manager_->renameWindowSet(id, name);
    scrollCurrentIntoView(true);
}

void WindowWorkspaces::renameSelectedLayout() {
    const uint32_t id = currentItemId();
    const WindowSet* set = manager_ ? manager_->findWindowSet(id) : nullptr;
    if (!set) return;
    MessageDialog d = namePrompt("Rename Window Layout", set->name());
    WidgetSafePtrT<WindowWorkspaces> self(this);
    d.callback = [self, id](QVID button, QVMessageDialog* dialog) {
        WindowWorkspaces* w = self.get();
        if (!w || !w->manager_ || button != QVID(MessageDialog::kOkId) || !dialog) return;
        const jx::ImmutableString name = dialog->getText();
        const uint32_t newId = QVID(name.sv()).value;
        if (name.empty() || newId == id) return;
        if (!w->manager_->findWindowSet(newId)) return w->renameTo(id, name);
        MessageDialog replace =
            prompt(MessageDialog::kOkCancel, kReplaceTitle, withName(kReplaceMessage, name));
        replace.callback = [self, id, name](QVID answer, QVMessageDialog*) {
            if (WindowWorkspaces* again = self.get(); again && answer == QVID(MessageDialog::kOkId))
                again->renameTo(id, name);
        };
        replace.showForWidget(w);
    };
    d.showForWidget(this);
}

void WindowWorkspaces::deleteSelectedLayout() {
    const uint32_t id = currentItemId();
    const WindowSet* set = manager_ ? manager_->findWindowSet(id) : nullptr;
    if (!set) return;
    MessageDialog d = prompt(MessageDialog::kOkCancel, "Delete Window Layout",
                             withName("Are you sure you want to delete the layout '{}'?", set->name()));
    WidgetSafePtrT<WindowWorkspaces> self(this);
    d.callback = [self, id](QVID button, QVMessageDialog*) {
        WindowWorkspaces* w = self.get();
        if (!w || !w->manager_ || button != QVID(MessageDialog::kOkId)) return;
        w->manager_->deleteWindowSet(id);
        w->scrollCurrentIntoView(true);
    };
    d.showForWidget(this);
}

// Follows a manager while a prompt is open: a manager that goes away
// leaves the prompt's answer with nothing to do.
struct WindowWorkspaces::ManagerWatch {
    explicit ManagerWatch(WindowManager* m) : manager(m) {
        gone.setCallback([this] { manager = nullptr; });
        m->destroyed.connect(gone);
    }
    WindowManager* manager;
    jx::Slot<> gone;
};

void WindowWorkspaces::saveCurrentWindowSet(WindowManager* manager, QVWidget* owner) {
    if (!manager || !owner) return;
    const jx::ImmutableString proposed = manager->proposeWindowSetName();
    MessageDialog d = namePrompt("Save Window Layout", proposed);
    WidgetSafePtrT<QVWidget> watched(owner);
    auto watch = std::make_shared<ManagerWatch>(manager);
    d.callback = [watched, watch, proposed](QVID button, QVMessageDialog* dialog) {
        QVWidget* o = watched.get();
        if (!o || !watch->manager || button != QVID(MessageDialog::kOkId) || !dialog) return;
        jx::ImmutableString name = dialog->getText();
        if (name.empty()) name = proposed;
        if (!watch->manager->findWindowSet(QVID(name.sv()).value))
            return watch->manager->saveCurrentWindowSetAs(name);
        MessageDialog replace = prompt(MessageDialog::kYesNo, kReplaceTitle, withName(kReplaceMessage, name));
        replace.callback = [watched, watch, name](QVID answer, QVMessageDialog*) {
            if (watched.get() && watch->manager && answer == QVID(MessageDialog::kYesId))
                watch->manager->saveCurrentWindowSetAs(name);
        };
        replace.showForWidget(o);
    };
    d.showForWidget(owner);
}

// ---- files ----

void WindowWorkspaces::askForLayoutsFile(bool save) {
    if (!manager_) return;
    FileDialogRequest request(save ? FileDialogKind::SaveFile : FileDialogKind::OpenFile);
    WidgetSafePtrT<WindowWorkspaces> self(this);
    request.showWithPathCallback(&dialogOwner_, [self, save](const jx::ImmutableString& path) {
        WindowWorkspaces* w = self.get();
        if (!w || !w->manager_) return;
        if (save)
            w->manager_->saveLayoutsFile(path.sv());
        else
            w->manager_->loadLayoutsFile(path.sv());
    });
}

} // namespace qv
