/*
 * Answers a list's questions about one enumeration from a copy built inside the object's own
 * buffer. setEnum replaces the copy and caches its count and kind; navigation then needs only
 * count_, while texts and flags are read from the copy. held_ tells whether the buffer contains a
 * live object, and info() may be used only while it does.
 */
#include "devtools/inspector/enum_item_source.h"

namespace qv {

namespace {
// The marked value of a plain enumeration: no real entry is checked.
constexpr int64_t kNoMarkedEntry = -2147483648LL;
} // namespace

ItemSourceEnumV::ItemSourceEnumV() = default;

// Viewers go first, so none asks for rows while the copy is destroyed. The buffer is raw bytes, so
// the copy needs its explicit destroy call.
ItemSourceEnumV::~ItemSourceEnumV() {
    detachViewers();
    count_ = 0;
    if (held_) info()->destroyInPlace();
    held_ = false;
}

void ItemSourceEnumV::setEnum(const VirtualEnumInfoI& e) {
    // Also covers being passed this source's own copy, which would otherwise be destroyed before
    // it is read.
    if (held_ && info()->getEnumTypeId() == e.getEnumTypeId()) return;
    beginReset();
    if (held_) info()->destroyInPlace();
    held_ = false;
    VirtualEnumInfoI* copy = e.copyInto(storage_);
    held_ = true;
    count_ = copy->count();
    flagSet_ = copy->isFlags();
    // With 0, only a flag entry of value 0 counts as checked.
    marked_ = flagSet_ ? 0 : kNoMarkedEntry;
    endReset();
}

jx::Variant ItemSourceEnumV::getItemValue(ItemIndex index, int32_t) {
    const int32_t r = entryRow(index);
    if (r < 0) return {};
    jx::Variant v;
    v.setString(info()->nameAt(r));
    return v;
}

int32_t ItemSourceEnumV::getColumnCount() {
    return 1;
}

uint32_t ItemSourceEnumV::getItemFlags(ItemIndex index) {
    const int32_t r = entryRow(index);
    if (r < 0) return 0;
    const uint32_t checkable = flagSet_ ? uint32_t(kItemCheckBox) : uint32_t(kItemCheckBox | kItemRadio);
    const int64_t v = info()->valueAt(r);
    // A flag entry is checked when all its bits are marked: marked_ 5 checks 1, 4 and 5 but not 2.
    const bool checked = flagSet_ ? (v & ~marked_) == 0 : v == marked_;
    uint32_t flags = checkable;
    // Unlisted entries are hidden, not left out, so that row and entry index stay equal.
    if (!info()->isListed(r)) flags |= kItemHidden;
    if (checked) flags |= kItemChecked;
    return flags;
}

QVWidget* ItemSourceEnumV::createItemWidget(ItemIndex index, int32_t column, QVWidget* reuse,
                                            ItemSourceViewer* viewer, int32_t& extra) {
    if (!held_ || entryRow(index) < 0) return nullptr;
    return ItemSource::createItemWidget(index, column, reuse, viewer, extra);
}

ItemIndex ItemSourceEnumV::childAt(int32_t row, ItemIndex parent) {
    if (!held_ || !parent.isRoot() || row < 0 || row >= count_) return ItemIndex::invalid();
    return entry(row);
}

ItemIndex ItemSourceEnumV::nextSibling(ItemIndex index) {
    if (!index.source || index.isRoot() || index.row < 0 || index.row + 1 >= count_)
        return ItemIndex::invalid();
    return entry(index.row + 1);
}

ItemIndex ItemSourceEnumV::previousSibling(ItemIndex index) {
    // Also refuses a negative row.
    if (index.isRoot() || index.row <= 0) return ItemIndex::invalid();
    return entry(index.row - 1);
}

ItemIndex ItemSourceEnumV::parentOf(ItemIndex index) {
    if (!index.source || index.row < 0 || index.isRoot()) return ItemIndex::invalid();
    return rootIndex();
}

ItemIndex ItemSourceEnumV::firstChild(ItemIndex parent) {
    return parent.isRoot() && count_ > 0 ? entry(0) : ItemIndex::invalid();
}

ItemIndex ItemSourceEnumV::lastChild(ItemIndex parent) {
    return parent.isRoot() && count_ > 0 ? entry(count_ - 1) : ItemIndex::invalid();
}

int32_t ItemSourceEnumV::childCount(ItemIndex parent) {
    return parent.isRoot() ? count_ : 0;
}

bool ItemSourceEnumV::hasChildren(ItemIndex parent) {
    return parent.isRoot() && count_ > 0;
}

} // namespace qv
