/*
 * Feeds one piece of text at a time to a parser and hands back the value or the messages it left
 * in the sheet.
 */
#pragma once
// A parser over a piece of value text, for the value grammar tests.
#include <string>

#include "ui/css/css_parser.h"

namespace qv::css::testing {

struct ValueParser {
    StyleSheet sheet;
    CSSParser parser;
    std::string text;

    CSSParser& on(std::string t) {
        // The parser is given a pointer into this member, so the text must stay put until the next
        // call.
        text = std::move(t);
        parser.init(text.data(), text.size(), &sheet);
        return parser;
    }
    StyleValue value(std::string t) { return on(std::move(t)).parseComponentValue(); }
    // The value with variables substituted.
    StyleValue resolved(std::string t) {
        CSSParser& p = on(std::move(t));
        return p.resolveVariable(p.parseComponentValue());
    }
    std::string lastMessage() const {
        return sheet.diagnostics.empty() ? std::string() : std::string(sheet.diagnostics.back().message.sv());
    }
    bool reported(const std::string& message) const {
        // The sheet is not reset between calls, so messages from earlier texts count too.
        for (const SheetDiagnostic& d : sheet.diagnostics)
            if (d.message.sv() == message) return true;
        return false;
    }
    uint32_t color(std::string t) {
        const StyleValue v = value(std::move(t));
        // The marker stands for any value that is not a colour.
        return v.type == kValueColor ? v.payload : 0xDEADBEEFu;
    }
};

} // namespace qv::css::testing
