// The statement level: rule lists, style rules, at-rules (@import,
// @media, @keyframes, @define-color), media queries, declaration blocks
// and the entry that parses a whole sheet.
#include <algorithm>

#include "base/text_id.h"
#include "ui/css/css_parser.h"
#include "ui/css/css_tables.h"
#include "ui/css/style_engine.h"

namespace qv::css {

namespace {

// Set on a media code to invert it. Plain codes run from 1 to 5, so the bit cannot collide with
// them: dark is 2 and its negation is 0x42.
constexpr uint8_t kMediaNegated = 0x40;

uint32_t hashOf(std::string_view text) {
    return QVID(text).value;
}

} // namespace

// Each pass consumes at least one token, so the loop ends. A stray "}" is dropped at the top level
// but closes the list when insideBlock is set.
void CSSParser::parseRuleList(bool insideBlock) {
    for (;;) {
        const CSSTokenType t = peek().type;
        if (t == CSSTokenType::Eof) return;
        if (t == CSSTokenType::RightBrace) {
            consume();
            if (insideBlock) return;
            continue;
        }
        if (t == CSSTokenType::Semicolon) {
            consume();
        } else if (t == CSSTokenType::AtKeyword) {
            parseAtRule();
        } else {
            parseStyleRule();
        }
        noteDroppedRecords();
    }
}

// The flag lives on the sheet, which the parsers of imported text share, so the message appears
// once for all of them together.
void CSSParser::noteDroppedRecords() {
    // Refused records are lost: say so once rather than report success.
    if (sheet->dropReported || !sheet->droppedAnything()) return;
    sheet->dropReported = 1;
    reportError("Style sheet too large: rules or values were dropped");
}

// inside tells whether the opening brace is already consumed. If not, everything up to the end of
// the next block is dropped, semicolons included. False means that the input ended first or that
// the closing token was marked bad.
bool CSSParser::skipBlock(bool inside) {
    int depth = inside ? 1 : 0;
    for (;;) {
        const CSSToken t = consume();
        if (t.type == CSSTokenType::Eof) return false;
        if (t.type == CSSTokenType::LeftBrace) ++depth;
        if (t.type == CSSTokenType::RightBrace) {
            // Depth 0 passes this test too, so a "}" met before any "{" also ends the skip.
            if (depth <= 1) return !t.bad;
            --depth;
        }
    }
}

// One bad selector drops the whole rule, as CSS requires for a selector list. Rules are added only
// after the block is read: "a, b" with two declarations stored from index 10 gives two rules that
// share first 10 and count 2 and take consecutive ruleOrder values.
void CSSParser::parseStyleRule() {
    jx::SmallVector<uint16_t, 4> selectorIds;
    for (;;) {
        uint16_t id = 0;
        if (!parseSelector(id)) {
            skipBlock(false);
            return;
        }
        selectorIds.push_back(id);
        if (!peekIs(CSSTokenType::Comma)) break;
        consume();
    }
    if (!peekIs(CSSTokenType::LeftBrace)) {
        reportError("Expected '{' after selector");
        skipBlock(false);
        return;
    }
    consume();
    uint16_t first = 0, count = 0;
    readDeclarationBlock(first, count);
    for (uint16_t id : selectorIds) sheet->addRule({id, first, count, ruleOrder++, mediaTag()});
}

// Expects the "{" to be consumed already and consumes the "}" itself. first and count describe one
// contiguous run in sheet->declarations, so nothing else may append there while the block is being
// read.
void CSSParser::readDeclarationBlock(uint16_t& first, uint16_t& count) {
    first = uint16_t(std::min<size_t>(sheet->declarations.size(), kMaxTableEntries));
    count = 0;
    for (;;) {
        const CSSTokenType t = peek().type;
        if (t == CSSTokenType::Eof) return;
        if (t == CSSTokenType::RightBrace) {
            consume();
            return;
        }
        pendingDeclarations.clear();
        // A changed badTokens count after the call means the declaration held a bad token. Its
        // staged values are then never stored, and the next pass clears them. parseDeclaration has
        // to consume something each time, or this loop would not end.
        const int32_t bad = badTokens;
        parseDeclaration();
        if (badTokens != bad) {
            reportError("Bad string/url token in declaration");
            continue;
        }
        // Refused declarations are not counted, so count matches what the sheet really holds.
        for (const Declaration& d : pendingDeclarations)
            if (sheet->addDeclaration(d) != kNoId) ++count;
    }
}

void CSSParser::parseAtRule() {
    const std::string_view name = consume().view();
    if (equalsLower(name, "keyframes")) {
        // False means the "{" has not been consumed yet, so the block is skipped from outside. The
        // same holds for parseMediaRule below.
        if (!parseKeyframes()) skipBlock(false);
    } else if (equalsLower(name, "media")) {
        if (!parseMediaRule()) skipBlock(false);
    } else if (equalsLower(name, "import")) {
        parseImport();
    } else if (equalsLower(name, "define-color")) {
        parseDefineColor();
    } else {
        // An unknown at-rule ends at its first ";" or after its block, whichever comes first.
        for (;;) {
            const CSSTokenType t = consume().type;
            if (t == CSSTokenType::Eof || t == CSSTokenType::Semicolon) return;
            if (t == CSSTokenType::LeftBrace) {
                skipBlock(true);
                return;
            }
        }
    }
}

void CSSParser::parseDefineColor() {
    const CSSToken name = consume();
    if (name.type != CSSTokenType::Ident) {
        reportError("@define-color expects a name");
        skipDeclaration();
        return;
    }
    lineWidthKeywords = 0;
    // The value is resolved now, not when it is used, and is stored together with the media
    // condition in force at this point.
    const StyleValue v = resolveVariable(parseComponentValue());
    customProperties->add(hashOf(name.view()), v, mediaTag());
    if (peekIs(CSSTokenType::Semicolon)) consume();
}

// Reads "(name: value)". parenConsumed turns true as soon as the "(" is taken, even if the rest
// fails, so the caller can tell an unsupported feature from no feature at all. A failure may leave
// tokens unread; the caller skips them.
bool CSSParser::parseMediaFeature(uint8_t& code, bool& parenConsumed) {
    code = 0;
    if (!peekIs(CSSTokenType::LeftParen)) return false;
    consume();
    parenConsumed = true;
    const CSSToken name = consume();
    if (name.type != CSSTokenType::Ident || !peekIs(CSSTokenType::Colon)) return false;
    consume();
    const CSSToken value = consume();
    if (value.type != CSSTokenType::Ident || !peekIs(CSSTokenType::RightParen)) return false;
    consume();
    const std::string_view n = name.view(), v = value.view();
    if (equalsLower(n, "prefers-color-scheme"))
        code = equalsLower(v, "light") ? 1 : equalsLower(v, "dark") ? 2 : 0;
    if (equalsLower(n, "prefers-contrast"))
        code = equalsLower(v, "more") ? 3 : equalsLower(v, "less") ? 4 : 0;
    if (equalsLower(n, "prefers-reduced-motion") && equalsLower(v, "reduce")) code = 5;
    return code != 0;
}

// Adds codes for each query that can match and none for one that cannot; the comma between queries
// means "or". Code 0 is a query without a feature condition, such as "screen".
void CSSParser::parseMediaQueryList(std::vector<uint16_t>& codes) {
    auto atQueryEnd = [this] {
        const CSSTokenType t = peek().type;
        return t == CSSTokenType::Comma || t == CSSTokenType::LeftBrace || t == CSSTokenType::Semicolon ||
               t == CSSTokenType::Eof;
    };
    for (;;) {
        bool negated = false, typeGiven = false, typeMatches = false, paren = false;
        while (!atQueryEnd() && !peekIs(CSSTokenType::LeftParen)) {
            const CSSToken t = consume();
            if (t.type != CSSTokenType::Ident) continue;
            const std::string_view w = t.view();
            if (equalsLower(w, "not")) {
                negated = true;
            } else if (!equalsLower(w, "only") && !equalsLower(w, "and") && !typeGiven) {
                // The first word other than "not", "only" and "and" is taken as the media type;
                // later words are ignored.
                typeGiven = true;
                typeMatches = equalsLower(w, "all") || equalsLower(w, "screen");
            }
        }
        uint8_t first = 0, second = 0;
        const bool haveFeature = parseMediaFeature(first, paren);
        bool alive = true;
        if (typeGiven && !typeMatches && !negated) {
            alive = false;
        } else if (!haveFeature) {
            // Without a usable feature the type decides: "screen" and "not print" stay alive,
            // "print" and "not screen" do not. A parenthesis that was opened but not understood
            // ends the query's chances.
            alive = !paren && typeGiven && typeMatches != negated;
            negated = false;
        }
        if (alive && haveFeature && peekIdent("and")) {
            consume();
            bool p2 = false;
            alive = parseMediaFeature(second, p2);
        }
        while (!atQueryEnd()) {
            // A code has room for two features, so one more "(" makes the query unusable.
            if (consume().type == CSSTokenType::LeftParen) alive = false;
        }
        if (alive) {
            // "not (A and B)" equals "(not A) or (not B)", so each feature becomes a code of its
            // own: dark (2) with more contrast (3) gives 0x42 and 0x43.
            if (negated && first) {
                codes.push_back(uint16_t(first | kMediaNegated));
                if (second) codes.push_back(uint16_t(second | kMediaNegated));
            } else {
                // Without "not", the same pair goes into one code, 3 << 8 | 2 = 0x0302.
                codes.push_back(uint16_t(second << 8 | first));
            }
        }
        if (!peekIs(CSSTokenType::Comma)) return;
        consume();
    }
}

// Narrows the current media state by codes. False leaves the state unchanged and means the rules
// inside cannot match or their condition cannot be expressed, so the caller must not parse them.
// Callers save the three media fields first and restore them afterwards.
bool CSSParser::enterMediaCondition(const std::vector<uint16_t>& codes) {
    if (codes.empty()) return false;
    if (!mediaList && !mediaFirst && !mediaSecond) {
        uint16_t tag = codes[0];
        if (codes.size() >= 2) {
            const uint16_t offset = sheet->addMediaConditionList(codes);
            if (offset != kNoId) {
                // The high bit keeps the value nonzero even for offset 0, because zero in
                // mediaList means that there is no list.
                mediaList = uint16_t(0x8000 | offset);
                return true;
            }
        }
        mediaFirst = uint8_t(tag), mediaSecond = uint8_t(tag >> 8);
        return true;
    }
    // A list cannot be merged with another condition, whichever of the two is the outer one.
    if (mediaList || codes.size() > 1) return false;
    uint8_t bytes[4] = {mediaFirst, mediaSecond, uint8_t(codes[0]), uint8_t(codes[0] >> 8)};
    uint8_t packed[2] = {0, 0};
    int n = 0;
    // Packs the nonzero bytes of the outer and inner conditions into two slots: outer 2 and inner
    // 3 give {2, 3}. A third code is refused, and a repeated code takes a slot of its own.
    for (uint8_t b : bytes) {
        if (!b) continue;
        if (n == 2) return false;
        packed[n++] = b;
    }
    mediaFirst = packed[0], mediaSecond = packed[1];
    return true;
}

// Returns false only while the "{" is still unread. After that it returns true even when the rules
// were dropped, since the block is already consumed and a second skip would eat what follows.
bool CSSParser::parseMediaRule() {
    std::vector<uint16_t> codes;
    parseMediaQueryList(codes);
    if (!peekIs(CSSTokenType::LeftBrace)) return false;
    consume();
    if (ruleBlockDepth >= kMaxRuleBlockDepth) {
        // The rules below this depth are dropped; the stack stays bounded.
        reportError("@media nesting too deep");
        skipBlock(true);
        return true;
    }
    const uint8_t savedFirst = mediaFirst, savedSecond = mediaSecond;
    const uint16_t savedList = mediaList;
    if (!enterMediaCondition(codes)) {
        skipBlock(true);
    } else {
        ++ruleBlockDepth;
        parseRuleList(true);
        --ruleBlockDepth;
    }
    // Restored on both paths, so the condition ends with its block.
    mediaFirst = savedFirst, mediaSecond = savedSecond, mediaList = savedList;
    return true;
}

// Returns false only before the "{" is consumed. If the input ends early, the frames read so far
// are still stored.
bool CSSParser::parseKeyframes() {
    const CSSToken name = consume();
    if (name.type != CSSTokenType::Ident) {
        reportError("Expected animation name after @keyframes");
        return false;
    }
    if (!peekIs(CSSTokenType::LeftBrace)) {
        reportError("Expected '{' after @keyframes name");
        return false;
    }
    consume();
    std::vector<KeyframeRecord> frames;
    for (;;) {
        const CSSTokenType t = peek().type;
        if (t == CSSTokenType::Eof) break;
        if (t == CSSTokenType::RightBrace) {
            consume();
            break;
        }
        jx::SmallVector<float, 4> offsets;
        // Collects the offsets that share one block. Percentages are clamped, so 150% becomes 1,
        // and 0 is the only bare number accepted.
        for (;;) {
            const CSSToken& s = peek();
            if (s.type == CSSTokenType::Percentage)
                offsets.push_back(std::clamp(consume().value * 0.01f, 0.0f, 1.0f));
            else if (s.type == CSSTokenType::Number && s.value == 0)
                consume(), offsets.push_back(0.0f);
            else if (s.type == CSSTokenType::Ident && equalsLower(s.view(), "from"))
                consume(), offsets.push_back(0.0f);
            else if (s.type == CSSTokenType::Ident && equalsLower(s.view(), "to"))
                consume(), offsets.push_back(1.0f);
            else
                break;
            if (!peekIs(CSSTokenType::Comma)) break;
            consume();
        }
        if (offsets.size() == 0 || !peekIs(CSSTokenType::LeftBrace)) {
            reportError("Expected keyframe selector or '{'");
            for (;;) {
                const CSSTokenType k = peek().type;
                if (k == CSSTokenType::Eof || k == CSSTokenType::RightBrace) break;
                consume();
                if (k == CSSTokenType::Semicolon) break;
            }
            continue;
        }
        consume();
        uint16_t first = 0, count = 0;
        readDeclarationBlock(first, count);
        KeyframeRecord k;
        k.firstDeclaration = first;
        k.declarationCount = count;
        // The block's last animation-timing-function with a list gives its timing.
        for (size_t i = first; i < size_t(first) + count && i < sheet->declarations.size(); ++i) {
            const Declaration& d = sheet->declarations[i];
            if (d.property != 114 || d.value.type != kValueInt) continue;
            const auto list = sheet->animations(uint16_t(d.value.payload));
            if (list.empty()) continue;
            // The loop goes on after a hit, so a later declaration overwrites an earlier one. Only
            // the first entry of its list is used.
            k.timing = list[0].timing;
            k.hasTiming = 1;
        }
        // Each offset gets its own record over the same declarations: "from, 50%" gives two
        // records, at 0 and 0.5.
        for (float offset : offsets) {
            k.offset = offset;
            frames.push_back(k);
        }
    }
    // The sort has to be stable so that blocks with equal offsets keep their source order.
    std::stable_sort(frames.begin(), frames.end(),
                     [](const KeyframeRecord& a, const KeyframeRecord& b) { return a.offset < b.offset; });
    sheet->addKeyframes(hashOf(name.view()), frames);
    return true;
}

// Accepted wherever parseAtRule runs, inside @media too, where the outer condition then applies to
// the imported rules. The early returns come after the statement has been read, so parsing resumes
// behind it.
void CSSParser::parseImport() {
    jx::ImmutableString name;
    const CSSToken& t = peek();
    if (t.type == CSSTokenType::Url || t.type == CSSTokenType::String) {
        const CSSToken target = consume();
        if (target.bad) {
            reportError("Bad string/url token in @import");
        } else {
            std::string_view text = target.view();
            if (text.size() > 1 && (text.front() == '"' || text.front() == '\'') &&
                text.back() == text.front())
                text = text.substr(1, text.size() - 2);
            name = jx::ImmutableString(jx::StringView(text));
        }
    } else {
        reportError("Expected url() or string after @import");
    }
    std::vector<uint16_t> codes;
    bool skipped = false;
    const CSSTokenType next = peek().type;
    if (next != CSSTokenType::Semicolon && next != CSSTokenType::LeftBrace && next != CSSTokenType::Eof) {
        parseMediaQueryList(codes);
        // Separates an import with no query, which applies without a condition, from one whose
        // queries cannot match.
        skipped = codes.empty();
    }
    while (!peekIs(CSSTokenType::Semicolon) && !peekIs(CSSTokenType::LeftBrace) && !peekIs(CSSTokenType::Eof))
        consume();
    if (peekIs(CSSTokenType::Semicolon)) consume();
    if (name.empty() || !resolver || skipped) return;
    if (importDepth >= kMaxImportDepth) {
        reportError("@import nesting too deep (cycle?)");
        return;
    }
    for (const jx::ImmutableString& done : *importedNames)
        if (done.sv() == name.sv()) return;
    // The name is recorded before its text is resolved, in a list that nested parsers share. If a
    // imports b and b imports a, the second a stops here, and a failed import is not tried again.
    importedNames->push_back(name);
    jx::ImmutableString text;
    const bool resolved = resolver(resolverData, name.sv(), text);
    // Recorded ahead of the failure check, so unresolved imports are listed as well.
    if (dependencies) dependencies->imports.push_back({name, text, resolved});
    if (!resolved) {
        reportError("@import target could not be resolved");
        return;
    }
    const uint8_t savedFirst = mediaFirst, savedSecond = mediaSecond;
    const uint16_t savedList = mediaList;
    if (codes.empty() || enterMediaCondition(codes)) {
        CSSParser nested;
        nested.init(text.data(), text.length(), sheet, context, dependencies);
        nested.resolver = resolver;
        nested.resolverData = resolverData;
        nested.importDepth = importDepth + 1;
        nested.ruleBlockDepth = ruleBlockDepth;
        nested.importedNames = importedNames;
        // The counter goes into the nested parser and comes back, which keeps imported rules in
        // place. If it is 7 and the import adds three rules, they get 7 to 9 and the next rule
        // here gets 10.
        nested.ruleOrder = ruleOrder;
        nested.mediaFirst = mediaFirst, nested.mediaSecond = mediaSecond, nested.mediaList = mediaList;
        nested.sourceName = name;
        nested.parseRuleList();
        ruleOrder = nested.ruleOrder;
        if (nested.hadError) hadError = 1;
    }
    mediaFirst = savedFirst, mediaSecond = savedSecond, mediaList = savedList;
}

// Returns false if an error was noted here or in an import, but the sheet still holds everything
// that did parse.
bool parseStyleSheetText(const char* text, size_t length, StyleSheet& sheet, StyleContext* context,
                         ImportResolver resolver, void* userData, bool deferImageWork,
                         SheetDependencies* deps) {
    sheet.reserveForSource(length);
    std::vector<jx::ImmutableString> importedNames;
    CSSParser parser;
    parser.init(text, length, &sheet, context, deps);
    parser.resolver = resolver;
    parser.resolverData = userData;
    parser.importedNames = &importedNames;
    parser.parseRuleList();
    parser.noteDroppedRecords();
    // Has to wait until parsing is done, because imports add their rules to this same sheet.
    sheet.finalizeRules();
    // The cast gives null for a null context or one of another type, and images are then not
    // registered.
    if (auto* engine = dynamic_cast<EngineStyleContext*>(context))
        registerBackgroundImages(sheet, *engine, deferImageWork);
    return !parser.hadError;
}

} // namespace qv::css
