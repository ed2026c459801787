#pragma once
// PropertyTreeItemSource: the reflected properties of one widget as an item
// tree. Rows are the widget's own properties, the child-layout properties
// its layout container reads from it, list elements, compound fields and
// single flags, shown flat or grouped by category or by class. Rows are
// read and written through the property system; a change of the inspected
// widget keeps every row that can be kept. Every change of the rows runs
// inside a batch the viewers hear.
#include <cstdint>
#include <vector>

#include "devtools/inspector/item_source_templates.h"
#include "devtools/inspector/property_editor_db.h"
#include "devtools/inspector/property_tree.h"
#include "ui/core/widget_listener.h"

namespace qv {

struct NumberLimitsT;
class PropertyEditorBase;

enum PropertyGroupingMode : int32_t {
    kGroupingFlat = 0,
    kGroupingCategory = 1,
    kGroupingClass = 2,
};

struct PropertyRowRef {
    PropertyTree* tree = nullptr;
    uint16_t handle = PropertyTree::kNone;
};

class PropertyTreeItemSource : public ItemSourceTreeT<PropertyTree> {
    QVOBJECT(PropertyTreeItemSource, ItemSourceTreeT<PropertyTree>)

public:
    static constexpr uint16_t kNone = PropertyTree::kNone;
    static constexpr int32_t kMaxPathDepth = 32;

    PropertyTreeItemSource();
    ~PropertyTreeItemSource() override;

    jx::Variant getItemValue(ItemIndex index, int32_t column) override;
    int32_t getColumnCount() override;
    void describeColumn(int32_t column, ColumnInfo& out) override;
    uint32_t getItemFlags(ItemIndex index) override;
    ItemIndex childAt(int32_t row, ItemIndex parent) override;
    ItemIndex nextSibling(ItemIndex index) override;
    ItemIndex previousSibling(ItemIndex index) override;
    ItemIndex parentOf(ItemIndex index) override;
    ItemIndex firstChild(ItemIndex parent) override;
    ItemIndex lastChild(ItemIndex parent) override;
    int32_t childCount(ItemIndex parent) override;
    bool hasChildren(ItemIndex parent) override;
    // Column 1: the row's editor (an offered one of the same property and
    // class is reused); else a text cell.
    QVWidget* createItemWidget(ItemIndex index, int32_t column, QVWidget* reuse, ItemSourceViewer* viewer,
                               int32_t& extra) override;
    // The row widget's classes ("property", "group", "levelN") and height.
    void updateItemWidget(uint32_t changeFlags, ItemIndex index, QVWidget* widget,
                          ItemSourceViewer* viewer) override;

    virtual bool isGroupShown(int32_t group);
    virtual int32_t groupAtPosition(int32_t position);
    virtual bool needsFullRebuild(const PropertyList* own, const PropertyList* childLayout,
                                  const PropertyContext& target);

    // ---- for the page ----
    void setWidget(QVWidget* widget);
    void setProperties(const PropertyList* own, const PropertyList* childLayout,
                       const PropertyContext& target, int32_t mode);
    void setGroupingMode(int32_t mode);
    int32_t groupingMode() const { return mode_; }
    void resetProperties(const PropertyList* own, const PropertyList* childLayout,
                         const PropertyContext& target, int32_t mode);

    // ---- rows for editors ----
    ItemIndex indexOfRow(PropertyRowRef row);
    PropertyRowRef rowOf(const ItemIndex& index);
    PropertyRowRef rootRow() { return {&tree_, tree_.root}; }
    // Moves a value between the row and storage (PropertyTransferOp codes).
    bool accessRowValue(PropertyRowRef row, int32_t op, void* storage);
    void getRowLimits(NumberLimitsT& out, PropertyRowRef row);
    // After an editor wrote the row: repaint and refresh the rows above.
    void notifyRowValueChanged(PropertyRowRef row, uint8_t flag);

    // ---- editors ----
    PropertyEditorDb& editorDb() { return editors_; }
    const EditorRegistration* findEditorType(PropertyRowRef row);
    // A new editor bound to the row, none without property or factory.
    PropertyEditorBase* createEditorForRow(PropertyRowRef row, const ItemIndex& index,
                                           const EditorRegistration* registration);

    // ---- inspection ----
    PropertyTree& rows() { return tree_; }
    const PropertyContext& target() const { return target_; }
    const PropertyGrouping& grouping() const { return grouping_; }
    PropertyRowRef parentGroup() { return {&tree_, parentGroup_}; }
    const std::vector<uint16_t>& ownHandles() const { return ownHandles_; }
    int32_t rowHeight() const { return rowHeight_; }
    // Rows added since construction (each new row record counts once).
    uint64_t rowsBuilt() const { return rowsBuilt_; }

    static const char* kindName(int32_t kind, bool array);
    // Whether a row under a child-layout property lacks the layout container
    // it reads and writes through (it then has no value).
    static bool lacksContainer(const PropertyContext& target);

private:
    class WidgetDeleteListener : public WidgetListener {
    public:
        explicit WidgetDeleteListener(PropertyTreeItemSource* source) : source_(source) {}
        void onWidgetDelete(QVWidget* widget) override;
        bool onWidgetDying(QVWidget* widget) override;

    private:
        PropertyTreeItemSource* source_;
    };

    // One build: rows that found no handle are counted and logged once.
    class BuildScope {
    public:
        explicit BuildScope(PropertyTreeItemSource& s);
        ~BuildScope();

    private:
        PropertyTreeItemSource& s_;
        bool outer_;
    };

    PropertyRow& row(uint16_t h) { return tree_.data(h); }
    uint16_t newRow();
    // Up to count new rows; the rest are counted as not listed.
    int32_t reserveRows(std::vector<uint16_t>& out, int32_t count);
    void onWatchedWidgetGone(QVWidget* widget);

    // building
    void clearRows();
    void buildRows();
    void attachWidgetListeners();
    uint16_t addPropertyRow(PropertyContext& run, const PropertyBase* property, uint16_t parent,
                            const PropertyContext& base);
    void fillPropertyRow(uint16_t h, PropertyContext& run, const PropertyBase* property,
                         const PropertyContext& base);
    void addChildRows(uint16_t h, bool notify);
    void addSubPropertyRows(uint16_t h);
    void addArrayElementRows(const PropertyBase* property, uint16_t arrayRow, const PropertyContext& target,
                             bool notify);
    void addFlagItemRows(const PropertyBase* property, uint16_t flagRow, const PropertyContext& target,
                         bool notify);
    void addChildLayoutRows(uint16_t parent);
    void addParentGroup();
    uint16_t addGroupRow(int32_t group, uint16_t before);
    void fillGroupMembers(uint16_t groupRow, int32_t group, int32_t fromPosition);
    int32_t limitsIndexFor(const PropertyBase* property) const;
    const PropertyList* listFor(const PropertyBase* property) const;

    // retargeting
    void refreshRow(PropertyRowRef r);
    void retargetRecord(uint16_t h);
    void retargetGrouped(const PropertyList* own, const PropertyList* childLayout,
                         const PropertyContext& target, int32_t keep);
    void retargetFlat(const PropertyList* own, const PropertyList* childLayout, const PropertyContext& target,
                      int32_t keep);
    void updateParentGroup(const PropertyList* childLayout, const PropertyContext& target);
    void updateChildLayoutRows(const PropertyList* childLayout, const PropertyContext& target);
    void appendNewGroupRows(uint16_t groupRow, int32_t group, int32_t keep);
    void removeGroupRowsFrom(uint16_t groupRow, int32_t keep);
    void removeTopRowsFrom(uint16_t root, int32_t keep);
    void removeRowsFrom(uint16_t parent, int32_t keep);
    const ItemRangeList& changedRange(int32_t first, int32_t last);

    QVWidget* reuseEditor(QVWidget* offered, const EditorRegistration* r, uint16_t h, const ItemIndex& index);
    jx::Variant valueOf(uint16_t h);
    uint32_t propertyFlags(const PropertyRow& r) const;

    PropertyTree tree_;
    std::vector<int32_t> visibleColumns_{0, 1};
    int32_t rowHeight_ = 29;
    PropertyContext target_;
    const PropertyList* ownList_ = nullptr;
    const PropertyList* childLayoutList_ = nullptr;
    int32_t mode_ = kGroupingFlat;
    PropertyGrouping grouping_;
    std::vector<uint16_t> ownHandles_;
    std::vector<uint16_t> childLayoutHandles_;
    uint16_t parentGroup_ = kNone;
    WidgetDeleteListener widgetListener_{this};
    WidgetDeleteListener layoutParentListener_{this};
    int32_t buildDepth_ = 0;
    int32_t notListed_ = 0;
    uint64_t rowsBuilt_ = 0;
    ItemRangeList changed_; // reused: a refresh allocates nothing
    PropertyEditorDb editors_;
};

} // namespace qv
