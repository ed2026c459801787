#include "devtools/pages/texture_source.h"

#include <algorithm>
#include <cstdio>

#include "base/string_format.h"
#include "render/draw_context.h"

namespace qv {

namespace {

constexpr const char* kColumnTitles[TextureSource::kColumns] = {"Name", "Size", "Memory", "Format"};

// The value a key column compares: the area, the bytes, the format code or
// (any other column) the handle.
int64_t sortValue(const TextureSourceItem& row, int32_t column) {
    switch (column) {
    case 1:
        return int64_t(row.width) * int64_t(row.height);
    case 2:
        return int64_t(row.bytes);
    case 3:
        return row.format;
    default:
        return row.handle;
    }
}

} // namespace

uint32_t textureByteCount(int32_t format, int32_t width, int32_t height) {
    const uint32_t w = uint32_t(width), h = uint32_t(height);
    switch (format) {
    case kTextureRGBA8:
        return w * h * 4u;
    case kTexture16A:
    case kTexture16B:
        return w * h * 2u;
    case kTextureBC7:
        return ((w + 3u) / 4u) * ((h + 3u) / 4u) * 16u;
    default:
        return w * h;
    }
}

const char* textureFormatName(int32_t format) {
    static constexpr const char* kNames[] = {"A8", "RGBA8", "R16F", "RG8", "BC7"};
    return format >= 0 && format < 5 ? kNames[format] : "?";
}

std::string formatKilobytes(uint64_t bytes) {
    const std::string digits = std::to_string((bytes + 1023u) >> 10);
    std::string out;
    out.reserve(digits.size() + digits.size() / 3 + 3);
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
        out.push_back(digits[i]);
    }
    out += " kB";
    return out;
}

TextureSource::~TextureSource() = default;

void TextureSource::sortRows(std::vector<TextureSourceItem>& list) const {
    const int32_t column = sortOrder_ != 0 && sortColumn_ >= 0 ? sortColumn_ : 0;
    const bool descending = sortOrder_ != 0 && sortColumn_ >= 0 && sortOrder_ == 2;
    std::sort(list.begin(), list.end(),
              [column, descending](const TextureSourceItem& a, const TextureSourceItem& b) {
                  const int64_t va = sortValue(a, column), vb = sortValue(b, column);
                  if (va != vb) return descending ? va > vb : va < vb;
                  return a.handle < b.handle;
              });
}

bool TextureSource::rebuild(const DrawContext* context) {
    if (!context) context = DrawContext::current();
    const uint16_t live = context ? context->liveTextureCount() : 0;
    staging_.clear();
    if (staging_.capacity() < live) staging_.reserve(live);
    for (uint16_t i = 0; i < live; ++i) {
        const uint16_t handle = context->liveTextureHandle(i);
        const TextureEntry* e = context->textureEntry(handle);
        if (!e) continue;
        const int32_t format = int32_t(e->format);
        staging_.push_back(
            {handle, e->width, e->height, textureByteCount(format, e->width, e->height), format});
    }
    // The common case: the same textures as shown, in the context's order.
    if (sameAsRows()) return false;
    sortRows(staging_);
    if (staging_ == rows) return false;
    beginReset();
    rows = staging_;
    indexRows();
    endReset();
    return true;
}

bool TextureSource::sameAsRows() const {
    if (staging_.size() != rows.size()) return false;
    for (const TextureSourceItem& s : staging_) {
        if (s.handle >= rowOfHandle_.size()) return false;
        const uint16_t at = rowOfHandle_[s.handle];
        if (at >= rows.size() || !(rows[at] == s)) return false;
    }
    return true;
}

void TextureSource::indexRows() {
    uint16_t highest = 0;
    for (const TextureSourceItem& r : rows) highest = std::max(highest, r.handle);
    if (rowOfHandle_.size() < size_t(highest) + 1) rowOfHandle_.resize(size_t(highest) + 1);
    std::fill(rowOfHandle_.begin(), rowOfHandle_.end(), uint16_t(0xFFFF));
    for (size_t i = 0; i < rows.size(); ++i) rowOfHandle_[rows[i].handle] = uint16_t(i);
}

ItemIndex TextureSource::indexOfHandle(uint16_t handle) {
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].handle == handle) return rowIndex(int32_t(i));
    return ItemIndex{};
}

jx::Variant TextureSource::getItemValue(ItemIndex index, int32_t column) {
    const TextureSourceItem* row = rowOf(index);
    if (!row || column < 0 || column >= kColumns) return {};
    switch (column) {
    case 0:
        return jx::Variant::fromString(jx::formatImmutable("Texture {}", row->handle));
    case 1:
        return jx::Variant::fromString(jx::formatImmutable("{} x {}", row->width, row->height));
    case 2: {
        const std::string text = formatKilobytes(row->bytes);
        return jx::Variant::fromString(jx::ImmutableString(jx::StringView(text.data(), text.size())));
    }
    default:
        return jx::Variant::fromString(jx::ImmutableString(textureFormatName(row->format)));
    }
}

void TextureSource::describeColumn(int32_t column, ColumnInfo& out) {
    if (column >= 0 && column < kColumns) out.name = jx::ImmutableString(kColumnTitles[column]);
}

bool TextureSource::sortByColumn(int32_t order, int32_t column) {
    sortOrder_ = order;
    sortColumn_ = column;
    const ItemRef root(rootIndex());
    beginReorder(std::span<const ItemRef>(&root, 1));
    sortRows(rows);
    indexRows();
    endReorder();
    return true;
}

} // namespace qv
