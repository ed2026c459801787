#pragma once
// FontRegistry: font family names and font descriptions to faces and sized
// fonts. It keeps the registered families with the files that serve their
// styles, resolves CSS family lists with generic names, holds the default
// UI and monospace fonts, caches faces by key and fonts by size, and asks
// its font back ends for faces from files or installed families. One
// registry lives in the process environment; it belongs to the UI thread.
//
// Family ids are 16-bit: 0..0xFFFD index the families, 0xFFFE is the
// unknown family (a name nothing matched), 0xFFFF no family.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/file_path.h"
#include "base/font_description.h"
#include "base/font_face.h"
#include "base/font_renderer_dummy.h"
#include "base/immutable_string.h"
#include "base/link_list.h"
#include "base/text_id.h"

namespace qv {

class FontRegistry {
public:
    static constexpr uint16_t kUnset = jx::FontDescription::kFamilyUnset;
    static constexpr uint16_t kUnknown = jx::FontDescription::kFamilyUnknown;

    // Flags of findFace and getFont.
    enum : uint32_t {
        kFallbackToDefault = 1,
        kCreate = 2,
        kFallbackToDummy = 4,
    };
    // Frames an unused sized font is kept.
    static constexpr int64_t kFontIdleFrames = 240;

    struct Source {
        jx::ImmutableString reserved;
        uint32_t style = 0; // weight, style and stretch bits, defaults filled
        jx::FilePath path;
        int32_t faceIndex = 0;
    };
    struct Family {
        jx::ImmutableString name;
        std::vector<Source> sources;
        uint16_t id = 0;
        uint8_t reserved = 0;
        uint8_t faceFlags = 1;

        // The source nearest to a style word (weight, style and stretch in
        // bits 0-10), or null without sources: weight codes count one
        // seventh per step, style codes one per step, stretch codes one
        // eighth; unset fields on either side count nothing. The first
        // source of score 0 is taken at once, ties keep the earlier source.
        const Source* matchFace(uint32_t style) const;
        // The distance score of one source's style to a requested style.
        static int32_t matchScore(uint32_t requested, uint32_t candidate);
    };

    FontRegistry() = default;
    ~FontRegistry();
    FontRegistry(const FontRegistry&) = delete;
    FontRegistry& operator=(const FontRegistry&) = delete;

    // Sets the initialised flag and adds the system and the portable back
    // end, in that order (each when its maker is installed).
    void initialize();
    // Deletes every face and every back end and resets the dummy back end.
    void shutdown();
    bool isInitialized() const { return initialized_; }

    // Adds a back end at the end of the list; the registry owns it.
    void addRenderer(FontRendererI* renderer);
    int32_t rendererCount() const { return renderers_.count(); }

    void addFont(jx::StringView name, uint32_t style, jx::StringView path, int32_t faceIndex);
    uint16_t familyIdOf(jx::StringView name) const;
    uint16_t familyIdOfOrAdd(jx::StringView name);
    jx::ImmutableString familyNameOf(uint16_t id) const;
    const Family* familyAt(uint16_t id) const;
    size_t familyCount() const { return families_.size(); }
    // Families added by name lookups.
    uint32_t addedFamilyCount() const { return addedCount_; }

    // A CSS font-family list to a family id (kUnknown when nothing matches).
    uint16_t findFamily(jx::StringView list);
    // The family of a name's text id; generic names as findFamily answers them.
    uint16_t genericFamily(::QVID id);

    void setDefaultFont(jx::StringView name, double size);
    void setDefaultMonospace(jx::StringView name, double size);
    jx::FontDescription defaultFont() const { return defaultFont_; }
    jx::FontDescription defaultMonospace() const { return defaultMonospace_; }
    // ratio: numerator in the high 16 bits, denominator in the low 16 bits.
    jx::FontDescription defaultMonospaceScaled(uint32_t ratio) const;
    jx::FontDescription systemUIFont();
    jx::FontDescription systemMonospaceFont();
    void ensureDefaults();

    // Each answer carries one added reference (null when nothing is found).
    // Font sizes are pixels (quarter pixels in descriptions).
    Face* findFace(uint32_t key, uint32_t flags);
    Font* getFont(jx::FontDescription description, uint32_t flags);
    Font* getFontOfFamily(uint32_t key, double size, uint32_t flags);

    const std::unordered_map<uint32_t, Face*>& faceList() const { return faces_; }
    // Deletes faces nobody references; true when one went.
    bool collectUnusedFaces();
    // Ages unused sized fonts and deletes those unused for 240 frames; true
    // when one was deleted.
    bool updateGlyphCaches(int64_t frame);

    float scale() const { return scale_; }
    void setScale(float scale) { scale_ = scale; }

    FontRendererDummy& dummyRenderer() { return dummy_; }

private:
    Face* createFace(uint32_t key);
    void storeFace(Face* face);
    jx::FontDescription systemFont(jx::FontDescription& cache, const char* platformList, const char* generic,
                                   uint16_t fallbackFamily);
    uint16_t familyOfRenderers(jx::StringView name);

    std::unordered_map<std::string, uint16_t> familyMap_;
    std::unordered_map<uint32_t, uint16_t> familyIdMap_;
    std::unordered_map<uint32_t, Face*> faces_;
    jx::FontDescription defaultFont_{0, kUnset, 0};
    jx::FontDescription defaultMonospace_{0, kUnset, 0};
    std::vector<Family> families_;
    jx::LinkListOf<FontRendererI> renderers_;
    FontRendererDummy dummy_;
    jx::FontDescription systemUI_{0, kUnset, 0};
    jx::FontDescription systemMonospace_{0, kUnset, 0};
    bool systemUISet_ = false;
    bool systemMonospaceSet_ = false;

    float scale_ = 1.0f;
    bool initialized_ = false;
    uint32_t addedCount_ = 0;
};

// The registry's family entry: its name and the files of its styles.
using FontFamily = FontRegistry::Family;

// The process environment's registry.
FontRegistry& processFontRegistry();

} // namespace qv
