#include "devtools/pages/fonts_page.h"

#include <algorithm>
#include <cstdio>

#include "base/font_face.h"
#include "base/font_registry.h"
#include "ui/core/widget_context.h"
#include "ui/core/widget_event.h"
#include "ui/lists/list_view.h"

namespace qv {

namespace {

constexpr const char kLayout[] = R"(WindowInfo
	title Fonts
QVBoxLayout
	axis y
	css-class container-layout
	cross-axis-size available
	gravity all
	QVListView
		id list
		show-header 1
		gravity all
		lp
			pref-width 519
			pref-height 278
	QVBoxLayout
		css-class toolbar
		QVButton
			text Refresh
			id refresh
)";

constexpr const char* kColumnTitles[FontRowSource::kColumns] = {"Name",   "Size",     "Bold",
                                                                "Italic", "RefCount", "Fragments"};

int32_t sign(double d) {
    return d < 0 ? -1 : (d > 0 ? 1 : 0);
}

jx::Variant text(const char* format, double value) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, format, value);
    return jx::Variant::fromString(jx::ImmutableString(buffer));
}

} // namespace

const char* fontWeightName(uint32_t code) {
    static constexpr const char* kNames[] = {"",           "thin",       "extra-light", "light",
                                             "semi-light", "normal",     "medium",      "semi-bold",
                                             "bold",       "extra-bold", "black",       "extra-black"};
    return code < 12 ? kNames[code] : "";
}

const char* fontStyleName(uint32_t code) {
    static constexpr const char* kNames[] = {"", "normal", "oblique", "italic"};
    return code < 4 ? kNames[code] : "";
}

FontRowSource::~FontRowSource() = default;

void FontRowSource::fill(const FontRegistry& registry) {
    std::vector<FontRow> next;
    for (const auto& [key, face] : registry.faceList()) {
        if (!face) continue;
        for (const Face::FontEntry& entry : face->fonts()) {
            Font* font = entry.font;
            if (!font) continue;
            const jx::FontDescription& d = font->description();
            // The face key carries the family id + 1 above the face bits.
            const uint32_t keyFamily = (face->key() >> jx::FontDescription::kSizeShift) & 0xFFFFu;
            const uint16_t family = d.familyId < jx::FontDescription::kFamilyUnknown ? d.familyId
                                    : keyFamily                                      ? uint16_t(keyFamily - 1)
                                                : jx::FontDescription::kFamilyUnset;
            next.push_back({family < jx::FontDescription::kFamilyUnknown ? registry.familyNameOf(family)
                                                                         : jx::ImmutableString(),
                            float(d.sizeQuarters()) / 4.0f,
                            jx::ImmutableString(fontWeightName(d.weightCode())),
                            jx::ImmutableString(fontStyleName(d.style())), int32_t(font->refCount()),
                            int32_t(font->glyphs().size())});
        }
    }
    beginReset();
    rows = std::move(next);
    endReset();
}

int32_t FontRowSource::compare(const FontRow& a, const FontRow& b, int32_t column) {
    switch (column) {
    case 0:
        return sign(a.family.sv().compare(b.family.sv()));
    case 1:
        return sign(double(a.size) - double(b.size));
    case 2:
        return sign(a.weight.sv().compare(b.weight.sv()));
    case 3:
        return sign(a.style.sv().compare(b.style.sv()));
    case 4:
        return sign(double(a.refCount) - double(b.refCount));
    case 5:
        return sign(double(a.fragments) - double(b.fragments));
    default:
        return 0;
    }
}

jx::Variant FontRowSource::getItemValue(ItemIndex index, int32_t column) {
    const FontRow* row = rowOf(index);
    if (!row) return {};
    switch (column) {
    case 0:
        return jx::Variant::fromString(jx::ImmutableString(row->family));
    case 1:
        return text("%g", double(row->size));
    case 2:
        return jx::Variant::fromString(jx::ImmutableString(row->weight));
    case 3:
        return jx::Variant::fromString(jx::ImmutableString(row->style));
    case 4:
        return text("%.0f", double(row->refCount));
    case 5:
        return text("%.0f", double(row->fragments));
    default:
        return {};
    }
}

void FontRowSource::describeColumn(int32_t column, ColumnInfo& out) {
    if (column < 0 || column >= kColumns) return;
    out.name = jx::ImmutableString(kColumnTitles[column]);
    out.flags = column == 0 ? uint32_t(kColumnExpand) : 0u;
}

bool FontRowSource::sortByColumn(int32_t order, int32_t column) {
    if (order == 0 || column < 0) return true;
    const ItemRef root(rootIndex());
    beginReorder(std::span<const ItemRef>(&root, 1));
    std::stable_sort(rows.begin(), rows.end(), [order, column](const FontRow& a, const FontRow& b) {
        const int32_t c = compare(a, b, column);
        return order == 2 ? c > 0 : c < 0;
    });
    endReorder();
    return true;
}

const char* fontsPageLayoutText() {
    return kLayout;
}

PageFontList::PageFontList() {
    setGravity(kGravityLeft | kGravityRight | kGravityTop | kGravityBottom);
    loadResourceText(kLayout);
    list = jx::typedObjectCast<QVListView>(getWidget(QVID("list")));
    if (list) list->setSource(&source);
    refresh();
}

PageFontList::~PageFontList() {
    if (list) list->setSource(nullptr);
}

void PageFontList::refresh() {
    // The registry the widgets draw with.
    FontRegistry* registry = nullptr;
    if (QVWidget::fontRegistrySource)
        registry = QVWidget::fontRegistrySource();
    else if (WidgetContext* c = WidgetContext::current())
        registry = c->fontRegistry;
    source.fill(registry ? *registry : processFontRegistry());
}

bool PageFontList::onEvent(WidgetEvent& event) {
    if (event.type == kEventClick && event.target && event.target->id == QVID("refresh")) {
        refresh();
        return true;
    }
    return QVWindowPanel::onEvent(event);
}

} // namespace qv
