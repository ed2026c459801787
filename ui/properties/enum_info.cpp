#include "ui/properties/enum_info.h"

#include <cstring>

#include "ui/properties/text_part_list.h"

namespace qv::enum_rows {

namespace {

template <class S> bool nameMatches(const EnumNameRow<S>& row, jx::StringView text) {
    return row.length == text.length() && text.length() != 0 &&
           std::memcmp(row.name, text.data(), text.length()) == 0;
}

// The first row (in table order) that accepts the word, or null.
template <class S> const EnumNameRow<S>* parseRow(const EnumTableView<S>& t, jx::StringView word) {
    for (int32_t i = 0; i < t.count; ++i) {
        const EnumNameRow<S>& row = t.rows[i];
        if (!(row.flags & kEnumRowNoParse) && nameMatches(row, word)) return &row;
    }
    return nullptr;
}

// Which of the three passes writes the row: 0 first, 1 second, 2 plain; -1 never.
int rowPass(uint8_t flags) {
    if (flags & kEnumRowWriteFirst) return 0;
    if (flags & kEnumRowWriteSecond) return 1;
    if (flags & kEnumRowAlias) return -1;
    return 2;
}

} // namespace

jx::ImmutableString staticName(const char* name, uint32_t length) {
    return length ? jx::ImmutableString::fromStaticCString(name) : jx::ImmutableString();
}

template <class S> int32_t indexOfValue(const EnumTableView<S>& t, int64_t value) {
    const S v = narrow<S>(value);
    for (int32_t i = 0; i < t.count; ++i)
        if (t.rows[i].value == v) return i;
    return -1;
}

template <class S> int32_t indexOfName(const EnumTableView<S>& t, jx::StringView text) {
    for (int32_t i = 0; i < t.count; ++i)
        if (nameMatches(t.rows[i], text)) return i;
    return -1;
}

template <class S> int64_t valueOfName(const EnumTableView<S>& t, jx::StringView text, int64_t fallback) {
    const int32_t i = indexOfName(t, text);
    return widen(i >= 0 ? t.rows[i].value : narrow<S>(fallback));
}

template <class S> jx::ImmutableString nameOfValue(const EnumTableView<S>& t, int64_t value) {
    const int32_t i = indexOfValue(t, value);
    return i >= 0 ? staticName(t.rows[i].name, t.rows[i].length) : jx::ImmutableString();
}

template <class S>
void writeText(const EnumTableView<S>& t, int64_t value, jx::ImmutableString& out, jx::StringView sep) {
    if (!t.isFlags) {
        const int32_t i = indexOfValue(t, value);
        if (i >= 0 && t.rows[i].length) {
            jx::ImmutableString name = staticName(t.rows[i].name, t.rows[i].length);
            out.moveAssign(name);
        } else {
            out.clearForReuse();
        }
        return;
    }
    using U = std::make_unsigned_t<S>;
    U remaining = static_cast<U>(narrow<S>(value));
    if (remaining == 0) {
        out.clearForReuse();
        return;
    }
    TextPartList parts;
    for (int pass = 0; pass < 3; ++pass) {
        for (int32_t i = 0; i < t.count; ++i) {
            const EnumNameRow<S>& row = t.rows[i];
            const U bits = static_cast<U>(row.value);
            if (rowPass(row.flags) != pass || bits == 0 || row.length == 0 || (remaining & bits) != bits)
                continue;
            if (parts.partCount()) parts.appendView(sep);
            parts.appendView(row.name, row.length);
            remaining = static_cast<U>(remaining & ~bits);
        }
    }
    jx::ImmutableString joined = parts.join();
    if (joined.empty())
        out.clearForReuse();
    else
        out.moveAssign(joined);
}

template <class S> int64_t parseText(const EnumTableView<S>& t, jx::StringView text, int64_t fallback) {
    if (text.empty()) return widen(narrow<S>(fallback));
    if (!t.isFlags) {
        const EnumNameRow<S>* row = parseRow(t, text);
        return widen(row ? row->value : narrow<S>(fallback));
    }
    using U = std::make_unsigned_t<S>;
    U result = 0;
    bool matched = false;
    size_t pos = 0;
    const size_t n = text.length();
    while (pos < n) {
        if (text[pos] == ' ') {
            ++pos;
            continue;
        }
        size_t end = pos;
        while (end < n && text[end] != ' ') ++end;
        if (const EnumNameRow<S>* row = parseRow(t, jx::StringView(text.data() + pos, end - pos))) {
            result = static_cast<U>(result | static_cast<U>(row->value));
            matched = true;
        }
        pos = end;
    }
    return widen(matched ? static_cast<S>(result) : narrow<S>(fallback));
}

#define QV_ENUM_ROWS_INSTANTIATE(S)                                                                          \
    template int32_t indexOfValue<S>(const EnumTableView<S>&, int64_t);                                      \
    template int32_t indexOfName<S>(const EnumTableView<S>&, jx::StringView);                                \
    template int64_t valueOfName<S>(const EnumTableView<S>&, jx::StringView, int64_t);                       \
    template jx::ImmutableString nameOfValue<S>(const EnumTableView<S>&, int64_t);                           \
    template void writeText<S>(const EnumTableView<S>&, int64_t, jx::ImmutableString&, jx::StringView);      \
    template int64_t parseText<S>(const EnumTableView<S>&, jx::StringView, int64_t);

QV_ENUM_ROWS_INSTANTIATE(uint32_t)
QV_ENUM_ROWS_INSTANTIATE(int32_t)
QV_ENUM_ROWS_INSTANTIATE(uint8_t)
QV_ENUM_ROWS_INSTANTIATE(int64_t)

} // namespace qv::enum_rows
