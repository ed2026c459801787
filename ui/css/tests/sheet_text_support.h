/*
 * Parses one sheet from memory and keeps the outcome for a test to inspect. A test fills files,
 * calls parse(), then reads ok, the messages and the stored rules, which the accessors look up by
 * source order. During the parse, @import targets come back through resolve(), which answers from
 * files and counts its calls.
 */
#pragma once
// Whole-sheet parsing for the tests, with an in-memory import resolver.
#include <map>
#include <string>

#include "ui/css/css_parser.h"

namespace qv::css::testing {

struct SheetParse {
    StyleSheet sheet;
    SheetDependencies deps;
    std::string text;
    std::map<std::string, std::string> files;
    int resolverCalls = 0;
    bool ok = false;

    // A C-style callback: user is the SheetParse that parse() handed over as `this`. A name not in
    // files returns false but still counts as a call.
    static bool resolve(void* user, std::string_view name, jx::ImmutableString& out) {
        auto* self = static_cast<SheetParse*>(user);
        ++self->resolverCalls;
        auto it = self->files.find(std::string(name));
        if (it == self->files.end()) return false;
        out = jx::ImmutableString(jx::StringView(it->second));
        return true;
    }
    SheetParse& parse(std::string t) {
        // The text moves into the member first, so the buffer given to the parser lives as long as
        // the object.
        text = std::move(t);
        ok = parseStyleSheetText(text.data(), text.size(), sheet, nullptr, &SheetParse::resolve, this, false,
                                 &deps);
        return *this;
    }
    bool reported(const std::string& m) const {
        for (const SheetDiagnostic& d : sheet.diagnostics)
            if (d.message.sv() == m) return true;
        return false;
    }
    std::string messages() const {
        std::string out;
        for (const SheetDiagnostic& d : sheet.diagnostics) out += std::string(d.message.sv()) + "; ";
        return out;
    }
    // The declarations of the rule stored n-th in source order.
    const RuleRecord* ruleInOrder(uint16_t order) const {
        for (const RuleRecord& r : sheet.rules)
            if (r.sourceOrder == order) return &r;
        return nullptr;
    }
    // Precondition: a rule with this order is stored.
    const SelectorRecord& selectorOf(uint16_t order) const {
        return sheet.selectors[ruleInOrder(order)->selector];
    }
    std::vector<Declaration> declarationsOf(uint16_t order) const {
        const RuleRecord* r = ruleInOrder(order);
        if (!r) return {};
        return std::vector<Declaration>(sheet.declarations.begin() + r->firstDeclaration,
                                        sheet.declarations.begin() + r->firstDeclaration +
                                            r->declarationCount);
    }
};

} // namespace qv::css::testing
