// The CSS engine's style context: sheet attachment by origin, borrowed
// sheets of the parent, generations, the variable merge, media state,
// theme variables, compaction and shutdown.
#include "ui/css/style_engine.h"

#include "ui/css/css_bitmap_cache.h"
#include "ui/css/css_box_paint.h"

#include <algorithm>

#include "base/text_id.h"
#include "ui/css/style_cascade.h"
#include "ui/css/style_loading.h"
#include "ui/css/style_sheet.h"

namespace qv::css {

namespace {
constexpr uint16_t kMinCompactionThreshold = 40000;
constexpr uint16_t kMaxCompactionThreshold = 61440;
} // namespace

EngineStyleContext::EngineStyleContext() : cascade_(makeCascadeState()) {
    defaults = &defaultsBlock_;
    syncDefaults();
    bindImageTable();
}

EngineStyleContext::~EngineStyleContext() {
    // Raster jobs still running complete without touching this context.
    if (imageLoadHub) imageLoadHub->context = nullptr;
    imageLoadHub.reset();
    dropSharedNodes(*this, *cascade_);
    setParent(nullptr);
    detachChildrenBorrowedSheets();
    for (EngineStyleContext* child : children) child->parent = nullptr;
    children.clear();
    releaseSheets();
    CSSBitmapCache::forgetOwner(&images);
    images.releaseAll();
}

void EngineStyleContext::releaseSheets() {
    sheets.clear();
    for (StyleSheet* s : ownedSheets) delete s;
    ownedSheets.clear();
    for (StyleSheet* s : sharedSheets) releaseSharedStyleSheet(sharedStyleSheets(), s);
    sharedSheets.clear();
}

// ---- sheets ----

void EngineStyleContext::insertEntry(SheetEntry entry) {
    // Own entries go after every entry of their origin; borrowed ones
    // after the borrowed entries of their origin only.
    auto before = [](const SheetEntry& v, const SheetEntry& e) {
        if (v.origin != e.origin) return v.origin < e.origin;
        return v.borrowed != 0 && e.borrowed == 0;
    };
    auto at = std::upper_bound(sheets.begin(), sheets.end(), entry, before);
    sheets.insert(at, entry);
}

void EngineStyleContext::attachSheet(StyleSheet* sheet, uint16_t origin, bool owned) {
    if (!sheet) return;
    if (owned) ownedSheets.push_back(sheet);
    insertEntry({sheet, origin, 0});
    rebuildSheetIndexes();
    mergeSheetVariables();
}

void EngineStyleContext::attachSharedSheet(StyleSheet* sheet, uint16_t origin) {
    if (!sheet) return;
    sharedSheets.push_back(sheet);
    insertEntry({sheet, origin, 0});
    rebuildSheetIndexes();
    mergeSheetVariables();
}

void EngineStyleContext::attachBorrowedSheets(const SheetEntry* entries, size_t count) {
    if (!entries || count == 0) return;
    for (size_t i = 0; i < count; ++i) insertEntry({entries[i].sheet, entries[i].origin, 1});
    rebuildSheetIndexes();
    mergeSheetVariables();
}

void EngineStyleContext::detachBorrowedSheets() {
    const size_t before = sheets.size();
    std::erase_if(sheets, [](const SheetEntry& e) { return e.borrowed != 0; });
    if (sheets.size() == before) return;
    rebuildSheetIndexes();
    mergeSheetVariables();
}

void EngineStyleContext::detachChildrenBorrowedSheets() {
    for (EngineStyleContext* child : children) child->detachBorrowedSheets();
}

bool EngineStyleContext::hasOwnSheet(const StyleSheet* sheet) const {
    return std::any_of(sheets.begin(), sheets.end(),
                       [sheet](const SheetEntry& e) { return e.sheet == sheet && !e.borrowed; });
}

// ---- parent and children ----

void EngineStyleContext::setParent(EngineStyleContext* newParent) {
    if (newParent == parent) return;
    EngineStyleContext* old = parent;
    if (newParent) {
        newParent->addRef();
        newParent->children.push_back(this);
    }
    parent = newParent;
    if (old) {
        auto it = std::find(old->children.begin(), old->children.end(), this);
        if (it != old->children.end()) {
            *it = old->children.back();
            old->children.pop_back();
        }
        old->release();
    }
}

// ---- generations ----

void EngineStyleContext::clearStyleCaches(bool releaseNodes) {
    dropSharedNodes(*this, *cascade_, releaseNodes);
    typeSensitivity.clear();
    chainStateCacheElement = nullptr;
    if (!releaseNodes) {
        variantAllocator.trim();
        recordListAllocator.trim();
    }
    ++generation;
}

void EngineStyleContext::bumpGeneration() {
    ++generation;
    clearStyleCaches(true);
    buildTypeSensitivityCache();
    compactionThresholdStale = 1;
    compactionThreshold = kMaxCompactionThreshold;
}

bool EngineStyleContext::needsCompaction() {
    const uint32_t largest = std::max(styleRecordCount, styleNodeCount);
    if (compactionThresholdStale) {
        compactionThreshold =
            uint16_t(std::clamp<uint32_t>(largest + 4096, kMinCompactionThreshold, kMaxCompactionThreshold));
        compactionThresholdStale = 0;
    }
    return largest >= compactionThreshold;
}

void EngineStyleContext::restyleSubtree(CssNode& element) {
    if (cascade_->sharing.empty() && generation == typeSensitivityGeneration) {
        // Nothing cached can hand the subtree its old styles back.
        ++generation;
        typeSensitivityGeneration = generation;
    } else {
        // Shared nodes would come back by their keys: the table goes too.
        clearStyleCaches(true);
        buildTypeSensitivityCache();
    }
    dropSubtreeStyles(element);
}

void EngineStyleContext::dropSubtreeStyles(CssNode& element) {
    element.resolvedGeneration = 0;
    releaseWidgetStyle(element);
    CssNode::restyleOwner(element);
    for (CssNode* c = element.firstChild; c; c = c->nextNode) dropSubtreeStyles(*c);
}

// ---- variables and media state ----

void EngineStyleContext::mergeSheetVariables() {
    clearStyleCaches(true);
    variables.clear();
    for (size_t i = sheets.size(); i-- > 0;)
        if (StyleSheet* s = sheets[i].sheet) variables.mergeSheet(s->customProperties, s, media);
    variables.resolveReferences();
    ++generation;
    resetTheme();
    buildTypeSensitivityCache();
}

void EngineStyleContext::setColorScheme(uint8_t scheme) {
    if (media.colorScheme == scheme) return;
    media.colorScheme = scheme;
    mergeSheetVariables();
}

void EngineStyleContext::setContrast(uint8_t contrast) {
    if (media.contrast == contrast) return;
    media.contrast = contrast;
    mergeSheetVariables();
}

void EngineStyleContext::setReducedMotion(uint8_t on) {
    if (media.reducedMotion == on) return;
    media.reducedMotion = on;
    mergeSheetVariables();
}

void EngineStyleContext::resetTheme() {
    theme = StyleContextTheme();
    syncDefaults();
}

void EngineStyleContext::syncDefaults() {
    defaultsBlock_.defaultFont.word = theme.defaultFont;
    defaultsBlock_.defaultFont.familyId = uint16_t(theme.defaultFontFamily);
    defaultsBlock_.spacing = theme.spacing;
    defaultsBlock_.disabledOpacity = theme.disabledOpacity;
    defaultsBlock_.focusBorder = theme.focusBorderWidth;
    defaultsBlock_.focusBorderColor = theme.focusBorderColor;
    defaultsBlock_.focusBorderOffset = theme.focusBorderOffset;
    defaultsBlock_.textColor = theme.defaultTextColor;
}

void EngineStyleContext::readThemeVariables() {
    css::readThemeVariables(theme, variables);
    syncDefaults();
}

void readThemeVariables(StyleContextTheme& theme, CustomPropertyMap& map) {
    auto follow = [&map](const CustomPropertyEntry* e) {
        if (e && e->value.type == kValueVarRef) return map.find(e->value.payload);
        return e;
    };
    static constexpr QVID kFocusBorder("--focus-border");
    static constexpr QVID kDisabledOpacity("--disabled-opacity");
    if (const CustomPropertyEntry* e = follow(map.find(kFocusBorder.value)))
        if (e->value.type == kValueColor) theme.focusBorderColor = e->value.payload;
    const CustomPropertyEntry* e = follow(map.find(kDisabledOpacity.value));
    if (!e || !e->value.isNumeric()) return;
    const float v = e->value.numeric();
    theme.disabledOpacity = v > 0 ? std::min(v, 1.0f) : 0.0f;
}

// ---- services ----

const ComputedStyle** EngineStyleContext::allocVariantSlots(size_t n) {
    if (n == 0) return nullptr;
    return static_cast<const ComputedStyle**>(
        variantAllocator.allocate(n * sizeof(const ComputedStyle*), alignof(const ComputedStyle*), true));
}

void EngineStyleContext::freeVariantSlots(const ComputedStyle** slots) {
    if (slots) variantAllocator.free(slots);
}

void* EngineStyleContext::allocRecordList(size_t bytes, size_t alignment) {
    return bytes ? recordListAllocator.allocate(bytes, alignment, true) : nullptr;
}

void EngineStyleContext::recordListAllocatorFree(void* list) {
    if (list) recordListAllocator.free(list);
}

uint32_t EngineStyleContext::resolveInheritedColor(const ComputedStyle* style, const CssNode* element) const {
    if (style && style->colorSpecified) return style->color;
    for (const CssNode* a = element ? element->parentNode : nullptr; a; a = a->parentNode) {
        if (a->matchedGeneration != generation || !a->styleVariants) continue;
        const ComputedStyle* base = a->styleVariants->baseVariant();
        if (base && base->colorSpecified) return base->color;
    }
    return theme.defaultTextColor;
}

// ---- shutdown ----

void EngineStyleContext::shutdown() {
    detachChildrenBorrowedSheets();
    clearStyleCaches(false);
    emptyStyleStores();
    releaseSheets();
    setParent(nullptr);
    variables.clear();
    resetTheme();
    releaseImageTable();
    rebuildSheetIndexes();
    ++generation;
}

void installStyleEngine() {
    qv::StyleContext::factory = []() -> qv::StyleContext* { return new EngineStyleContext(); };
    installBoxPainter();
    installBitmapCache();
    installKeyframeStyleAccess();
}

} // namespace qv::css
