#include "base/string_table.h"

namespace jx {

StringTable::StringTable() : entries_(std::make_unique<std::unordered_map<uint32_t, ImmutableString>>()) {}

StringTable::~StringTable() = default;

const ImmutableString& StringTable::placeholder() {
    // A literal string: no block, so copies never touch a count and it
    // outlives every table whatever the destruction order.
    static const ImmutableString text = ImmutableString::fromStaticCString("<TRANSLATE!>");
    return text;
}

void StringTable::setString(QVID id, const ImmutableString& text) {
    (*entries_)[id.value] = text;
}

ImmutableString StringTable::getString(QVID id) const {
    return getStringOr(id, placeholder());
}

ImmutableString StringTable::getStringOr(QVID id, const ImmutableString& fallback) const {
    auto it = entries_->find(id.value);
    return it != entries_->end() ? it->second : fallback;
}

bool StringTable::contains(QVID id) const {
    return entries_->count(id.value) != 0;
}

size_t StringTable::size() const {
    return entries_->size();
}

void StringTable::clear() {
    entries_->clear();
}

} // namespace jx
