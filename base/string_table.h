#pragma once
// StringTable: localised texts by message id. A missing entry is not an
// error: the placeholder "<TRANSLATE!>" stands in.
#include "base/immutable_string.h"
#include "base/text_id.h"

#include <cstdint>
#include <memory>
#include <unordered_map>

namespace jx {

class StringTable {
public:
    StringTable();
    ~StringTable();
    StringTable(const StringTable&) = delete;
    StringTable& operator=(const StringTable&) = delete;

    // Stores (or replaces) the text of an id.
    void setString(QVID id, const ImmutableString& text);
    // A shared copy of the text stored for `id`, or the placeholder.
    ImmutableString getString(QVID id) const;
    // The stored text, or a shared copy of `fallback`.
    ImmutableString getStringOr(QVID id, const ImmutableString& fallback) const;
    bool contains(QVID id) const;
    size_t size() const;
    // Removes and releases every entry.
    void clear();

    // The one process-wide placeholder text.
    static const ImmutableString& placeholder();

private:
    std::unique_ptr<std::unordered_map<uint32_t, ImmutableString>> entries_;
};

} // namespace jx
