#include "devtools/resources/debug_icon_font.h"

#include "base/font_registry.h"
#include "base/virtual_file_system.h"

namespace qv {

namespace {

// Weight 400, normal style, normal stretch.
constexpr uint32_t kRegularStyle = 5u | (1u << 5) | (5u << 7);

bool familyKnown(const FontRegistry& registry) {
    const uint16_t id = registry.familyIdOf(kDebugIconFamily);
    if (id == FontRegistry::kUnknown || id == FontRegistry::kUnset) return false;
    const FontRegistry::Family* family = registry.familyAt(id);
    return family && !family->sources.empty();
}

} // namespace

bool ensureDebugIconFont(FontRegistry& registry) {
    const jx::VirtualFileSystem files = jx::virtualFileSystem();
    if (!files.stat(kDebugIconFontPath).exists())
        files.addMemoryFile(kDebugIconFontPath, kDebugIconFontData, int64_t(kDebugIconFontSize));
    if (!familyKnown(registry)) registry.addFont(kDebugIconFamily, kRegularStyle, kDebugIconFontPath, 0);
    return familyKnown(registry);
}

} // namespace qv
