/*
 * Turns family names and packed style keys into faces and sized fonts. Names become 16-bit ids
 * that index a growing family table; an id plus style bits forms the face key under which faces
 * are cached, and each face holds its fonts by size. A request runs from getFont to findFace,
 * which tries the cache, then the back ends in list order, then the default font and the dummy
 * face, as the flags allow. Back ends have to be listed before the first system font query,
 * because that answer is kept. Cached faces belong to the registry and may sit there with no
 * reference until collectUnusedFaces removes them.
 */
#include "base/font_registry.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "base/logger.h"
#include "base/text_functions.h"
#include "base/text_id.h"

namespace qv {

namespace {

constexpr uint32_t kFamilyShift = 11;
constexpr uint32_t kFamilyMask = 0xFFFFu << kFamilyShift;
constexpr uint32_t kFaceBits = jx::FontDescription::kFaceBitsMask;

uint32_t familyBits(uint32_t key) {
    return (key & kFamilyMask) >> kFamilyShift;
}
// The family is stored plus one so that zero can mean no family: kUnset (0xFFFF) wraps to 0 and
// kUnknown (0xFFFE) becomes 0xFFFF. Family 3 with face bits 0x2A5 gives (4 << 11) | 0x2A5 =
// 0x22A5.
uint32_t withFamily(uint32_t key, uint16_t family) {
    return (key & ~kFamilyMask) | ((uint32_t(uint16_t(family + 1)) << kFamilyShift) & kFamilyMask);
}
uint32_t fillStyleDefaults(uint32_t bits) {
    jx::FontDescription d;
    d.word = bits;
    d.fillDefaults();
    return d.word;
}
// Weight 5, style 1, stretch 5.
constexpr uint32_t kDefaultFaceBits = 5u | (1u << 5) | (5u << 7);
// 12 points with the default weight, style and stretch.
constexpr uint32_t kSystemFontWord = 0x182A5u;

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::atomic<bool> gDummyWarningWritten{false};

} // namespace

// One style step weighs as much as seven weight steps or eight stretch steps. Weight 7 against 5
// gives 2/7, which scales and rounds to 29; stretch 3 against 5 as well adds 0.25 and makes 54; a
// style one step apart alone gives 100.
int32_t FontRegistry::Family::matchScore(uint32_t a, uint32_t c) {
    const jx::FontDescription ra{a, kUnset, 0}, rc{c, kUnset, 0};
    auto differ = [](uint32_t x, uint32_t y) { return x && y && x != y; };
    auto gap = [](uint32_t x, uint32_t y) { return float(x > y ? x - y : y - x); };
    float distance = 0;
    if (differ(ra.weightCode(), rc.weightCode()))
        distance += gap(ra.weightCode(), rc.weightCode()) * 0.14285715f;
    if (differ(ra.style(), rc.style())) distance += gap(ra.style(), rc.style());
    if (differ(ra.stretch(), rc.stretch())) distance += gap(ra.stretch(), rc.stretch()) * 0.125f;
    return int32_t(std::round(distance * 100.0f));
}

// The result points into sources, so it must not be kept across an addFont for this family.
const FontRegistry::Source* FontRegistry::Family::matchFace(uint32_t style) const {
    const Source* best = nullptr;
    int32_t bestScore = 0;
    for (const Source& s : sources) {
        const int32_t score = matchScore(style, s.style);
        if (score == 0) return &s;
        // The test for a null best lets the first source in whatever its score, since bestScore
        // starts at 0 and no later score could be below that.
        if (!best || score < bestScore) best = &s, bestScore = score;
    }
    return best;
}

FontRegistry::~FontRegistry() {
    shutdown();
}

void FontRegistry::initialize() {
    initialized_ = true;
    // The order of the two calls sets the priority: every search over the back ends starts at the
    // front of the list, so the system back end is asked first.
    FontBackendMakers& makers = fontBackendMakers();
    if (makers.system)
        if (FontRendererI* r = makers.system()) addRenderer(r);
    if (makers.portable)
        if (FontRendererI* r = makers.portable()) addRenderer(r);
}

void FontRegistry::shutdown() {
    initialized_ = false;
    // Faces go before the back ends because each face and its fonts keep a plain pointer to the
    // back end that made them. Reference counts are not consulted, so nobody may use a face or
    // font after this. Families, their ids and the default fonts stay.
    for (auto& entry : faces_) delete entry.second;
    faces_.clear();
    dummy_.reset();
    renderers_.deleteAll();
}

void FontRegistry::addRenderer(FontRendererI* renderer) {
    if (renderer) renderers_.addLast(renderer);
}

void FontRegistry::addFont(jx::StringView name, uint32_t style, jx::StringView path, int32_t faceIndex) {
    uint16_t id = familyIdOfOrAdd(name);
    // An empty name arrives here as kUnset and a full table as kUnknown; both are dropped without
    // a report.
    if (id >= kUnknown) return;
    Source source;
    source.style = fillStyleDefaults(style & kFaceBits);
    source.path = jx::FilePath::fromView(path);
    source.faceIndex = faceIndex;
    // Repeated calls for one name collect in the same family. A face already cached for that
    // family is still answered from the cache, so a source added later does not change it.
    families_[id].sources.push_back(std::move(source));
}

uint16_t FontRegistry::familyIdOf(jx::StringView name) const {
    if (name.empty()) return kUnset;
    // The lookup is exact, including case, unlike the generic names in findFamily.
    auto it = familyMap_.find(std::string(name.sv()));
    return it == familyMap_.end() ? kUnknown : it->second;
}

uint16_t FontRegistry::familyIdOfOrAdd(jx::StringView name) {
    uint16_t id = familyIdOf(name);
    // An empty name also leaves here, as kUnset, so no nameless family is created.
    if (id != kUnknown) return id;
    // The last id handed out is 0xFFFD, which keeps 0xFFFE and 0xFFFF free for their special
    // meanings.
    if (families_.size() >= kUnknown) return kUnknown;
    // The id is the index the family is about to get, so it has to be taken before the push.
    // Entries are not removed or reordered, which keeps ids and the keys built from them valid.
    id = static_cast<uint16_t>(families_.size());
    Family family;
    family.name = jx::ImmutableString(name);
    family.id = id;
    families_.push_back(std::move(family));
    familyMap_.emplace(std::string(name.sv()), id);
    // emplace leaves an existing entry alone, so if two names had the same id value, the first
    // family would keep it.
    familyIdMap_.emplace(::QVID(name).value, id);
    // Families that come in through addFont count here too.
    ++addedCount_;
    return id;
}

jx::ImmutableString FontRegistry::familyNameOf(uint16_t id) const {
    if (id == kUnknown) return jx::ImmutableString::fromStaticCString("unknown");
    // kUnset falls through to the empty name, because the table cannot grow large enough to
    // contain that index.
    if (id < families_.size()) return families_[id].name;
    return {};
}

// The pointer goes stale when a family is added, since the vector may move its entries.
const FontRegistry::Family* FontRegistry::familyAt(uint16_t id) const {
    return id < kUnknown && id < families_.size() ? &families_[id] : nullptr;
}

// Offers a name to every back end; the first face found makes the name a
// family. kUnknown when no back end knows it.
uint16_t FontRegistry::familyOfRenderers(jx::StringView name) {
    for (FontRendererI* r = renderers_.first(); r; r = jx::LinkOf<FontRendererI>::elementOf(r->next)) {
        Face* face = r->createFaceByName(name, kDefaultFaceBits);
        if (!face) continue;
        uint16_t id = familyIdOfOrAdd(name);
        // kUnset rather than kUnknown tells findFamily that the table is full, so that it stops
        // instead of trying further names. The face has not been stored yet and must be deleted
        // here.
        if (id >= kUnknown) {
            delete face;
            return kUnset;
        }
        // The face was made before its family had an id. Its key must be completed before
        // storeFace, which files it under that key.
        face->setKey(withFamily(face->key(), id));
        face->setFamilyFlag(families_[id].faceFlags);
        // No reference is added, so collectUnusedFaces may delete this face again; the family
        // stays and createFace can make another.
        storeFace(face);
        return id;
    }
    return kUnknown;
}

// Walks the list from left to right and returns at the first name that resolves.
uint16_t FontRegistry::findFamily(jx::StringView list) {
    if (list.empty()) return kUnknown;
    const char* p = list.data();
    const char* end = p + list.length();
    while (p < end) {
        while (p < end && isBlank(*p)) ++p;
        const char* itemStart = p;
        const char* itemEnd;
        // Inside quotes, commas and blanks belong to the name: the list "A, B", serif has the
        // items A, B and serif. A missing closing quote takes the rest of the list as the name.
        if (p < end && (*p == '"' || *p == '\'')) {
            char quote = *p++;
            itemStart = p;
            while (p < end && *p != quote) ++p;
            itemEnd = p;
            while (p < end && *p != ',') ++p; // skip to the separator
        } else {
            while (p < end && *p != ',') ++p;
            itemEnd = p;
            while (itemEnd > itemStart && isBlank(itemEnd[-1])) --itemEnd;
        }
        if (p < end) ++p; // the comma
        jx::StringView item(itemStart, size_t(itemEnd - itemStart));
        // Empty items, such as those between two commas, are skipped.
        if (item.empty()) continue;
        // Generic names are compared after the quotes are removed, so a quoted one counts as
        // generic too. They end the search even if their answer is not a usable family; later
        // names are not tried.
        if (jx::equalsIgnoreCase(item, "system-ui")) return systemUIFont().familyId;
        if (jx::equalsIgnoreCase(item, "ui-monospace")) return systemMonospaceFont().familyId;
        if (jx::equalsIgnoreCase(item, "monospace")) {
            if (defaultMonospace_.familyId < kUnknown) return defaultMonospace_.familyId;
            return systemMonospaceFont().familyId;
        }
        if (jx::equalsIgnoreCase(item, "sans-serif") || jx::equalsIgnoreCase(item, "serif") ||
            jx::equalsIgnoreCase(item, "cursive") || jx::equalsIgnoreCase(item, "fantasy")) {
            if (defaultFont_.familyId < kUnknown) return defaultFont_.familyId;
            return systemUIFont().familyId;
        }
        // Registered families come before the back ends, so a known name costs no new face.
        auto it = familyMap_.find(std::string(item.sv()));
        if (it != familyMap_.end()) return it->second;
        uint16_t id = familyOfRenderers(item);
        if (id == kUnset) return kUnset; // no room for another family
        if (id != kUnknown) return id;
    }
    return kUnknown;
}

uint16_t FontRegistry::genericFamily(::QVID id) {
    static const char* const kGenerics[] = {"system-ui", "ui-monospace", "monospace", "sans-serif",
                                            "serif",     "cursive",      "fantasy"};
    // An id carries no text to parse, so it is compared with the ids of the generic names. Other
    // ids are looked up among registered families without asking the back ends.
    for (const char* name : kGenerics)
        if (::QVID(name) == id) return findFamily(name);
    auto it = familyIdMap_.find(id.value);
    return it == familyIdMap_.end() ? kUnknown : it->second;
}

void FontRegistry::setDefaultFont(jx::StringView name, double size) {
    jx::FontDescription d;
    // Takes one exact name, not a list. The family must already be registered, otherwise the
    // default gets kUnknown, which findFamily passes over.
    d.familyId = familyIdOf(name);
    d.setSize(std::clamp(size, 0.0, jx::FontDescription::kMaxSize));
    d.fillDefaults();
    defaultFont_ = d;
}

void FontRegistry::setDefaultMonospace(jx::StringView name, double size) {
    jx::FontDescription d;
    d.familyId = familyIdOf(name);
    d.setSize(std::clamp(size, 0.0, jx::FontDescription::kMaxSize));
    d.fillDefaults();
    defaultMonospace_ = d;
}

jx::FontDescription FontRegistry::defaultMonospaceScaled(uint32_t ratio) const {
    uint32_t high = ratio >> 16, low = ratio & 0xFFFF;
    jx::FontDescription d = defaultMonospace_;
    // Equal halves keep the size; a zero denominator has no meaning and keeps it too.
    if (high == low || low == 0) return d;
    // A ratio of 0x000D0010 is 13/16 and turns a default size of 16 into 13.
    d.setSize(std::clamp(d.size() * double(high) / double(low), 0.0, jx::FontDescription::kMaxSize));
    return d;
}

// The family that a generic name stands for on this system, asked of the
// back ends (not of findFamily, where the generic names lead back here).
jx::FontDescription FontRegistry::systemFont(jx::FontDescription& cache, const char* /*platformList*/,
                                             const char* generic, uint16_t fallbackFamily) {
    uint16_t family = kUnknown;
    for (FontRendererI* r = renderers_.first(); r && family >= kUnknown;
         r = jx::LinkOf<FontRendererI>::elementOf(r->next)) {
        jx::ImmutableString name = r->genericFamilyName(generic);
        if (name.empty()) continue;
        auto it = familyMap_.find(std::string(name.sv()));
        // kUnset and kUnknown both keep the loop going, so a later back end may still supply the
        // family.
        family = it != familyMap_.end() ? it->second : familyOfRenderers(name);
    }
    if (family >= kUnknown) family = fallbackFamily;
    cache = jx::FontDescription{kSystemFontWord, family, 0};
    return cache;
}

jx::FontDescription FontRegistry::systemUIFont() {
    if (systemUISet_) return systemUI_;
    // The first answer is final: back ends or a default font added later do not change it.
    systemUISet_ = true;
    return systemFont(systemUI_, "Segoe UI", "sans-serif", defaultFont_.familyId);
}

jx::FontDescription FontRegistry::systemMonospaceFont() {
    if (systemMonospaceSet_) return systemMonospace_;
    systemMonospaceSet_ = true;
    return systemFont(systemMonospace_, "Cascadia Code, Cascadia Mono, Consolas", "monospace",
                      defaultMonospace_.familyId);
}

void FontRegistry::ensureDefaults() {
    if (defaultFont_.isUnset()) defaultFont_ = systemUIFont();
    if (defaultMonospace_.isUnset()) defaultMonospace_ = systemMonospaceFont();
}

// Takes ownership of the face. Another face under the same key is deleted whatever its reference
// count, so callers look in the cache before they make one.
void FontRegistry::storeFace(Face* face) {
    auto it = faces_.find(face->key());
    if (it != faces_.end()) {
        if (it->second != face) delete it->second;
        it->second = face;
    } else {
        faces_.emplace(face->key(), face);
    }
}

Face* FontRegistry::createFace(uint32_t key) {
    uint32_t bits = familyBits(key);
    // Rejects no family (0), the unknown family (0xFFFF) and ids beyond the table. Key 0x22A5 has
    // family bits 4 and so reads entry 3.
    if (bits == 0 || bits - 1 >= kUnknown || bits - 1 >= families_.size()) return nullptr;
    const Family& family = families_[bits - 1];
    const Source* source = family.matchFace(key & kFaceBits);
    // Each back end in turn: by the family's name, then the file of the
    // family's best face entry.
    for (FontRendererI* r = renderers_.first(); r; r = jx::LinkOf<FontRendererI>::elementOf(r->next)) {
        Face* face = r->createFaceByName(family.name, key);
        // A file tried by an earlier back end wins over an installed family of a later one.
        if (!face && source) face = r->createFaceFromFile(source->path.view(), source->faceIndex, key);
        if (!face) continue;
        face->setFamilyFlag(family.faceFlags);
        storeFace(face);
        // This reference is the caller's; the cache itself holds none.
        face->addRef();
        return face;
    }
    return nullptr;
}

Face* FontRegistry::findFace(uint32_t key, uint32_t flags) {
    // Filling unset style fields first lets a request that omits them share the cached face of one
    // that spells them out. The filled word is ORed in whole, so it must not set bits above bit
    // 10, where the family lies.
    key = (key & ~kFaceBits) | fillStyleDefaults(key & kFaceBits);
    const jx::FontDescription& def = defaultFont_;
    bool defaultUsable =
        def.familyId != kUnset && def.weightCode() && def.style() && def.stretch() && def.sizeQuarters();
    uint32_t family = familyBits(key);
    bool unknown = family == 0xFFFF;
    // A request without a family takes the default family here but keeps its own style. An unknown
    // family does so only when the dummy is not allowed: flags 3 lead to the default family, while
    // flags 7 pass every later step and end at the dummy face.
    if (((unknown && (flags & kFallbackToDefault) && !(flags & kFallbackToDummy)) ||
         (family == 0 && (flags & kFallbackToDefault))) &&
        defaultUsable) {
        key = withFamily(key, def.familyId);
        family = familyBits(key);
        // Computed again because the default font's family may itself be kUnknown.
        unknown = family == 0xFFFF;
    }
    auto it = faces_.find(key);
    if (it != faces_.end()) {
        it->second->addRef();
        return it->second;
    }
    if ((flags & kCreate) && family != 0 && !unknown)
        if (Face* face = createFace(key)) return face;
    // Reached when the wanted face is neither cached nor could be made. This uses the default
    // font's full key, so the requested style is lost, and a missing default face is made even
    // without kCreate.
    if ((flags & kFallbackToDefault) && !unknown && defaultUsable) {
        uint32_t defKey = def.key();
        auto d = faces_.find(defKey);
        if (d != faces_.end()) {
            d->second->addRef();
            return d->second;
        }
        if (Face* face = createFace(defKey)) return face;
    }
    if (!(flags & kFallbackToDummy)) return nullptr;
    // exchange comes last in the condition, so the flag is used up only when the warning is really
    // due. It is shared by the whole process, which limits the text to one output.
    if ((families_.empty() || !defaultUsable) && !gDummyWarningWritten.exchange(true))
        jx::outputText("Warning: No fonts registered. Using dummy font fallback.\n");
    // The dummy face is a member and not in faces_, so the collection and ageing passes below do
    // not touch it.
    dummy_.face().addRef();
    return &dummy_.face();
}

Font* FontRegistry::getFont(jx::FontDescription d, uint32_t flags) {
    // Just kUnset is replaced; an unknown family goes on to findFace, where the flags decide.
    if (d.familyId == kUnset) d.familyId = defaultFont_.familyId;
    if (d.sizeQuarters() == 0) d.setSizeQuarters(defaultFont_.sizeQuarters());
    d.fillDefaults();
    // Last resort when neither the request nor the default font has a size.
    if (d.sizeQuarters() == 0) d.setSize(12.0);
    Face* face = findFace(d.key(), flags);
    if (!face) return nullptr;
    // Back ends store the fonts they make in the face.
    const float size = float(d.size());
    Font* font = face->findFontOfSize(size);
    if (!font && (flags & kCreate) && face->renderer()) font = face->renderer()->createFont(*face, size);
    if (font) font->addRef();
    // Gives back the reference that findFace added. The caller receives one on the font alone.
    Face::releaseRef(face);
    return font;
}

Font* FontRegistry::getFontOfFamily(uint32_t key, double size, uint32_t flags) {
    jx::FontDescription d;
    d.setFromPacked(key);
    // A negative size becomes 0, which getFont treats as unset and replaces with the default size.
    d.setSize(std::clamp(size, 0.0, jx::FontDescription::kMaxSize));
    return getFont(d, flags);
}

bool FontRegistry::collectUnusedFaces() {
    bool removed = false;
    for (auto it = faces_.begin(); it != faces_.end();) {
        if (!it->second || it->second->refCount() <= 0) {
            delete it->second;
            // erase invalidates the current iterator, so the loop continues from the one it
            // returns.
            it = faces_.erase(it);
            removed = true;
        } else {
            ++it;
        }
    }
    return removed;
}

bool FontRegistry::updateGlyphCaches(int64_t frame) {
    bool deleted = false;
    for (auto& entry : faces_) {
        Face* face = entry.second;
        if (!face) continue;
        for (Face::FontEntry& s : face->fonts()) {
            if (!s.font) continue;
            // Renewed use clears the mark, so the idle time starts over. Since -1 stands for in
            // use, frame numbers must not be negative.
            if (s.font->refCount() > 0) {
                s.idleSince = -1;
            } else if (s.idleSince < 0) {
                s.idleSince = frame;
            } else if (frame - s.idleSince > kFontIdleFrames - 1) {
                s.font->dropAtlasGlyphs();
                delete s.font;
                // The slot stays in the list as null, to be refilled by a later font of the face;
                // removing it would disturb the running loop.
                s.font = nullptr;
                s.idleSince = -1;
                deleted = true;
            }
        }
    }
    return deleted;
}

} // namespace qv
