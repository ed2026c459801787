#pragma once
// StringTable: localised texts by message id. A missing entry is not an
// error: the placeholder "<TRANSLATE!>" stands in.
#include "base/hash_table.h"
#include "base/immutable_string.h"
#include "base/text_id.h"

#include <cstddef>
#include <cstdint>

namespace jx {

class StringTable {
public:
    StringTable() = default;
    StringTable(const StringTable&) = delete;
    StringTable& operator=(const StringTable&) = delete;

    // Stores the text of an id, replacing an earlier one; false when memory
    // cannot be allocated (the earlier text is kept then).
    bool setString(QVID id, const ImmutableString& text);
    // A shared copy of the text stored for `id`, or the placeholder.
    ImmutableString getString(QVID id) const;
    // The stored text, or a shared copy of `fallback`.
    ImmutableString getStringOr(QVID id, const ImmutableString& fallback) const;
    bool contains(QVID id) const { return table_.contains(id.value); }
    size_t size() const { return table_.count(); }
    // Removes every entry and deletes its string.
    void clear() { table_.removeAll(true); }

    // The one process-wide placeholder text.
    static const ImmutableString& placeholder();

private:
    HashTableAutoDeleteOf<ImmutableString> table_;
};

} // namespace jx
