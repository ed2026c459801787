#pragma once
// QVMenuButton: a toggle button that owns a menu item source and opens a
// QVMenuWindow below itself. QVMenuBar: a horizontal box of menu buttons
// that moves keyboard focus between them. All menu buttons share the group
// id "menu_button", so that an open menu hands over to the neighbouring
// button of its bar.
#include "ui/core/box_layout.h"
#include "ui/core/item_source_array_list.h"
#include "ui/widgets/button.h"

namespace qv {

class QVMenuWindow;

class QVMenuButton : public QVButton, public ItemSourceViewer {
    QVOBJECT(QVMenuButton, QVButton)

public:
    QVMenuButton();
    ~QVMenuButton() override;

    PropertyTable* getProperties() override;
    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    bool onEvent(WidgetEvent& event) override;
    void onFocusChanged(bool focused, int32_t reason) override;
    QVWidget* getFocusRedirect() override;
    QVWidget* getFocusTarget(uint32_t reasonFlags) override;
    void onInflate(const ResourceNode* node) override;

    // The open menu anchored at this button, or null.
    QVMenuWindow* findOpenMenu();
    MenuItemSource& getItems() { return items; }

    // ---- item source viewer: the button only holds the source ----
    void onSourceDeleted() override {}
    void beforeSourceChange() override {}
    void afterSourceChange() override {}
    void beginReset() override {}
    void endReset() override {}
    void itemsChanged(const ItemIndex&, const ItemRangeList&) override {}
    void beginInsert(const ItemIndex&, const ItemRangeList&) override {}
    void endInsert(const ItemIndex&, const ItemRangeList&) override {}
    void beginRemove(const ItemIndex&, const ItemRangeList&) override {}
    void endRemove(const ItemIndex&, const ItemRangeList&) override {}
    void beginReorder(std::span<const ItemRef>) override {}
    void endReorder(std::span<const ItemRef>) override {}

    MenuItemSource items;
    WidgetSafePtrT<QVWidget> focusReturn;

private:
    bool isOpenTrigger(const WidgetEvent& event) const;
    bool openFromTrigger(const WidgetEvent& event);
    bool openMenu();
};

class QVMenuBar : public QVBoxLayout {
    QVOBJECT(QVMenuBar, QVBoxLayout)

public:
    QVMenuBar();
    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    bool onEvent(WidgetEvent& event) override;
    void onInflate(const ResourceNode* node) override;
};

PropertyTable* menuButtonPropertyTable();

} // namespace qv
