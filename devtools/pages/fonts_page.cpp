#include "devtools/pages/fonts_page.h"

#include <algorithm>
#include <cstdio>

#include "base/c_numbers.h"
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
    jx::snprintfC(buffer, sizeof buffer, format, value);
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
    clearItems();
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
            appendRow({family < jx::FontDescription::kFamilyUnknown ? registry.familyNameOf(family)
                                                                    : jx::ImmutableString(),
                       float(d.sizeQuarters()) / 4.0f, jx::ImmutableString(fontWeightName(d.weightCode())),
                       jx::ImmutableString(fontStyleName(d.style())), int32_t(font->refCount()),
                       int32_t(font->glyphs().size())});
        }
    }
}

int32_t FontRowSource::compare(const FontRow& a, const FontRow& b, int32_t column) {
    switch (column) {
    case kFontName:
        return sign(std::get<kFontName>(a).sv().compare(std::get<kFontName>(b).sv()));
    case kFontSize:
        return sign(double(std::get<kFontSize>(a)) - double(std::get<kFontSize>(b)));
    case kFontBold:
        return sign(std::get<kFontBold>(a).sv().compare(std::get<kFontBold>(b).sv()));
    case kFontItalic:
        return sign(std::get<kFontItalic>(a).sv().compare(std::get<kFontItalic>(b).sv()));
    case kFontRefCount:
        return sign(double(std::get<kFontRefCount>(a)) - double(std::get<kFontRefCount>(b)));
    case kFontFragments:
        return sign(double(std::get<kFontFragments>(a)) - double(std::get<kFontFragments>(b)));
    default:
        return 0;
    }
}

jx::Variant FontRowSource::getItemValue(ItemIndex index, int32_t column) {
    const FontRow* row = tupleOf(index);
    if (!row) return {};
    switch (column) {
    case kFontName:
        return jx::Variant::fromString(jx::ImmutableString(std::get<kFontName>(*row)));
    case kFontSize:
        return text("%g", double(std::get<kFontSize>(*row)));
    case kFontBold:
        return jx::Variant::fromString(jx::ImmutableString(std::get<kFontBold>(*row)));
    case kFontItalic:
        return jx::Variant::fromString(jx::ImmutableString(std::get<kFontItalic>(*row)));
    case kFontRefCount:
        return text("%.0f", double(std::get<kFontRefCount>(*row)));
    case kFontFragments:
        return text("%.0f", double(std::get<kFontFragments>(*row)));
    default:
        return {};
    }
}

void FontRowSource::describeColumn(int32_t column, ColumnInfo& out) {
    if (column < 0 || column >= kColumns) return;
    out.name = jx::ImmutableString(kColumnTitles[column]);
    out.flags = column == 0 ? uint32_t(kColumnExpand) : 0u;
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
