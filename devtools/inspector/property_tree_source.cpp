/*
 * Turns reflected property lists into a tree of 16-bit row handles and answers item queries from
 * it. A build goes from resetProperties or setGroupingMode through buildRows to addPropertyRow,
 * which recurses through addChildRows for list elements, compound fields and flags. Each row
 * record carries the context needed to read its value, so the query methods map an index to a
 * handle and work from that record alone. The rows, the two property lists, the grouping and
 * target_ belong together: they are replaced inside one reset batch, and listeners on the
 * inspected widget and its layout container empty them when either goes away.
 */
#include "devtools/inspector/property_tree_source.h"

#include <cstdio>

#include "base/logger.h"
#include "base/process_services.h"
#include "devtools/inspector/property_tree_columns.h"
#include "ui/core/widget.h"
#include "ui/properties/enum_info.h"
#include "ui/properties/number_limits.h"
#include "ui/properties/property_detail.h"
#include "ui/properties/property_view.h"

namespace qv {

namespace {

// Group rows open when first shown; the second bit travels with it.
constexpr uint32_t kItemOpenWhenShown = 0x200;
constexpr uint32_t kItemGroupRow = 0x400;

// Null when the property is not an enum type or carries no enum info; callers then show no
// entries.
const VirtualEnumInfoI* enumInfoOf(const PropertyBase* p) {
    const auto* e = jx::typedObjectCast<EnumPropertyBase>(p);
    return e ? e->enumInfo() : nullptr;
}

} // namespace

// ---- construction ----

PropertyTreeItemSource::PropertyTreeItemSource() {
    editors_.registerDefaults();
    beginReset();
    setTree(&tree_, tree_.root);
    endReset();
}

PropertyTreeItemSource::~PropertyTreeItemSource() {
    // The listeners hold a plain pointer to this source, so they are unlinked before anything else
    // is torn down.
    widgetListener_.unlink();
    layoutParentListener_.unlink();
    detachViewers();
}

// Only the topmost property knows whether it is a child-layout one, so a nested field climbs to
// its root first. A null property lacks nothing.
bool PropertyTreeItemSource::lacksContainer(const PropertyContext& target) {
    const PropertyBase* p = target.property;
    while (p && p->parent()) p = p->parent();
    return p && p->isChildLayout() && !target.layoutContainer;
}

// The kind indexes the table directly, so the entries must follow the order of the kind codes and
// reach up to kPropertyMulti. Kinds outside that range give an empty text.
const char* PropertyTreeItemSource::kindName(int32_t kind, bool array) {
    static const char* const kArrayNames[] = {"[] Void ",  "[] Id ",   "[] String ", "[] Bool ",
                                              "[] Float ", "[] Int ",  "[] Color ",  "[] Enum ",
                                              "[] Flags ", "[] Multi "};
    if (kind < 0 || kind > kPropertyMulti) return "";
    return array ? kArrayNames[kind] : propertyKindName(kind);
}

PropertyTreeItemSource::BuildScope::BuildScope(PropertyTreeItemSource& s)
    : s_(s), outer_(s.buildDepth_ == 0) {
    // Only the outermost scope resets and reports the count; a nested one adds to the same total.
    if (outer_) s_.notListed_ = 0;
    ++s_.buildDepth_;
}

PropertyTreeItemSource::BuildScope::~BuildScope() {
    --s_.buildDepth_;
    if (outer_ && s_.notListed_ > 0)
        threadLogger().log(jx::kLogWarning, "property tree full: 65535 rows; %d properties not listed",
                           s_.notListed_);
}

// Once one row has been refused, later requests in the same build are refused too, without asking
// the tree. The listing therefore stops at one point and does not resume further down.
uint16_t PropertyTreeItemSource::newRow() {
    const uint16_t h = notListed_ > 0 ? kNone : tree_.allocateRow();
    if (h == kNone) {
        ++notListed_;
        return kNone;
    }
    ++rowsBuilt_;
    return h;
}

int32_t PropertyTreeItemSource::reserveRows(std::vector<uint16_t>& out, int32_t count) {
    out.clear();
    for (int32_t i = 0; i < count; ++i) {
        const uint16_t h = newRow();
        if (h == kNone) {
            // newRow has already counted the refused row, so only those after it are added. With
            // count 10 and a refusal at i = 7, that is 1 + 2 = 3 rows not listed.
            notListed_ += count - i - 1;
            break;
        }
        out.push_back(h);
    }
    return static_cast<int32_t>(out.size());
}

// ---- rows and indexes ----

ItemIndex PropertyTreeItemSource::indexOfRow(PropertyRowRef r) {
    // A row of another tree or a handle no longer in use gives an invalid index. The root has no
    // position in a parent and gets its own index.
    if (r.tree != &tree_ || !tree_.isRow(r.handle)) return {};
    if (r.handle == tree_.root) return rootIndex();
    return {r.handle, this, tree_.indexInParent(r.handle), 0};
}

PropertyRowRef PropertyTreeItemSource::rowOf(const ItemIndex& index) {
    const uint16_t h = handleOf(index);
    // The tree pointer is filled in even for an invalid index, so callers test the handle and not
    // the tree.
    if (!tree_.isRow(h)) return {&tree_, kNone};
    return {&tree_, h};
}

ItemIndex PropertyTreeItemSource::childAt(int32_t n, ItemIndex parent) {
    const uint16_t p = rowOf(parent).handle;
    if (p == kNone) return {};
    const uint16_t c = tree_.childAt(p, n);
    return c == kNone ? ItemIndex{} : ItemIndex{c, this, n, 0};
}

ItemIndex PropertyTreeItemSource::nextSibling(ItemIndex index) {
    const uint16_t h = rowOf(index).handle;
    if (h == kNone || h == tree_.root) return {};
    const uint16_t n = tree_.links(h).nextSibling;
    // The row number is counted on from the index passed in, which spares a search among the
    // siblings but relies on that index being current.
    return n == kNone ? ItemIndex{} : ItemIndex{n, this, index.row + 1, 0};
}

ItemIndex PropertyTreeItemSource::previousSibling(ItemIndex index) {
    const uint16_t h = rowOf(index).handle;
    if (h == kNone || h == tree_.root) return {};
    const uint16_t p = tree_.links(h).prevSibling;
    return p == kNone ? ItemIndex{} : ItemIndex{p, this, index.row - 1, 0};
}

ItemIndex PropertyTreeItemSource::parentOf(ItemIndex index) {
    const uint16_t h = rowOf(index).handle;
    if (h == kNone || h == tree_.root) return {};
    return indexOfRow({&tree_, tree_.links(h).parent});
}

ItemIndex PropertyTreeItemSource::firstChild(ItemIndex parent) {
    const uint16_t p = rowOf(parent).handle;
    if (p == kNone) return {};
    const uint16_t c = tree_.links(p).firstChild;
    return c == kNone ? ItemIndex{} : ItemIndex{c, this, 0, 0};
}

ItemIndex PropertyTreeItemSource::lastChild(ItemIndex parent) {
    const uint16_t p = rowOf(parent).handle;
    if (p == kNone) return {};
    const uint16_t c = tree_.links(p).lastChild;
    // childCount is at least 1 here because a last child exists, so the row number cannot turn
    // negative.
    return c == kNone ? ItemIndex{} : ItemIndex{c, this, tree_.links(p).childCount - 1, 0};
}

int32_t PropertyTreeItemSource::childCount(ItemIndex parent) {
    const uint16_t p = rowOf(parent).handle;
    return p == kNone ? 0 : tree_.links(p).childCount;
}

bool PropertyTreeItemSource::hasChildren(ItemIndex parent) {
    const uint16_t p = rowOf(parent).handle;
    return p != kNone && tree_.hasChildren(p);
}

// ---- texts and flags ----

int32_t PropertyTreeItemSource::getColumnCount() {
    return static_cast<int32_t>(visibleColumns_.size());
}

void PropertyTreeItemSource::describeColumn(int32_t column, ColumnInfo& out) {
    out.name = jx::ImmutableString();
    out.flags = 0;
    if (column < 0 || column >= static_cast<int32_t>(visibleColumns_.size())) return;
    // visibleColumns_ holds positions in kPropertyTreeColumns, so a shown column is translated
    // before the lookup. Columns out of range have already returned with the cleared name and
    // flags.
    const PropertyTreeColumn& c = kPropertyTreeColumns[visibleColumns_[column]];
    out.name = jx::ImmutableString(c.title);
    out.flags = c.flag;
}

// Gives an empty variant when there is no property, no widget, or no container for a child-layout
// property, so the property is never asked to read through a missing object.
jx::Variant PropertyTreeItemSource::valueOf(uint16_t h) {
    const PropertyRow& r = row(h);
    jx::Variant out;
    const PropertyBase* p = r.target.property;
    if (!p || !r.target.widget || lacksContainer(r.target)) return out;
    // A detached sub-property is not read from the widget directly; its value comes through the
    // row, by way of accessRowValue.
    if (r.target.isDetachedSubProperty())
        accessRowValue({&tree_, h}, kTransferToVariant, &out);
    else
        p->getValueVariant(r.target, out, false);
    return out;
}

jx::Variant PropertyTreeItemSource::getItemValue(ItemIndex index, int32_t column) {
    const uint16_t h = rowOf(index).handle;
    // Any of the four columns can be read; the visible ones are shown.
    if (h == kNone || h == tree_.root || column < 0 || column > 3) return {};
    const int32_t col = column;
    const PropertyRow& r = row(h);
    // Tested before the ordinary groups because kParentGroup is a marker and not a position in
    // grouping_.groups.
    if (r.group == PropertyRow::kParentGroup)
        return col == 0 ? jx::Variant::fromString(jx::ImmutableString("Parent")) : jx::Variant();
    if (r.isGroup()) {
        if (col != 0 || r.group >= grouping_.groups.size()) return {};
        jx::ImmutableString name = grouping_.groups[r.group].name;
        return jx::Variant::fromString(std::move(name));
    }
    const PropertyBase* p = r.target.property;
    if (!p) return {};
    // A flag item shares its property with the flags row above it, so it must be handled before
    // the general columns, which would show the whole property. A set flag reads "true", an unset
    // one stays empty.
    if (r.flagItemMark) {
        const VirtualEnumInfoI* info = enumInfoOf(p);
        if (!info || r.flagIndex >= info->count()) return {};
        if (col == 0) return jx::Variant::fromString(info->nameAt(r.flagIndex));
        if (col == 1 && r.target.widget && !lacksContainer(r.target) &&
            p->hasFlagBits(r.target, info->valueAt(r.flagIndex)))
            return jx::Variant::fromString(jx::ImmutableString("true"));
        return {};
    }
    // The row of the list itself, as opposed to one of its elements: it has no value of its own
    // and takes a "[]" kind name.
    const bool arrayRow = p->isList() && !r.elementMark;
    switch (col) {
    case 0:
        if (r.elementMark) {
            const auto item = p->itemName().sv();
            char text[160];
            // The precision bounds the copy, since a string view need not end in a null. An item
            // name "Tab" at index 2 gives "Tab [2]"; without a name the text is "item [2]".
            std::snprintf(text, sizeof text, "%.*s [%d]", item.empty() ? 4 : int(item.size()),
                          item.empty() ? "item" : item.data(), r.target.index);
            return jx::Variant::fromString(jx::ImmutableString(text));
        } else {
            jx::ImmutableString name = p->displayName();
            return jx::Variant::fromString(std::move(name));
        }
    case 1:
        return arrayRow ? jx::Variant() : valueOf(h);
    case 2:
        return jx::Variant::fromString(jx::ImmutableString(kindName(p->kind(), arrayRow)));
    case 3: {
        jx::ImmutableString owner = p->ownerClassName();
        return jx::Variant::fromString(std::move(owner));
    }
    default:
        return {};
    }
}

// The property must not be null; getItemFlags checks that first. Rows that do not apply are hidden
// and not left out, so the handle vectors keep matching the property lists.
uint32_t PropertyTreeItemSource::propertyFlags(const PropertyRow& r) const {
    const PropertyBase* p = r.target.property;
    if ((p->hints() & kHintNotApplicable) || !p->isApplicable(r.target)) return kItemHidden;
    return 0;
}

uint32_t PropertyTreeItemSource::getItemFlags(ItemIndex index) {
    const uint16_t h = rowOf(index).handle;
    if (h == kNone || h == tree_.root) return 0;
    const PropertyRow& r = row(h);
    const uint32_t group = kItemOpenWhenShown | kItemGroupRow;
    if (r.group == PropertyRow::kParentGroup)
        return childLayoutList_ && !childLayoutList_->empty() ? group : group | kItemDisabled;
    if (r.isGroup()) {
        const bool members = r.group < grouping_.groups.size() && grouping_.groups[r.group].count > 0;
        // A group without members stays visible but disabled.
        return members ? group : group | kItemDisabled;
    }
    if (!r.target.property) return 0;
    uint32_t flags = propertyFlags(r);
    if (r.flagItemMark) {
        const VirtualEnumInfoI* info = enumInfoOf(r.target.property);
        if (!info || r.flagIndex >= info->count() || !info->isListed(r.flagIndex)) flags |= kItemHidden;
    }
    return flags;
}

// Hook for subclasses: buildRows skips a group refused here, and its properties keep kNone in
// ownHandles_.
bool PropertyTreeItemSource::isGroupShown(int32_t) {
    return true;
}

// Hook for the display order, mapping a position to a group number. It should return each group
// once, since a repeated group would overwrite its members' entries in ownHandles_.
int32_t PropertyTreeItemSource::groupAtPosition(int32_t position) {
    return position;
}

bool PropertyTreeItemSource::needsFullRebuild(const PropertyList*, const PropertyList*,
                                              const PropertyContext&) {
    return false;
}

// ---- the inspected widget ----

void PropertyTreeItemSource::WidgetDeleteListener::onWidgetDelete(QVWidget* widget) {
    source_->onWatchedWidgetGone(widget);
}

// Both notifications lead to the same cleanup. Whichever comes first empties target_, so the other
// no longer matches and does nothing.
bool PropertyTreeItemSource::WidgetDeleteListener::onWidgetDying(QVWidget* widget) {
    source_->onWatchedWidgetGone(widget);
    return false;
}

void PropertyTreeItemSource::onWatchedWidgetGone(QVWidget* widget) {
    // Either object ends the inspection, because the rows' contexts hold plain pointers to both.
    if (!widget || (widget != target_.widget && widget != target_.layoutContainer)) return;
    beginReset();
    clearRows();
    endReset();
}

// Relinks both listeners to the current target_, so it has to run after target_ is set. The cast
// is valid only for a widget context, hence the check of kind.
void PropertyTreeItemSource::attachWidgetListeners() {
    widgetListener_.unlink();
    layoutParentListener_.unlink();
    if (target_.kind == PropertyContext::kWidgetContext && target_.widget)
        static_cast<QVWidget*>(target_.widget)->addListener(&widgetListener_);
    if (target_.layoutContainer) target_.layoutContainer->addListener(&layoutParentListener_);
}

void PropertyTreeItemSource::setWidget(QVWidget* widget) {
    const WidgetPropertyScope scope = getWidgetPropertyScope(widget);
    setProperties(scope.ownProperties, scope.childLayoutProperties, scope.target, mode_);
}

// Rebuilds from the same lists and target, so it resets the tree itself: clearRows would drop
// those too. With no lists yet, the mode is just kept for the next build. The old handle vectors
// need no clearing here, as buildRows refills them.
void PropertyTreeItemSource::setGroupingMode(int32_t mode) {
    if (mode == mode_) return;
    if (!ownList_ && !childLayoutList_) {
        mode_ = mode;
        return;
    }
    BuildScope build(*this);
    beginReset();
    parentGroup_ = kNone;
    tree_.reset();
    setTree(&tree_, tree_.root);
    grouping_.clear();
    mode_ = mode;
    buildRows();
    attachWidgetListeners();
    endReset();
}

// target must not refer to this source's own target_, which clearRows empties before the copy is
// made. The build scope opens before the batch and so closes after it, which puts any warning
// after endReset.
void PropertyTreeItemSource::resetProperties(const PropertyList* own, const PropertyList* childLayout,
                                             const PropertyContext& target, int32_t mode) {
    BuildScope build(*this);
    beginReset();
    clearRows();
    ownList_ = own;
    childLayoutList_ = childLayout;
    target_ = target;
    mode_ = mode;
    buildRows();
    attachWidgetListeners();
    endReset();
}

// Must run inside a reset batch, as it does in both callers. Whatever refers to the old rows,
// lists or widgets goes together, so no handle outlives the tree that issued it.
void PropertyTreeItemSource::clearRows() {
    widgetListener_.unlink();
    layoutParentListener_.unlink();
    parentGroup_ = kNone;
    tree_.reset();
    setTree(&tree_, tree_.root);
    grouping_.clear();
    ownHandles_.clear();
    childLayoutHandles_.clear();
    target_ = PropertyContext();
    ownList_ = nullptr;
    childLayoutList_ = nullptr;
}

// ---- building ----

const PropertyList* PropertyTreeItemSource::listFor(const PropertyBase* property) const {
    return property->isChildLayout() ? childLayoutList_ : ownList_;
}

// Gives the position of the number limits stored with the list entry, or -1 for none.
// Sub-properties are not list entries themselves and get -1.
int32_t PropertyTreeItemSource::limitsIndexFor(const PropertyBase* property) const {
    if (!property || property->parent()) return -1;
    const PropertyList* list = listFor(property);
    const int32_t i = list ? list->indexOf(property) : -1;
    return i < 0 ? -1 : (*list)[static_cast<uint32_t>(i)].limitsIndex;
}

void PropertyTreeItemSource::buildRows() {
    const int32_t n = ownList_ ? static_cast<int32_t>(ownList_->size()) : 0;
    if (mode_ == kGroupingCategory) grouping_.groupByCategory(ownList_);
    if (mode_ == kGroupingClass) grouping_.groupByClass(ownList_, target_);
    // ownHandles_ runs parallel to ownList_ in all modes: entry i is the row of property i, or
    // kNone if it has no row.
    ownHandles_.assign(n, kNone);
    childLayoutHandles_.clear();
    if (mode_ == kGroupingFlat) {
        addChildLayoutRows(tree_.root);
        PropertyContext run;
        for (int32_t i = 0; i < n; ++i)
            ownHandles_[i] = addPropertyRow(run, ownList_->at(i), tree_.root, target_);
        return;
    }
    if (childLayoutList_ && !childLayoutList_->empty()) addParentGroup();
    for (int32_t i = 0; i < static_cast<int32_t>(grouping_.groups.size()); ++i) {
        const int32_t g = groupAtPosition(i);
        if (isGroupShown(g)) addGroupRow(g, kNone);
    }
}

// Without a list the handle vector ends up empty. The rows hang under the root in flat mode and
// under the parent group otherwise.
void PropertyTreeItemSource::addChildLayoutRows(uint16_t parent) {
    const int32_t n = childLayoutList_ ? static_cast<int32_t>(childLayoutList_->size()) : 0;
    childLayoutHandles_.assign(n, kNone);
    PropertyContext run;
    for (int32_t k = 0; k < n; ++k)
        childLayoutHandles_[k] = addPropertyRow(run, childLayoutList_->at(k), parent, target_);
}

void PropertyTreeItemSource::addParentGroup() {
    const uint16_t h = newRow();
    if (h == kNone) return;
    PropertyRow& r = row(h);
    r.target = target_;
    r.group = PropertyRow::kParentGroup;
    // Placed ahead of whatever is first under the root, so the parent group leads the tree.
    tree_.insertBefore(tree_.root, h, tree_.links(tree_.root).firstChild);
    parentGroup_ = h;
    addChildLayoutRows(h);
}

uint16_t PropertyTreeItemSource::addGroupRow(int32_t group, uint16_t before) {
    const uint16_t h = newRow();
    if (h == kNone) return kNone;
    PropertyRow& r = row(h);
    r.target = target_;
    r.group = static_cast<uint16_t>(group);
    tree_.insertBefore(tree_.root, h, before);
    fillGroupMembers(h, group, grouping_.groups[group].first);
    return h;
}

// fromPosition is a position in grouping_.order, not an offset within the group. A group with
// first 4 and count 3 covers positions 4 to 6; if order[5] is 9, that step fills ownHandles_[9].
void PropertyTreeItemSource::fillGroupMembers(uint16_t groupRow, int32_t group, int32_t fromPosition) {
    const PropertyGroup& g = grouping_.groups[group];
    PropertyContext run;
    for (int32_t p = fromPosition; p < g.first + g.count; ++p) {
        const int32_t i = grouping_.order[p];
        ownHandles_[i] = addPropertyRow(run, ownList_->at(i), groupRow, target_);
    }
}

void PropertyTreeItemSource::fillPropertyRow(uint16_t h, PropertyContext& run, const PropertyBase* property,
                                             const PropertyContext& base) {
    // run is shared by siblings: the first one derives it from base, the later ones only rebind
    // the property. A caller must start with a fresh run for each base, or rows would keep the
    // context of the previous one.
    if (run.widget) {
        run.bind(property, 0);
    } else if (base.parent || (base.property && base.property->parent())) {
        // Fields nested inside another sub-property take this way, so that the context is derived
        // as a sub-property's; top-level properties and the first level of fields use
        // withProperty.
        run = base.forSubProperty(property, 0);
    } else {
        run = base.withProperty(property, 0);
    }
    PropertyRow& r = row(h);
    // Clears the element, flag and group marks, so the record reads as a plain property row.
    r = PropertyRow{};
    r.target = run;
    r.limitsIndex = limitsIndexFor(property);
}

// A null property gives kNone without counting as not listed. The row is linked to its parent
// before its own children are added, so the tree grows from the top down.
uint16_t PropertyTreeItemSource::addPropertyRow(PropertyContext& run, const PropertyBase* property,
                                                uint16_t parent, const PropertyContext& base) {
    if (!property) return kNone;
    const uint16_t h = newRow();
    if (h == kNone) return kNone;
    fillPropertyRow(h, run, property, base);
    tree_.appendChild(parent, h);
    addChildRows(h, false);
    return h;
}

void PropertyTreeItemSource::addChildRows(uint16_t h, bool notify) {
    // Copied, so it stays valid wherever the records lie while rows are added below.
    const PropertyContext target = row(h).target;
    const PropertyBase* p = target.property;
    // The list test comes first because a list also has an element kind. A list of 3 compounds
    // with 2 fields each gets 3 element rows here, and those get 6 field rows.
    if (p->isList())
        addArrayElementRows(p, h, target, notify);
    else if (p->kind() == kPropertyMulti)
        addSubPropertyRows(h);
    else if (p->kind() == kPropertyFlags)
        addFlagItemRows(p, h, target, notify);
}

void PropertyTreeItemSource::addSubPropertyRows(uint16_t h) {
    const PropertyContext base = row(h).target;
    const PropertyList* subs = base.property->getSubProperties();
    if (!subs) return;
    PropertyContext run;
    for (uint32_t i = 0; i < subs->size(); ++i) addPropertyRow(run, subs->at(i), h, base);
}

void PropertyTreeItemSource::addArrayElementRows(const PropertyBase* property, uint16_t arrayRow,
                                                 const PropertyContext& target, bool notify) {
    int32_t count = 0;
    // The property can count its elements when the context leads to the value; a sub-property
    // without a parent context or value has to go through its row instead.
    if (target.subValue || !property->parent() || target.parent)
        count = property->getElementCount(target);
    else if (!accessRowValue({&tree_, arrayRow}, kTransferCount, &count))
        return;
    if (count <= 0) return;
    std::vector<uint16_t> handles;
    // All elements are reserved before any of their fields, so a full tree loses fields first. It
    // also makes the announced range match the rows really added: with 5 elements and room for 3,
    // viewers hear of 3.
    const int32_t got = reserveRows(handles, count);
    if (got == 0) return;
    if (notify) beginInsert(indexOfRow({&tree_, arrayRow}), ItemRangeList{{0, got}});
    // Elements take over the limits of their list, as they have no list entry to look up.
    const int32_t limits = row(arrayRow).limitsIndex;
    for (int32_t i = 0; i < got; ++i) {
        PropertyContext t = target;
        t.setIndex(i);
        PropertyRow& r = row(handles[i]);
        r.target = t;
        r.elementMark = 1;
        r.limitsIndex = limits;
        tree_.appendChild(arrayRow, handles[i]);
        // r is not used beyond this call, which allocates further rows.
        if (property->kind() == kPropertyMulti) addSubPropertyRows(handles[i]);
    }
    if (notify) endInsert();
}

void PropertyTreeItemSource::addFlagItemRows(const PropertyBase* property, uint16_t flagRow,
                                             const PropertyContext& target, bool notify) {
    const VirtualEnumInfoI* info = enumInfoOf(property);
    const int32_t count = info ? info->count() : 0;
    if (count < 1) return;
    std::vector<uint16_t> handles;
    const int32_t got = reserveRows(handles, count);
    if (got == 0) return;
    if (notify) beginInsert(indexOfRow({&tree_, flagRow}), ItemRangeList{{0, got}});
    for (int32_t i = 0; i < got; ++i) {
        PropertyRow& r = row(handles[i]);
        // Items keep the context of the whole flags property and differ only in flagIndex.
        // Unlisted entries get a row too and are hidden by getItemFlags, so flagIndex equals the
        // position under the flags row.
        r.target = target;
        r.flagItemMark = 1;
        r.flagIndex = static_cast<uint16_t>(i);
        tree_.appendChild(flagRow, handles[i]);
    }
    if (notify) endInsert();
}

} // namespace qv
