/*
 * Turns nodes of parsed resource text into list items, menu items and scroll options. An item is
 * created, given its text and id, and attached to a source or a parent item; the remaining
 * attributes are read once it has a place. Nested items go through the same function with the new
 * item as parent and no source, so a whole tree hangs below the one item handed to the source.
 * Scroll options are updated in place instead, with each current value as the default of its own
 * read.
 */
#include "ui/creation/item_readers.h"

#include "base/process_services.h"
#include "ui/properties/enum_tables.h"
#include "ui/properties/item_data.h"

namespace qv {

namespace {

// A text value names the id, so "id open" gives QVID("open"), while any other value is read as a
// number, so "id 42" gives QVID(42u). Without an "id" child the result is the default QVID.
QVID idOf(QVNode* node) {
    QVNode* n = node->getNodeByPath("id");
    if (!n) return QVID();
    const jx::Variant& v = n->value();
    return v.type() == jx::kVariantString ? QVID(v.stringRef().sv()) : QVID(uint32_t(v.getInt()));
}

// Writes the bit in both directions and leaves the others alone, so a separator flag already on
// the item survives the attribute reads.
template <class ItemT> void setFlag(ItemT& item, uint32_t bit, bool on) {
    item.flags = on ? (item.flags | bit) : (item.flags & ~bit);
}

// The item's present kind is the default, so an absent key or an unknown word leaves the kind as
// it was.
template <class ItemT> void readCheckKind(ItemT& item, QVNode* node, jx::Logger& logger) {
    const auto kind = readEnumAttribute<uint32_t>(node, "check-kind", uint32_t(item.getCheckKind()),
                                                  EnumNames<ItemCheckKind>::table(), logger);
    item.setCheckKind(ItemCheckKind(kind));
}

// Appends to the source's top level or to the parent's children; false
// (the item destroyed) when it could not be attached.
template <class ItemT, class SourceT> bool attach(ItemT* item, SourceT* source, ItemT* parent) {
    // The source takes precedence; the parent is used when there is no source, so one of the two
    // must be given.
    if (source) {
        if (!source->appendItem(source->rootIndex(), item, false).isValid()) return false; // deleted there
        return true;
    }
    return adoptChildItem(parent, item);
}

} // namespace

void readStringItems(const InflateInfo& info, QVNode* node, StringItemSource* source) {
    QVNode* items = node ? node->getNodeByPath("items") : nullptr;
    if (!items) return;
    // The name must match exactly: a child called "Item" is skipped. An item that could not be
    // attached is dropped and the loop goes on.
    for (QVNode* c = items->firstChild(); c; c = c->nextSibling())
        if (c->nameView().sv() == "item") readStringItem(info, c, source, nullptr);
}

StringItem* readStringItem(const InflateInfo& info, QVNode* node, StringItemSource* source,
                           StringItem* parent) {
    jx::Logger& logger = info.logger ? *info.logger : threadLogger();
    auto* item = new StringItem;
    // Text and id are in place before the item joins its source or parent.
    item->setText(node->readString("text", logger));
    item->id = idOf(node);
    // After a failed attach the item no longer exists, so nothing below may touch it.
    if (!attach(item, source, parent)) return nullptr;
    if (QVNode* image = node->getNodeByPath("image"))
        item->image = WidgetsReader::setIdFromNode(item->image, image, nullptr);
    setFlag(*item, kItemNoValueChange, node->readBool("no-value-change", false, logger));
    // The key states the positive and the flag the negative: "selectable 0" sets the bit, and an
    // absent key clears it.
    setFlag(*item, kItemNotSelectable, !node->readBool("selectable", true, logger));
    readCheckKind(*item, node, logger);
    setFlag(*item, kItemChecked, node->readBool("checked", false, logger));
    setFlag(*item, kItemDisabled, node->readBool("disabled", false, logger));
    setFlag(*item, kItemHidden, node->readBool("hidden", false, logger));
    // Children are adopted by the item, not appended to the source, hence the null source. The
    // recursion follows the order of the text.
    for (QVNode* c = node->firstChild(); c; c = c->nextSibling())
        if (c->nameView().sv() == "item") readStringItem(info, c, nullptr, item);
    return item;
}

MenuItem* readMenuItem(const InflateInfo& info, QVNode* node, MenuItemSource* source, MenuItem* parent) {
    jx::Logger& logger = info.logger ? *info.logger : threadLogger();
    auto* item = new MenuItem;
    item->id = idOf(node);
    item->setText(node->readString("text", logger));
    if (!attach(item, source, parent)) return nullptr;
    if (QVNode* image = node->getNodeByPath("image"))
        item->image = WidgetsReader::setIdFromNode(item->image, image, nullptr);
    // A text value is taken as it stands. A nested widget description is written back to text and
    // kept in that form; if writing fails, widgetName is left unchanged.
    if (QVNode* widget = node->getNodeByPath("widget")) {
        if (widget->value().type() == jx::kVariantString) {
            item->widgetName = widget->value().stringRef();
        } else {
            jx::ImmutableString text;
            if (widget->writeString(text)) item->widgetName = text;
        }
    }
    setFlag(*item, kItemNoValueChange, node->readBool("no-value-change", false, logger));
    setFlag(*item, kItemNotSelectable, !node->readBool("selectable", true, logger));
    setFlag(*item, kItemChecked, node->readBool("checked", false, logger));
    readCheckKind(*item, node, logger);
    setFlag(*item, kItemDisabled, node->readBool("disabled", false, logger));
    setFlag(*item, kItemHidden, node->readBool("hidden", false, logger));
    const jx::ImmutableString shortcut = node->readString("shortcut", logger);
    if (!shortcut.empty()) item->shortcut = shortcut;
    // Unlike string items, a menu item's direct "item" children are ignored and just those below
    // "submenu" count.
    if (QVNode* submenu = node->getNodeByPath("submenu"))
        for (QVNode* c = submenu->firstChild(); c; c = c->nextSibling())
            if (c->nameView().sv() == "item") readMenuItem(info, c, nullptr, item);
    return item;
}

void readScrollAxisOptions(const InflateInfo&, QVNode* node, ScrollAxisOptions& o) {
    if (!node) return;
    jx::Logger& logger = threadLogger();
    o.scrollbar = ScrollbarMode(readEnumAttribute<int32_t>(node, "scrollbar", int32_t(o.scrollbar),
                                                           EnumNames<ScrollbarMode>::table(), logger));
    // The two adapt keys take a set of words that are combined, so "shrink grow" yields both
    // flags, whereas "scrollbar" and "align" choose one word.
    o.adaptContent = AdaptContent(readFlagsAttribute<uint32_t>(
        node, "adapt-content", uint32_t(o.adaptContent), EnumNames<AdaptContent>::table(), logger));
    o.adaptToContent = AdaptToContent(readFlagsAttribute<uint32_t>(
        node, "adapt-to-content", uint32_t(o.adaptToContent), EnumNames<AdaptToContent>::table(), logger));
    o.align = AlignContent(readEnumAttribute<int32_t>(node, "align", int32_t(o.align),
                                                      EnumNames<AlignContent>::table(), logger));
    o.overlay = node->getBool("overlay", o.overlay);
    o.autoHide = node->getBool("auto-hide", o.autoHide);
}

} // namespace qv
