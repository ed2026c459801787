// Style-sheet text of any bytes through parseStyleSheetText, with imports
// answered from a small in-memory set: the parse must not crash, every
// diagnostic must lie inside the text it names, and the finished sheet's
// records must point inside its tables.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ui/css/css_parser.h"

namespace {

using namespace qv::css;

struct Files {
    std::string_view input;
};

// "self.css" answers the input itself (a cycle), "a.css" a fixed sheet,
// "half.css" the first half of the input; anything else is unresolved.
bool resolve(void* user, std::string_view name, jx::ImmutableString& out) {
    const Files* f = static_cast<const Files*>(user);
    if (name == "self.css") {
        out = jx::ImmutableString(jx::StringView(f->input));
        return true;
    }
    if (name == "half.css") {
        out = jx::ImmutableString(jx::StringView(f->input.substr(0, f->input.size() / 2)));
        return true;
    }
    if (name == "a.css") {
        out = jx::ImmutableString("a.b > c:hover { color: red; --x: 2px } @import 'self.css';");
        return true;
    }
    return false;
}

size_t importedLength(const SheetDependencies& deps, std::string_view source) {
    for (const ImportRecord& r : deps.imports)
        if (r.name.sv() == source) return r.text.length();
    return 0;
}

void checkSheet(const StyleSheet& s) {
    for (const RuleRecord& r : s.rules) {
        if (r.selector >= s.selectors.size()) std::abort();
        if (size_t(r.firstDeclaration) + r.declarationCount > s.declarations.size()) std::abort();
        const SelectorRecord& sel = s.selectors[r.selector];
        if (size_t(sel.firstCompound) + sel.compoundCount > s.compounds.size()) std::abort();
    }
    for (const CompoundSelector& c : s.compounds)
        if (size_t(c.firstSimple) + c.simpleCount > s.simpleSelectors.size()) std::abort();
    for (const KeyframesEntry& k : s.keyframesIndex)
        if (size_t(k.firstKeyframe) + k.keyframeCount > s.keyframes.size()) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Files files{text};
    StyleSheet sheet;
    SheetDependencies deps;
    parseStyleSheetText(text.data(), text.size(), sheet, nullptr, &resolve, &files, false, &deps);
    for (const SheetDiagnostic& d : sheet.diagnostics) {
        const size_t limit = d.source.empty() ? text.size() : importedLength(deps, d.source.sv());
        if (d.offset > limit) std::abort();
    }
    checkSheet(sheet);
    return 0;
}
