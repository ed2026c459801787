#pragma once
// PageFontList: the debug window's "Fonts" tab. A table of every font (a
// face at one size) that the process's font registry holds, with family,
// size, weight, style, reference count and number of cached glyphs. The
// rows are copies taken at construction and at "Refresh".
#include <cstdint>

#include "devtools/inspector/item_source_templates.h"
#include "ui/core/base_window.h"

namespace qv {

class FontRegistry;
class QVListView;

struct FontRow {
    jx::ImmutableString family;
    float size = 0;
    jx::ImmutableString weight;
    jx::ImmutableString style;
    int32_t refCount = 0;
    int32_t fragments = 0;
};

// "thin" .. "extra-black" for weight codes 1..11, else empty.
const char* fontWeightName(uint32_t code);
// "normal", "oblique", "italic" for style codes 1..3, else empty.
const char* fontStyleName(uint32_t code);

class FontRowSource : public ItemSourceVectorT<FontRow> {
    QVOBJECT(FontRowSource, ItemSourceVectorT<FontRow>)

public:
    static constexpr int32_t kColumns = 6;

    ~FontRowSource() override;

    // Replaces the rows by the registry's fonts, face by face (one reset).
    void fill(const FontRegistry& registry);

    jx::Variant getItemValue(ItemIndex index, int32_t column) override;
    int32_t getColumnCount() override { return kColumns; }
    void describeColumn(int32_t column, ColumnInfo& out) override;
    bool isSortable() override { return true; }
    // Stable; order 0 or a negative column keeps the current order.
    bool sortByColumn(int32_t order, int32_t column) override;
    // -1, 0 or 1: text columns compare as text, the others as numbers.
    static int32_t compare(const FontRow& a, const FontRow& b, int32_t column);
};

class PageFontList : public QVWindowPanel {
    QVOBJECT(PageFontList, QVWindowPanel)

public:
    PageFontList();
    ~PageFontList() override;

    bool onEvent(WidgetEvent& event) override;
    void refresh();

    QVListView* list = nullptr;
    FontRowSource source;
};

const char* fontsPageLayoutText();

} // namespace qv
