/*
 * Supplies a small editable input tree and a viewer that turns a proxy's notifications into short
 * strings, so a test can compare whole sequences of them. A test fills the source through add,
 * hands it to a proxy and attaches the viewer to that proxy. Later edits go through setText and
 * setValue, which store first and notify second, so that whoever is told reads the new value.
 * proxyTexts then reads one level of the proxy back for comparison.
 */
#pragma once
// Helpers of the proxy tests: an input with a number column and a viewer
// that logs every notification of the proxy in proxy rows.
#include <string>
#include <vector>

#include "ui/core/item_source_array_list.h"
#include "ui/lists/proxy_source.h"

namespace qv::testing {

// A string source whose column 1 holds each item's user value as a number.
class NumberedStringSource : public StringItemSource {
public:
    int32_t getColumnCount() override { return 2; }
    jx::Variant getItemValue(ItemIndex index, int32_t column) override {
        if (column != 1) return StringItemSource::getItemValue(index, column);
        jx::Variant v;
        // An index without an item, or the root, leaves the variant as constructed.
        if (StringItem* item = itemOf(index); item && !index.isRoot()) v.setDouble(double(item->userValue));
        return v;
    }
    StringItem* add(StringItem* parent, const char* text, uint64_t value = 0) {
        auto* item = new StringItem(jx::ImmutableString(text));
        item->userValue = value;
        appendItem(indexOfItem(parent), item, false);
        return item;
    }
    void setText(StringItem* item, const char* text) {
        item->setText(jx::ImmutableString(text));
        notifyItemChanged(indexOfItem(item));
    }
    void setValue(StringItem* item, uint64_t value) {
        item->userValue = value;
        notifyItemChanged(indexOfItem(item));
    }
};

// For changes and removals a pair is the first and last row, both included; for insertions it is
// position and count. Pairs {1, 2} and {5, 5} print as 1:2,5:5.
inline std::string rangesText(const ItemRangeList& r) {
    std::string out;
    for (const auto& [a, b] : r.pairs())
        out += (out.empty() ? "" : ",") + std::to_string(a) + ":" + std::to_string(b);
    return out;
}

// Logs the proxy's notifications: "insert <parent row> <ranges>" etc.
class RecordingViewer : public ItemSourceViewer {
public:
    std::vector<std::string> log;
    void onSourceDeleted() override { log.push_back("gone"); }
    void beforeSourceChange() override {}
    void afterSourceChange() override {}
    // Resets, insertions, removals and reorders are logged in their begin half only, so each makes
    // one entry.
    void beginReset() override { log.push_back("reset"); }
    void endReset() override {}
    void itemsChanged(const ItemIndex& p, const ItemRangeList& r) override { put("changed", p, r); }
    void beginInsert(const ItemIndex& p, const ItemRangeList& r) override { put("insert", p, r); }
    void endInsert(const ItemIndex&, const ItemRangeList&) override {}
    void beginRemove(const ItemIndex& p, const ItemRangeList& r) override { put("remove", p, r); }
    void endRemove(const ItemIndex&, const ItemRangeList&) override {}
    void beginReorder(std::span<const ItemRef> parents) override {
        log.push_back("reorder " + std::to_string(parents.size()));
    }
    void endReorder(std::span<const ItemRef>) override {}

private:
    // Only the parent's row is written, so parents with equal rows on different levels read alike.
    void put(const char* what, const ItemIndex& p, const ItemRangeList& r) {
        log.push_back(std::string(what) + " " + (p.isRoot() ? "root" : std::to_string(p.row)) + " " +
                      rangesText(r));
    }
};

inline std::vector<std::string> proxyTexts(ProxySourceFilterSort& proxy, ItemIndex parent) {
    std::vector<std::string> out;
    for (ItemIndex i = proxy.firstChild(parent); i.isValid(); i = proxy.nextSibling(i))
        out.emplace_back(proxy.getItemString(i, 0).sv());
    return out;
}

} // namespace qv::testing
