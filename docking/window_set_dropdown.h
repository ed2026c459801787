#pragma once
// QVWindowSetSelectDropdown: a combo box over the stored window sets of a
// WindowManager. It shows the current set, applies the one the user picks
// and offers, below a separator, saving the live arrangement as a new set
// and opening the window layouts dialog. Resource text creates it by its
// type name; a host gives it its manager.
#include <cstdint>

#include "base/slot.h"
#include "ui/menus/combo_box.h"

namespace qv {

class WidgetFactoryRegistry;
class WindowManager;

class QVWindowSetSelectDropdown : public QVComboBox {
    QVOBJECT(QVWindowSetSelectDropdown, QVComboBox)

public:
    QVWindowSetSelectDropdown();
    ~QVWindowSetSelectDropdown() override;

    bool onEvent(WidgetEvent& event) override;

    // Follows the manager (none: stops following); the list is rebuilt.
    void setWindowManager(WindowManager* manager);
    WindowManager* windowManager() const { return manager_; }

    void onSetsChanged();
    void onCurrentSetChanged();
    void onManagerDestroyed();

private:
    void disconnectManager();
    // Selects the manager's current set (none when no entry has its id).
    void selectCurrentSet();
    void openLayoutsDialog();

    jx::Slot<> setsChangedSlot_;
    jx::Slot<> currentSetSlot_;
    jx::Slot<> destroyedSlot_;
    WindowManager* manager_ = nullptr;
};

// "QVWindowSetSelectDropdown" with the combo box's properties and value
// type 4 (once; a name already there keeps its entry).
void registerWindowSetSelectDropdown(WidgetFactoryRegistry& registry);

} // namespace qv
