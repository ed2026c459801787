#pragma once
// WindowWorkspaces: the "Window Layouts" dialog. A dock window that lists
// the stored window sets of a WindowManager, reorders, renames, deletes,
// applies and saves them, shows the selected set as a tree of nodes and as
// its node-tree text, edits the process's layout animation settings, and
// loads or saves every set as a layouts file the user picks. The name
// prompt for saving the live arrangement is shared with the dropdown.
#include <cstdint>
#include <memory>

#include "base/node_tree.h"
#include "base/slot.h"
#include "docking/dock_window.h"
#include "docking/item_source_node_tree.h"
#include "docking/window_set.h"
#include "platform/file_dialog_request.h"

namespace qv {

class QVCheckBox;
class QVEasingSelect;
class QVListView;
class QVNumberEditSlider;
class WindowManager;

class WindowWorkspaces : public QVDockWindow {
    QVOBJECT(WindowWorkspaces, QVDockWindow)

public:
    // The dialog's content as resource text.
    static const char* const kLayoutText;

    explicit WindowWorkspaces(WindowManager* manager);
    ~WindowWorkspaces() override;

    bool onEvent(WidgetEvent& event) override;
    // Builds the content, shows the settings and the sets, and starts
    // following the manager.
    void onFirstAdded() override;

    // Asks for a name (the proposed one when left empty) over the owner and
    // saves the live arrangement under it, asking first before it replaces
    // a stored set of that name.
    static void saveCurrentWindowSet(WindowManager* manager, QVWidget* owner);

    void refreshLayoutList();
    void showSelectedLayout();
    void moveSelectedLayout(bool up);
    void renameSelectedLayout();
    void deleteSelectedLayout();
    // Reorders the stored sets at random (the C library's rand).
    void shuffleLayouts();
    // The user picks the file in the file dialog; a cancelled dialog does
    // nothing.
    void loadLayoutsFromFile() { askForLayoutsFile(false); }
    void saveLayoutsToFile() { askForLayoutsFile(true); }

    WindowManager* windowManager() const { return manager_; }
    QVListView* layoutsList() const { return layoutsList_; }
    QVListView* layoutTree() const { return layoutTree_; }
    QVListView* saveTree() const { return saveTree_; }
    QVCheckBox* autoApplyCheckbox() const { return autoApply_; }
    QVNumberEditSlider* timeScaleSlider() const { return timeScale_; }
    QVNumberEditSlider* expandSlider() const { return expandSlider_; }
    QVNumberEditSlider* contractSlider() const { return contractSlider_; }
    QVEasingSelect* expandEasing() const { return expandEasing_; }
    QVEasingSelect* contractEasing() const { return contractEasing_; }
    // Whether every widget the dialog works with was found in its content.
    bool foundAllWidgets() const;

private:
    struct ManagerWatch;
    void askForLayoutsFile(bool save);
    void onSetsChanged();
    void onManagerDestroyed();
    void findWidgets();
    void showSettings();
    bool onValueChanged(WidgetEvent& event);
    bool onClick(WidgetEvent& event);
    void onLayoutSelected();
    void addTreeRows(const WindowSet& set, uint16_t node, ItemIndex parent);
    uint32_t currentItemId() const;
    void scrollCurrentIntoView(bool animate);
    void selectCurrentSet(bool animate);
    void renameTo(uint32_t id, const jx::ImmutableString& name);

    jx::Slot<> setsChangedSlot_;
    jx::Slot<> currentSetSlot_;
    jx::Slot<> destroyedSlot_;
    ItemSourceNodeTree structureSource_;
    std::unique_ptr<QVNode> structureNode_;
    WindowManager* manager_;
    QVListView* layoutsList_ = nullptr;
    QVListView* layoutTree_ = nullptr;
    QVListView* saveTree_ = nullptr;
    QVNumberEditSlider* timeScale_ = nullptr;
    QVNumberEditSlider* expandSlider_ = nullptr;
    QVNumberEditSlider* contractSlider_ = nullptr;
    QVEasingSelect* expandEasing_ = nullptr;
    QVEasingSelect* contractEasing_ = nullptr;
    QVCheckBox* autoApply_ = nullptr;
    FileDialogOwnerList dialogOwner_;
};

// The text of a node's row in the layout tree: kind, axis, whether the
// window is unavailable, when the layout deletes itself, gravity and drag
// scale; at most 255 characters.
jx::ImmutableString windowSetNodeRowText(const WindowSetNode& node);

} // namespace qv
