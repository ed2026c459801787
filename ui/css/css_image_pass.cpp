// The image registration pass of a parse: every url() a sheet names is
// registered with the context, the size hints of background rules are
// handed on, images of repeating rules become textures of their own (so
// the GPU can wrap them), and the pending images are decoded.
#include <algorithm>
#include <unordered_set>
#include <vector>

#include "base/text_id.h"
#include "ui/css/css_parser.h"
#include "ui/css/style_engine.h"
#include "ui/css/style_sheet.h"

namespace qv::css {

namespace {

// Decides which background images need a repeating texture by comparing selector hashes, without
// matching any element. registerBackgroundImages walks the rules twice: the first walk collects
// the subject keys of rules that set a repeat value, the second applies them to the rules that
// name images, so a rule can affect an image rule that stands before it. registerUrl is a separate
// path that hands one url to the context and to the dependency record.
constexpr uint8_t kPropImage = 41, kPropRepeat = 42, kPropSize = 43, kPropSizeY = 44, kPropLayers = 47;

// 1 repeats, 0 does not, -1 no background-repeat of its own (the last wins).
int ruleRepeat(const StyleSheet& sheet, const RuleRecord& rule) {
    int repeat = -1;
    for (uint32_t d = rule.firstDeclaration; d < uint32_t(rule.firstDeclaration) + rule.declarationCount;
         ++d) {
        // A range running past the table is cut short; what was read before that point still
        // counts.
        if (d >= sheet.declarations.size()) break;
        const Declaration& decl = sheet.declarations[d];
        if (decl.property != kPropRepeat) continue;
        const uint32_t k = decl.value.payload;
        // Any other keyword, or a value that is not a keyword, counts as not repeating: 23
        // followed by 26 in one rule gives 0.
        repeat = decl.value.type == kValueKeyword && (k == 23 || k == 24 || k == 25) ? 1 : 0;
    }
    return repeat;
}

// The non-negated type, class and id hashes of the rule's subject compound.
std::vector<uint32_t> subjectKeys(const StyleSheet& sheet, const RuleRecord& rule, bool& plainUniversal) {
    std::vector<uint32_t> keys;
    plainUniversal = false;
    // An index outside its table gives no keys and leaves plainUniversal false, so the caller sees
    // a keyless rule.
    if (rule.selector >= sheet.selectors.size()) return keys;
    const SelectorRecord& sel = sheet.selectors[rule.selector];
    const size_t last = size_t(sel.firstCompound) + sel.compoundCount;
    if (sel.compoundCount == 0 || last > sheet.compounds.size()) return keys;
    const CompoundSelector& c = sheet.compounds[last - 1];
    if (size_t(c.firstSimple) + c.simpleCount > sheet.simpleSelectors.size()) return keys;
    // `.p *` yields no keys either but stays false here, so its no-repeat is not taken to cover
    // the whole sheet.
    bool universal = sel.compoundCount == 1 && sel.pseudoElement == 0;
    for (uint32_t i = 0; i < c.simpleCount; ++i) {
        const SimpleSelector& s = sheet.simpleSelectors[c.firstSimple + i];
        const uint8_t kind = s.kind();
        if (s.flags != 0 || kind != kSimpleUniversal) universal = false;
        // The kind is mixed into the top three bits to keep a class and an id with equal hashes
        // apart.
        if (!s.negated() && (kind == kSimpleType || kind == kSimpleClass || kind == kSimpleId))
            keys.push_back(uint32_t(kind) << 29 ^ s.value);
    }
    plainUniversal = universal;
    return keys;
}

// 0 means no usable hint: a value in another unit adds nothing to the caller's maximum.
float pxSize(const StyleValue& v) {
    if (v.type == kValueFloat && v.unit == kUnitPx) return v.asFloat();
    if (v.type == kValueInt && v.unit == kUnitPx) return float(v.asInt());
    return 0;
}

} // namespace

void registerBackgroundImages(StyleSheet& sheet, EngineStyleContext& context, bool deferImageWork) {
    std::unordered_set<uint32_t> repeating, nonRepeating;
    bool keylessRuleRepeats = false, universalRuleNoRepeat = false;
    for (const RuleRecord& rule : sheet.rules) {
        if (rule.declarationCount == 0) continue;
        const int repeat = ruleRepeat(sheet, rule);
        if (repeat < 0) continue;
        bool universal = false;
        const std::vector<uint32_t> keys = subjectKeys(sheet, rule, universal);
        if (keys.empty()) {
            // A keyless repeating rule could apply to any element, so one is enough to mark every
            // image of the sheet as repeated.
            if (repeat == 1) keylessRuleRepeats = true;
            if (repeat == 0 && universal) universalRuleNoRepeat = true;
        }
        for (uint32_t k : keys) (repeat ? repeating : nonRepeating).insert(k);
    }
    std::vector<uint32_t> used, repeated;
    for (const RuleRecord& rule : sheet.rules) {
        if (rule.declarationCount == 0) continue;
        uint32_t image = 0;
        float size = 0;
        std::vector<uint32_t> images;
        for (uint32_t d = rule.firstDeclaration; d < uint32_t(rule.firstDeclaration) + rule.declarationCount;
             ++d) {
            if (d >= sheet.declarations.size()) break;
            const Declaration& decl = sheet.declarations[d];
            if (decl.property == kPropImage && decl.value.type == kValueIdent) image = decl.value.payload;
            if (decl.property == kPropLayers && decl.value.type == kValueInt)
                for (const BackgroundLayer& l : sheet.backgroundLayers(uint16_t(decl.value.payload)))
                    if (l.imageKey) images.push_back(l.imageKey);
            // The larger side becomes the hint: 32px and 48px give 48, 32px and 50% give 32.
            if (decl.property == kPropSize || decl.property == kPropSizeY)
                size = std::max(size, pxSize(decl.value));
        }
        if (image) images.push_back(image);
        if (images.empty()) continue;
        const int own = ruleRepeat(sheet, rule);
        bool repeats = own == 1;
        if (own != 1) {
            bool universal = false;
            const std::vector<uint32_t> keys = subjectKeys(sheet, rule, universal);
            const auto inSet = [&keys](const std::unordered_set<uint32_t>& set) {
                return std::any_of(keys.begin(), keys.end(),
                                   [&set](uint32_t k) { return set.count(k) != 0; });
            };
            // With no repeat value of its own, an image repeats unless a universal or key-sharing
            // rule turns that off; a repeating rule that shares a key overrides both. An image on
            // `.a` with no-repeat on another `.a` gives false, but a further `div.a` that repeats
            // puts the key of `.a` in the repeating set and gives true. One shared key suffices,
            // even if no element matches both rules.
            repeats = (own < 0 && !universalRuleNoRepeat && !inSet(nonRepeating)) || keylessRuleRepeats ||
                      inSet(repeating);
        }
        for (uint32_t key : images) {
            used.push_back(key);
            if (repeats) repeated.push_back(key);
        }
        // Only the rule's main image gets the hint; layer images are promoted without one.
        if (image && size > 0) context.setImageSize(image, size);
    }
    // Duplicates are kept, so a key named by three rules is passed three times. Both promotion
    // loops must finish before the decoding below.
    for (uint32_t key : used) context.promoteImageToTexture(key, deferImageWork, false);
    for (uint32_t key : repeated) context.promoteImageToTexture(key, deferImageWork, true);
    if (!deferImageWork) context.decodePendingImages();
}

void CSSParser::registerUrl(std::string_view url) {
    // The cast gives null for a null context as well as for one of another type; the url is then
    // still recorded as a dependency.
    if (auto* engine = dynamic_cast<EngineStyleContext*>(context))
        engine->registerImage(url, url, engine->imageMode(QVID(url).value), false, true);
    if (dependencies)
        dependencies->urls.push_back(jx::ImmutableString(jx::StringView(url.data(), url.size())));
}

} // namespace qv::css
