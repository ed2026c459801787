#include "base/string_table.h"

#include <new>

namespace jx {

const ImmutableString& StringTable::placeholder() {
    // A literal string: no block, so copies never touch a count and it
    // outlives every table whatever the destruction order.
    static const ImmutableString text = ImmutableString::fromStaticCString("<TRANSLATE!>");
    return text;
}

bool StringTable::setString(QVID id, const ImmutableString& text) {
    if (ImmutableString* stored = table_.get(id.value)) {
        *stored = text;
        return true;
    }
    ImmutableString* copy = new (std::nothrow) ImmutableString(text);
    if (!copy) return false;
    if (!table_.add(id.value, copy)) {
        delete copy;
        return false;
    }
    return true;
}

ImmutableString StringTable::getString(QVID id) const {
    return getStringOr(id, placeholder());
}

ImmutableString StringTable::getStringOr(QVID id, const ImmutableString& fallback) const {
    const ImmutableString* stored = table_.get(id.value);
    return stored ? *stored : fallback;
}

} // namespace jx
