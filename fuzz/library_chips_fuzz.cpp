// A preset metadata file (.library) of any bytes read into a library of a
// few presets, then as far as the preset manager's chips: the chips and
// tag buttons stand for the vocabulary's first tags, never more than the
// manager's bound, only tags some preset carries (or that are on) get a
// placed chip, the placed chips stay in the row without overlapping, the
// "+N" chip counts every such tag without a placed chip, and the tag menu
// of those is bounded.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "editor_shell/preset_manager.h"
#include "presets/preset_library.h"
#include "testing/process_env/least_process_env.h"
#include "ui/core/widget_context.h"

namespace {

void fail(const char* what) {
    std::fprintf(stderr, "library chips fuzz: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static kmo_test::LeastProcessEnv env;
    qv::ScopedWidgetContext scoped;
    qva::PresetLibrary library;
    qva::configureLibrary(library);
    qva::LibraryData& d = library.data;
    d.banks.push_back({});
    d.banks[0].id = d.banks[0].name = "User";
    for (const char* key : {"A.ostrelpreset", "Pads/B.ostrelpreset", "factory:Factory/Init"}) {
        qva::PresetRec p;
        p.key = key;
        p.name = key;
        p.bank = 0;
        d.presets.push_back(p);
    }
    d.fieldDefs = library.fieldDefs;
    for (const std::string& t : library.suggestedTags) d.tagIndex(t, true);
    d.readMetadataText(std::string_view(reinterpret_cast<const char*>(data), size));
    d.rebuildBankLists();
    if (d.tagNames.size() > 0xFFFF) fail("more tags than an index holds");

    qv::PresetManager m;
    m.library = &library;
    m.setRect({0, 0, 1400, 300});
    m.refreshFromLibrary();
    m.layoutPanel();
    const size_t tags = d.tagNames.size();
    const size_t built = std::min(tags, qv::PresetManager::kMaxTagWidgets);
    if (m.chipButtons.size() != built || m.tagButtons.size() != built) fail("chips beyond the bound");
    if (m.shownChips.size() != tags) fail("the shown tags are not the vocabulary's");
    size_t shownTags = 0;
    for (bool shown : m.shownChips) shownTags += shown ? 1 : 0;
    size_t placed = 0;
    int32_t right = 0;
    const int32_t limit = m.makeTagButton->getRect().x;
    for (size_t i = 0; i < built; ++i) {
        qv::QVButton* chip = m.chipButtons[i];
        if (chip->getText().sv() != d.tagNames[i]) fail("a chip names another tag");
        const jx::Rect r = chip->getRect();
        if (r.width == 0) continue;
        if (!m.shownChips[i]) fail("a chip of a tag no preset carries");
        ++placed;
        if (r.x < right || r.x + r.width > limit) fail("a chip overlaps or leaves the row");
        right = r.x + r.width;
    }
    const jx::Rect more = m.moreTagsChip->getRect();
    if ((placed < shownTags) != (more.width > 0)) fail("the more chip does not follow the hidden tags");
    if (placed < shownTags) {
        const std::string expected = "+" + std::to_string(shownTags - placed);
        if (m.moreTagsChip->getText().sv().substr(0, expected.size()) != expected)
            fail("the more chip miscounts");
        m.showTagFilterMenu();
        const int32_t rows = m.contextItems.childCount(m.contextItems.rootIndex());
        if (rows < 1 || size_t(rows) > qv::PresetManager::kMaxTagMenuRows + 1)
            fail("the tag menu is unbounded");
        for (int32_t t : m.tagMenuTags)
            if (t < 0 || size_t(t) >= tags) fail("a menu row names no tag");
    }
    return 0;
}
