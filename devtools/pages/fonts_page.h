#pragma once
// PageFontList: the debug window's "Fonts" tab. A table of every font (a
// face at one size) that the process's font registry holds, with family,
// size, weight, style, reference count and number of cached glyphs. The
// rows are copies taken at construction and at "Refresh".
#include <cstdint>
#include <tuple>

#include "ui/core/base_window.h"
#include "ui/core/item_source_array_list.h"

namespace qv {

class FontRegistry;
class QVListView;

// One font: family name, size, weight name, style name, reference count
// and number of cached glyphs.
using FontRow =
    std::tuple<jx::ImmutableString, float, jx::ImmutableString, jx::ImmutableString, int32_t, int32_t>;
enum FontColumn : int32_t { kFontName, kFontSize, kFontBold, kFontItalic, kFontRefCount, kFontFragments };

// "thin" .. "extra-black" for weight codes 1..11, else empty.
const char* fontWeightName(uint32_t code);
// "normal", "oblique", "italic" for style codes 1..3, else empty.
const char* fontStyleName(uint32_t code);

// The page's table: a tuple table (it answers as the template, having no
// identity of its own) with the six font columns.
class FontRowSource final : public ItemSourceArrayListTupleT<FontRow> {
public:
    static constexpr int32_t kColumns = 6;

    ~FontRowSource() override;

    // Clears the table, then appends the registry's fonts, face by face.
    void fill(const FontRegistry& registry);

    jx::Variant getItemValue(ItemIndex index, int32_t column) override;
    int32_t getColumnCount() override { return kColumns; }
    void describeColumn(int32_t column, ColumnInfo& out) override;
    int32_t compareItems(Row* a, Row* b, int32_t column) override {
        return compare(a->tuple, b->tuple, column);
    }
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
