#pragma once
// The list widget types of kmo_ui_lists for resource text: "QVListRow",
// "QVListBoxLayout", "QVListBox", "QVListView", "QVListViewVirtual" and "QVTreeView", with
// their class tables, and the install function that adds them to the start-up registration.
namespace qv {

class WidgetFactoryRegistry;
class PropertyTable;

// Registers the list widget types once, in the framework's order.
void registerListWidgets(WidgetFactoryRegistry& registry);
// Adds registerListWidgets to the start-up batches (after the standard
// widgets' batch, which the programs install first).
void installListWidgetTypes();

PropertyTable* listBoxBasePropertyTable();
PropertyTable* listBoxPropertyTable();
PropertyTable* listRowPropertyTable();
PropertyTable* listViewPropertyTable();
PropertyTable* listViewVirtualPropertyTable();
PropertyTable* treeViewPropertyTable();

} // namespace qv
