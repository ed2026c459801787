#pragma once
// The base of the inspector's in-place property editors. An editor is bound
// to one row of a property tree item source, shows the row's value in its
// editing widget and writes the user's changes back through the property
// system. Whenever it configures or refreshes its widgets, and whenever it
// writes, it holds the widget batch-update flag on itself, so the Changed
// events its own widgets raise meanwhile never reach it. An editor that has
// written and holds focus or capture is busy: it is not refreshed under the
// user's hands.
#include <cstdint>
#include <optional>

#include "base/color.h"
#include "base/immutable_string.h"
#include "base/text_id.h"
#include "devtools/inspector/property_tree_source.h"
#include "ui/core/box_layout.h"

namespace qv {

class VirtualEnumInfoI;

class PropertyEditorBase : public QVBoxLayout {
    QVOBJECT(PropertyEditorBase, QVWidget)

public:
    PropertyEditorBase();
    ~PropertyEditorBase() override;

    // Reloads what the bound property describes (an enumeration, number
    // limits); nothing in the base.
    virtual void configure();
    // Shows the bound property's current value.
    virtual void refresh() = 0;

    // Takes the row's target and number and the limits index of the row the
    // editor's row handle names; configures and refreshes with animations
    // made instant when any of them changed.
    void bind(const PropertyRow& row, int32_t rowNumber);
    // Applying a value, or edited and holding focus or pointer capture.
    bool isBusy() const;

    PropertyRowRef rowRef() const;
    // The record of the editor's row, none without one.
    const PropertyRow* rowRecord() const;
    // The enumeration of the bound property, none for other kinds.
    const VirtualEnumInfoI* enumeration() const;
    uint32_t propertyHints() const;
    static bool sameTarget(const PropertyContext& a, const PropertyContext& b);

    PropertyContext target;
    PropertyTreeItemSource* itemSource = nullptr;
    int32_t rowNumber = -1;
    uint16_t rowHandle = PropertyTree::kNone;
    int32_t limitsIndex = -1;
    bool edited = false;

protected:
    // Puts the editing widget in as the editor's only child.
    void adoptChild(QVWidget* child);
    // Takes a member widget out again before it is destroyed.
    void releaseChild(QVWidget* child);
    // Read (get with the flag) and write of one value of the row's type.
    bool readInto(void* destination, bool effective) const;
    void writeFrom(const void* value, uint8_t reason);
};

template <class T> class PropertyEditorMappedBaseT : public PropertyEditorBase {
    QVOBJECT_NAMED("PropertyEditorMappedBaseT<MappedT>", PropertyEditorBase)

public:
    // The widget's own integer value stays reachable beside the typed one.
    using PropertyEditorBase::getValue;
    using PropertyEditorBase::setValue;

    // The plain read (false) or the effective read (true).
    std::optional<T> getValue(bool effective) const {
        T v{};
        if (!readInto(&v, effective)) return std::nullopt;
        return v;
    }
    void setValue(const T& value, uint8_t reason) { writeFrom(&value, reason); }
};

class PropertyEditorEnumBase : public PropertyEditorMappedBaseT<int64_t> {
    QVOBJECT(PropertyEditorEnumBase, PropertyEditorMappedBaseT<int64_t>)
};

class PropertyEditorFlagItemBase : public PropertyEditorMappedBaseT<int64_t> {
    QVOBJECT(PropertyEditorFlagItemBase, PropertyEditorMappedBaseT<int64_t>)
};

// The standard size of an editing widget: widths 20, 150, 150, heights unset.
LayoutParams standardEditorSize();

} // namespace qv
