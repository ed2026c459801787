#pragma once
// TextureSource: the Textures page's table, one row per texture that the
// calling thread's draw context holds, with the columns "Name", "Size",
// "Memory" and "Format". The page rebuilds it every frame; a rebuild
// reuses its staging rows, sorts them by the current key and tells the
// viewers only when a row differs from the one they show.
#include <cstdint>
#include <string>
#include <vector>

#include "devtools/inspector/item_source_templates.h"

namespace qv {

class DrawContext;

struct TextureSourceItem {
    uint16_t handle = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint32_t bytes = 0;
    int32_t format = 0;

    bool operator==(const TextureSourceItem&) const = default;
};

// The memory of a texture's pixels by its format code (one byte per pixel
// for a code the table does not know), in 32-bit unsigned arithmetic.
uint32_t textureByteCount(int32_t format, int32_t width, int32_t height);
// "A8", "RGBA8", "R16F", "RG8", "BC7", or "?".
const char* textureFormatName(int32_t format);
// Whole kilobytes rounded up, thousands separated by ",": "16,384 kB".
std::string formatKilobytes(uint64_t bytes);

class TextureSource : public ItemSourceVectorT<TextureSourceItem> {
    QVOBJECT(TextureSource, ItemSourceVectorT<TextureSourceItem>)

public:
    static constexpr int32_t kColumns = 4;

    TextureSource() = default;
    ~TextureSource() override;

    // Compares the rows with the draw context (the calling thread's when
    // none is given); true when they changed (one reset batch was sent).
    bool rebuild(const DrawContext* context = nullptr);
    ItemIndex indexOfHandle(uint16_t handle);

    jx::Variant getItemValue(ItemIndex index, int32_t column) override;
    int32_t getColumnCount() override { return kColumns; }
    void describeColumn(int32_t column, ColumnInfo& out) override;
    bool isSortable() override { return true; }
    bool sortByColumn(int32_t order, int32_t column) override;

    int32_t sortOrder() const { return sortOrder_; }
    int32_t sortColumn() const { return sortColumn_; }
    size_t stagingCapacity() const { return staging_.capacity(); }

private:
    void sortRows(std::vector<TextureSourceItem>& rows) const;
    // Whether the staging rows hold exactly the shown rows (in any order).
    bool sameAsRows() const;
    // Each shown handle's row.
    void indexRows();

    std::vector<TextureSourceItem> staging_;
    std::vector<uint16_t> rowOfHandle_;
    int32_t sortOrder_ = 0;
    int32_t sortColumn_ = -1;
};

} // namespace qv
