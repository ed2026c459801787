#pragma once
// The editable combo box: an edit field with an arrow button and a
// drop-down list that typing filters; choosing an item puts its text into
// the field. Its Changed events say whether a change came from the list
// ("list"), from typed text ("text") or from elsewhere ("unknown"); a
// final change carries no reason.
#include "ui/menus/combo_box.h"
#include "ui/text/edit_field.h"

namespace qv {

// The arrow button: its hit area is the whole strip at the field's right edge.
class QVEditableComboBoxButton : public QVButton {
    QVOBJECT(QVEditableComboBoxButton, QVButton)

public:
    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    int32_t hitTest(WidgetPoint point, bool touch) override;
};

class QVEditableComboBox : public QVEditField, public DropdownSelectItemViewer {
    QVOBJECT(QVEditableComboBox, QVEditField)

public:
    QVEditableComboBox();
    ~QVEditableComboBox() override;

    PropertyTable* getProperties() override;
    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    bool onEvent(WidgetEvent& event) override;
    void onFocusChanged(bool focused, int32_t reason) override;
    void onInflate(const ResourceNode* node) override;
    void setValue(int32_t value) override { DropdownSelectItemViewer::setValue(value, false); }
    int32_t getValue() const override { return getSelectedRow(); }
    // A value connection shares its text.
    uint32_t getValueType(QVID) const override { return 1; }
    QVWidget* getViewerWidget() override { return this; }

    void onSelectionChanged(bool notify) override;
    void onDropdownEnded(QVMenuWindowDropDown* window) override;
    bool openEditableDropdown();
    void setAutoDropdown(bool on) { autoDropdown = on; }
    void setFilterOnOpen(bool on) { filterOnOpen = on; }
    // Creates the filter over the source; an open drop-down shows it.
    void setFiltering(bool on);
    ProxySourceFilterSort* getFilter() const { return filter.get(); }

    QVEditableComboBoxButton button;
    QVIcon arrow;
    bool autoDropdown = true;
    bool filterOnOpen = false;
    bool autosetText = false;
    bool sendEndChange = true;
    bool limitToList = false;
    bool pendingEndChange = false;
    bool fromList = false;

private:
    void setFieldText(const jx::ImmutableString& text);
    void sendChanged(const char* reason, bool moreFollows);
    bool onChangedEvent(WidgetEvent& event);
    bool onKeyDownRules(WidgetEvent& event);
    bool commitDropdown(bool click, bool enter);
    bool cancelDropdown();

    bool sending_ = false;
    bool settingText_ = false;
};

PropertyTable* editableComboBoxPropertyTable();

} // namespace qv
