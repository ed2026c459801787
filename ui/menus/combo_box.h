#pragma once
// The combo box: a button that shows the selected item of an item source
// and opens a drop-down menu window to choose another. The selection logic
// lives in DropdownSelectItemViewer, which keeps the selected row valid
// while the source changes, creates the drop-down and hands selection
// changes to its owner.
#include <cstdint>
#include <string>

#include "ui/core/item_source_array_list.h"
#include "ui/core/widget_listener.h"
#include "ui/lists/proxy_source.h"
#include "ui/menus/menu_window.h"
#include "ui/properties/enum_types.h"
#include "ui/widgets/button.h"

namespace qv {

class WidgetContext;
class ResourceNode;

// The drop-down window of a combo box: a menu window that remembers the
// row and the text its owner had when it opened.
class QVMenuWindowDropDown : public QVMenuWindow {
    QVOBJECT(QVMenuWindowDropDown, QVMenuWindow)

public:
    QVMenuWindowDropDown(QVWidget* anchor, QVID id, int32_t options) : QVMenuWindow(anchor, id, options) {}
    int32_t rowAtOpening = -1;
    jx::ImmutableString textAtOpening;
};

// The type-ahead state of one UI context, shared by its combo boxes.
struct ComboBoxTypeAhead {
    std::string text;
    double lastKeyTime = -1.0e9;
    double wheel = 0.0;
    // The combo box that typed last; text typed into another starts afresh.
    WidgetSafePtrT<QVWidget> typer;

    // The record of a context (made on first use).
    static ComboBoxTypeAhead& of(WidgetContext* context);
    // Removes the last whole code point; false when the text was empty.
    bool removeLastCodePoint();
    void appendCodePoint(int32_t codePoint);
};

class DropdownSelectItemViewer : public ItemSourceViewer, public WidgetListener {
public:
    DropdownSelectItemViewer();
    ~DropdownSelectItemViewer() override;

    // ---- the owner's hooks ----
    virtual void onSelectionChanged(bool notify) = 0;
    // The drop-down has ended: the dying window, whose row and text of the
    // opening can still be read, or null when it was deleted outright.
    virtual void onDropdownEnded(QVMenuWindowDropDown*) {}
    virtual void onDropdownCreated(QVMenuWindowDropDown*) {}
    virtual QVMenuWindowDropDown* makeDropdownWindow(QVWidget* anchor, int32_t options) {
        return new QVMenuWindowDropDown(anchor, dropdownId, options);
    }

    void setValue(int32_t row, bool force);
    bool selectItem(const jx::Variant& value, bool force);
    void setSelectedIndex(const ItemIndex& index, bool force);
    int32_t getSelectedRow() const;
    ItemIndex getSelectedItem() const;
    QVID getSelectedId() const;
    jx::Variant getSelectedItemData() const;
    int32_t getItemCount() const;
    QVMenuWindowDropDown* getOpenDropdown() const;
    bool getMenuFitContent() const;
    bool isEventForDropdown(const WidgetEvent& event) const;
    void closeDropdown();
    QVMenuWindowDropDown* createDropdownWindow(QVWidget* anchor, bool callerFlag);
    QVMenuWindowDropDown* openDropdown(QVWidget* anchor, bool focusList, bool callerFlag);
    bool showDropdown(QVMenuWindowDropDown* window, bool focusList, int32_t initialRow);
    // Whether an item can be chosen: navigable and not flagged no-value-change.
    bool isChoosable(const ItemIndex& item) const;
    // An item of the shown list (the filter while filtering) as a source row.
    int32_t sourceRowOf(const ItemIndex& item) const;

    // ---- item source viewer ----
    void onSourceDeleted() override;
    void beforeSourceChange() override;
    void afterSourceChange() override;
    void beginReset() override {}
    void endReset() override;
    void itemsChanged(const ItemIndex& parent, const ItemRangeList& ranges) override;
    void beginInsert(const ItemIndex&, const ItemRangeList&) override {}
    void endInsert(const ItemIndex& parent, const ItemRangeList& ranges) override;
    void beginRemove(const ItemIndex&, const ItemRangeList&) override {}
    void endRemove(const ItemIndex& parent, const ItemRangeList& ranges) override;
    void beginReorder(std::span<const ItemRef>) override {}
    void endReorder(std::span<const ItemRef>) override { onSelectionChanged(false); }

    // ---- the drop-down's listener ----
    void onWidgetDelete(QVWidget* widget) override;
    bool onWidgetDying(QVWidget* widget) override;

    StringItemSource items;
    WidgetSafePtrT<QVWidget> dropdown;
    QVID dropdownId;
    int32_t selectedRow = 0;
    uint32_t displayMode = 12;
    int32_t menuMaxWidth = -1;
    // 0x80: unset (the configured default); else 0 or 1.
    uint8_t menuFitContent = 0x80;
    uint8_t popupOption = 0;
    // The filter over the source (the editable combo box makes it); while
    // filtering the drop-down shows it and the item count is counted there.
    std::unique_ptr<ProxySourceFilterSort> filter;
    bool filtering = false;

    // The source the drop-down shows.
    ItemSource* shownSource() const {
        return filtering && filter ? static_cast<ItemSource*>(filter.get()) : source();
    }
    // Points the filter at the source when it still reads another (a source
    // set without notification).
    void filterFollowsSource();

protected:
    // Leaves the source and deletes the drop-down without telling the
    // owner: its destructor calls this first.
    void detachViewer();
    // Re-selects by text after a reset or a new source (the combo box).
    virtual void reselectByText() {}

private:
    bool isTopLevel(const ItemIndex& parent) const;
    void endOfDropdown(QVWidget* widget, bool whole);
};

class QVComboBox : public QVButton, public DropdownSelectItemViewer {
    QVOBJECT(QVComboBox, QVButton)

public:
    using SearchMode = ComboSearchMode;

    QVComboBox();
    ~QVComboBox() override;

    PropertyTable* getProperties() override;
    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    bool onEvent(WidgetEvent& event) override;
    void onInflate(const ResourceNode* node) override;
    void setValue(int32_t value) override { DropdownSelectItemViewer::setValue(value, false); }
    int32_t getValue() const override { return getSelectedRow(); }
    void setText(const jx::ImmutableString& text) override;
    // Its value is the selected row.
    uint32_t getValueType(QVID) const override { return 4; }
    QVWidget* getViewerWidget() override { return this; }

    void onSelectionChanged(bool notify) override;
    void onDropdownEnded(QVMenuWindowDropDown* window) override;
    bool openComboDropdown();
    void setUpdateText(bool on) { updateText = on; }
    bool getUpdateText() const { return updateText; }
    void setSetValueFromText(bool on);

    QVIcon arrow;
    SearchMode searchMode = SearchMode::Menu;
    bool autosetValue = true;
    bool sendEndChange = true;
    bool updateText = true;
    bool setValueFromText = false;
    bool pendingEndChange = false;

protected:
    void reselectByText() override;

private:
    bool inBatch() const { return (flags & kWidgetEventBarrier) != 0; }
    void sendChanged(bool moreFollows);
    bool onKeyRules(WidgetEvent& event);
    bool onTypeAhead(WidgetEvent& event);
    bool onWheelRule(WidgetEvent& event);
    bool stepValue(int32_t step);
    bool takeFromDropdown(bool click, const WidgetEvent& event);
    bool onDropdownChanged(const WidgetEvent& event);
    bool cancelDropdown();
    void selectByText(const jx::ImmutableString& text);

    bool textGuard_ = false;
};

// Holds the batch-update flag of a widget for a scope and restores it.
class BatchFlagScope {
public:
    explicit BatchFlagScope(QVWidget* widget)
        : widget_(widget), had_((widget->flags & QVWidget::kWidgetEventBarrier) != 0) {
        widget->flags |= QVWidget::kWidgetEventBarrier;
    }
    ~BatchFlagScope() {
        if (widget_ && !had_) widget_->flags &= ~QVWidget::kWidgetEventBarrier;
    }
    BatchFlagScope(const BatchFlagScope&) = delete;
    BatchFlagScope& operator=(const BatchFlagScope&) = delete;

private:
    WidgetSafePtrT<QVWidget> widget_;
    bool had_;
};

PropertyTable* comboBoxPropertyTable();
// "menu-max-width" and "menu-fit-content" of both combo boxes' resource text.
void readDropdownAttributes(DropdownSelectItemViewer& viewer, QVWidget& widget, const ResourceNode& info);

} // namespace qv
