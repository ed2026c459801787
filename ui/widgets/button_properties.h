#pragma once
// The class tables of the button family, built on first use.
#include "ui/properties/property_base.h"

namespace qv {

// Gives a property its display name and description; answers it.
template <class P> P& describeProperty(P& property, const char* displayName, const char* description) {
    property.setDisplayName(jx::ImmutableString(displayName));
    property.setDescription(jx::ImmutableString(description));
    return property;
}

PropertyTable* buttonPropertyTable();
PropertyTable* linkButtonPropertyTable();
// The toggle button's table; check marks report it (a bare toggle button
// reports the widget table).
PropertyTable* toggleButtonPropertyTable();
PropertyTable* labeledControlPropertyTable();

class QVWidget;
class QVNode;
class ResourceNode;
// Reads a child node's attributes into an inner part (nothing without a node).
void inflatePart(QVWidget& part, QVNode* node, const ResourceNode& info);

} // namespace qv
