// Selectors: compounds of simple selectors joined by combinators, their
// specificity and their state pseudo-class bits.
#include <algorithm>
#include <bit>
#include <string>

#include "base/text_id.h"
#include "ui/css/css_parser.h"
#include "ui/css/css_tables.h"

namespace qv::css {

namespace {

// The pseudo-class bits that parseNotArgument accepts inside :not().
constexpr uint32_t kStructuralPseudoMask = 0x43F00;
constexpr uint32_t kMaxNthText = 39;

uint32_t hashOf(std::string_view text) {
    return QVID(text).value;
}
bool isSiblingCombinator(uint8_t c) {
    return c == kCombinatorNext || c == kCombinatorLater;
}

// Digits from text[i], growing while the value is below 1000000.
bool readDigits(std::string_view text, size_t& i, int64_t& value) {
    const size_t start = i;
    value = 0;
    // Further digits are consumed but ignored once the limit is reached: "12345678" stops at
    // 1234567. The result stays below 10000000, so the callers' casts to int32_t cannot overflow.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        if (value < 1000000) value = value * 10 + (text[i] - '0');
    return i > start;
}

} // namespace

// The an+b text of :nth-child(); the whole text must be used.
bool parseNthArgument(std::string_view text, int32_t& a, int32_t& b) {
    if (text.empty()) return false;
    if (text == "odd") return a = 2, b = 1, true;
    if (text == "even") return a = 2, b = 0, true;
    size_t i = 0;
    int64_t sign = 1, value = 0;
    // For "-n+3" the sign is -1 and no digits follow, so a becomes -1 and b becomes 3. "2n+1"
    // gives 2 and 1.
    if (text[0] == '+' || text[0] == '-') sign = text[i++] == '-' ? -1 : 1;
    const bool digits = readDigits(text, i, value);
    if (i == text.size()) {
        if (!digits) return false;
        // A plain number selects one position: "5" gives a = 0 and b = 5.
        a = 0, b = int32_t(sign * value);
        return true;
    }
    if (text[i] != 'n') return false;
    ++i;
    a = int32_t(digits ? sign * value : sign);
    if (i == text.size()) return b = 0, true;
    if (text[i] != '+' && text[i] != '-') return false;
    const int64_t bSign = text[i++] == '-' ? -1 : 1;
    if (!readDigits(text, i, value) || i != text.size()) return false;
    b = int32_t(bSign * value);
    return true;
}

// The flag stays set until parseSelector starts the next selector, so an error in a helper fails
// the whole selector even if that helper goes on.
void CSSParser::selectorError(const char* message) {
    reportError(message);
    selectorInvalid = 1;
}

bool CSSParser::storeSimple(uint32_t flags, uint32_t value) {
    return sheet->addSimpleSelector({flags, value});
}

bool CSSParser::parsePseudoClassName(uint32_t& bits) {
    const CSSToken t = consume();
    if (t.type != CSSTokenType::Ident) {
        selectorError("Expected pseudo-class name after ':'");
        return false;
    }
    // Zero bits mean that the name is unknown.
    bits = findPseudoClass(t.view());
    if (!bits) {
        selectorError("Unknown pseudo-class");
        return false;
    }
    return true;
}

// ORs pseudo-class bits into the compound's last simple, or stores a
// universal simple that carries them.
bool CSSParser::attachPseudoBits(uint32_t bits, bool storedAny) {
    // Bits must not join a negated simple, or they would become part of the negation: in
    // ":not(.a)" followed by a state, the state gets its own simple. With storedAny false, the
    // last simple belongs to an earlier compound and must not be touched.
    if (storedAny && !sheet->simpleSelectors.empty() && !sheet->simpleSelectors.back().negated()) {
        sheet->simpleSelectors.back().flags |= bits;
        return true;
    }
    return storeSimple(bits, 0);
}

// Without "=", hasValue keeps its default and only the name is recorded. Name and value are kept
// as hashes in a separate table, and the simple's value is the number that addAttributeSelector
// returns.
bool CSSParser::parseAttributeSelector() {
    consume(); // [
    if (!peekIs(CSSTokenType::Ident)) {
        selectorError("Expected attribute name after '['");
        return false;
    }
    AttributeSelector attribute;
    attribute.name = hashOf(consume().view());
    if (peekIs(CSSTokenType::Equals)) {
        consume();
        if (!peekIs(CSSTokenType::String) && !peekIs(CSSTokenType::Ident)) {
            selectorError("Expected value after '=' in attribute selector");
            return false;
        }
        attribute.value = hashOf(consume().view());
        attribute.hasValue = 1;
    }
    if (!peekIs(CSSTokenType::RightBracket)) {
        selectorError("Expected ']' to close attribute selector");
        return false;
    }
    consume();
    return storeSimple(SimpleSelector::kindBits(kSimpleAttribute), sheet->addAttributeSelector(attribute));
}

// Starts after "not(" and accepts exactly one simple selector: a type, id, class, "*" or
// structural pseudo-class. The result is a single simple with the negated flag.
bool CSSParser::parseNotArgument() {
    uint32_t flags = kSelectorNegated, value = 0;
    bool valid = true;
    const CSSToken first = consume();
    switch (first.type) {
    case CSSTokenType::Ident:
        flags |= SimpleSelector::kindBits(kSimpleType), value = hashOf(first.view());
        break;
    case CSSTokenType::Hash:
        flags |= SimpleSelector::kindBits(kSimpleId), value = hashOf(first.view());
        break;
    case CSSTokenType::Asterisk:
        break;
    case CSSTokenType::Dot:
        if (peekIs(CSSTokenType::Ident))
            flags |= SimpleSelector::kindBits(kSimpleClass), value = hashOf(consume().view());
        else
            valid = false;
        break;
    case CSSTokenType::Colon: {
        // A ")" where the name should be still closes the argument, so only
        // this selector's rule is dropped.
        if (!peekIs(CSSTokenType::Ident)) {
            selectorError("Expected pseudo-class name after ':'");
            if (!peekIs(CSSTokenType::RightParen)) consume();
            valid = false;
            break;
        }
        const uint32_t bits = findPseudoClass(consume().view());
        if (bits & kStructuralPseudoMask) {
            flags |= bits;
        } else {
            valid = false;
            if (bits) selectorError("Only structural pseudo-classes are supported inside :not()");
        }
        break;
    }
    default:
        valid = false;
        break;
    }
    // For ":not()" the token just read was the closing parenthesis itself. Returning here keeps
    // the loop below from eating tokens past the argument.
    if (first.type == CSSTokenType::RightParen) return selectorInvalid = 1, false;
    bool extra = false;
    // Depth starts at 1 for the parenthesis of "not(". A token found before its match is extra, so
    // ":not(.a.b)" is refused because ".b" remains after ".a".
    for (int depth = 1;;) {
        const CSSTokenType t = peek().type;
        if (t == CSSTokenType::Eof) break;
        consume();
        if (t == CSSTokenType::RightParen && --depth == 0) break;
        if (t == CSSTokenType::LeftParen || t == CSSTokenType::Function) ++depth;
        extra = true;
    }
    if (valid && extra) {
        selectorError("Unsupported: compound :not() argument");
        valid = false;
    }
    if (!valid) {
        selectorInvalid = 1;
        return false;
    }
    return storeSimple(flags, value);
}

bool CSSParser::parseFunctionalPseudo(bool storedAny) {
    const CSSToken function = consume();
    const std::string_view name = function.view();
    if (equalsLower(name, "not")) return parseNotArgument();
    const bool nth = equalsLower(name, "nth-child"), nthLast = equalsLower(name, "nth-last-child");
    if (nth || nthLast) {
        // The argument may arrive split into several tokens, so their texts are joined,
        // lower-cased and then parsed as one string.
        std::string text;
        for (;;) {
            const CSSToken t = consume();
            if (t.type == CSSTokenType::RightParen || t.type == CSSTokenType::Eof) break;
            for (char c : t.view())
                if (text.size() < kMaxNthText) text.push_back(c >= 'A' && c <= 'Z' ? char(c + 32) : c);
        }
        int32_t a = 0, b = 0;
        if (!parseNthArgument(text, a, b)) {
            // Reported, and the selector stays without this test; a compound
            // of nothing else matches any element.
            reportError("Invalid :nth-child() argument");
            return storedAny || storeSimple(0, 0);
        }
        // Both numbers must fit in 16 bits, since they share one value: a in the upper half, b in
        // the lower. "2n+1" gives 0x00020001 and "-n+3" gives 0xFFFF0003.
        a = std::clamp(a, -32768, 32767), b = std::clamp(b, -32768, 32767);
        // Stored as a simple of its own rather than through attachPseudoBits, because the value
        // field is needed for a and b and would otherwise clash with a name's hash.
        return storeSimple(nth ? kPseudoNthChild : kPseudoNthLastChild,
                           uint32_t(a) << 16 | (uint32_t(b) & 0xFFFF));
    }
    if (equalsLower(name, "drop")) {
        bool active = false;
        for (;;) {
            const CSSToken t = consume();
            if (t.type == CSSTokenType::RightParen || t.type == CSSTokenType::Eof) break;
            active |= t.type == CSSTokenType::Ident && equalsLower(t.view(), "active");
        }
        if (!active) {
            selectorError("Invalid :drop() argument (expected active)");
            return false;
        }
        return attachPseudoBits(kPseudoDropActive, storedAny);
    }
    // The argument is skipped first, so that its tokens are not read as more of the selector.
    skipToCloseParen();
    selectorError("Unsupported functional pseudo-class");
    return false;
}

// Reads simple selectors until a token that cannot continue the compound. An empty compound
// returns false without a message; parseSelector decides whether to report it.
bool CSSParser::parseCompoundSelector() {
    compoundFirstSimple = uint16_t(sheet->simpleSelectors.size());
    bool stored = false, ok = true;
    if (peekIs(CSSTokenType::Ident)) {
        stored = true, ok = storeSimple(SimpleSelector::kindBits(kSimpleType), hashOf(consume().view()));
    } else if (peekIs(CSSTokenType::Asterisk)) {
        consume();
        stored = true, ok = storeSimple(0, 0);
    }
    while (ok && !selectorInvalid) {
        const CSSTokenType t = peek().type;
        const bool descendantStart = t == CSSTokenType::Hash || t == CSSTokenType::Colon ||
                                     t == CSSTokenType::Dot || t == CSSTokenType::LeftBracket;
        // Whitespace is what separates "a .b", two compounds, from "a.b", one. It counts only once
        // something is stored, so space before the first simple does no harm. A type name or "*"
        // ends the compound without this test.
        if (stored && whitespaceBefore && descendantStart) break;
        if (t == CSSTokenType::Dot) {
            consume();
            if (!peekIs(CSSTokenType::Ident)) {
                selectorError("Expected class name after '.'");
                return false;
            }
            ok = storeSimple(SimpleSelector::kindBits(kSimpleClass), hashOf(consume().view()));
        } else if (t == CSSTokenType::Hash) {
            ok = storeSimple(SimpleSelector::kindBits(kSimpleId), hashOf(consume().view()));
        } else if (t == CSSTokenType::LeftBracket) {
            ok = parseAttributeSelector();
        } else if (t == CSSTokenType::Colon) {
            consume();
            if (peekIs(CSSTokenType::Colon)) {
                consume();
                const CSSToken name = consume();
                if (name.type != CSSTokenType::Ident) {
                    selectorError("Expected pseudo-element name after '::'");
                    return false;
                }
                if (equalsLower(name.view(), "before") || equalsLower(name.view(), "after"))
                    pseudoElement = equalsLower(name.view(), "before") ? 1 : 2;
                else
                    selectorError("Unknown pseudo-element"); // and the check below still runs
                // A bare "::before" still needs a simple, or the compound would be empty and fail.
                if (!stored) stored = true, ok = storeSimple(0, 0);
                const CSSTokenType next = peek().type;
                if (next != CSSTokenType::Comma && next != CSSTokenType::LeftBrace &&
                    next != CSSTokenType::Eof)
                    selectorError("Unsupported: selector continues after a pseudo-element");
                break;
            }
            if (peekIs(CSSTokenType::Function)) {
                ok = parseFunctionalPseudo(stored);
            } else {
                uint32_t bits = 0;
                if (!parsePseudoClassName(bits)) return false;
                ok = attachPseudoBits(bits, stored);
            }
        } else {
            break;
        }
        stored = true;
    }
    return stored && ok && !selectorInvalid;
}

namespace {

// Adds up specificity over all compounds of a selector. Negated simples count like plain ones, so
// :not(.a) weighs as much as .a.
struct Counts {
    uint32_t ids = 0, classes = 0, types = 0;
    void add(const SimpleSelector& s) {
        if (s.kind() == kSimpleType) ++types;
        if (s.kind() == kSimpleClass || s.kind() == kSimpleAttribute) ++classes;
        if (s.kind() == kSimpleId) ++ids;
        // Each flag set in the low 20 bits counts as one class, in addition to the simple's own
        // kind.
        classes += uint32_t(std::popcount(s.flags & 0xFFFFF));
    }
    uint32_t specificity() const {
        // One byte per level, so a plain integer comparison ranks ids over classes over types. "#a
        // .b.c d" gives 0x010201. Capping at 255 stops many classes from carrying into the id
        // byte.
        return std::min(ids, 255u) << 16 | std::min(classes, 255u) << 8 | std::min(types, 255u);
    }
};

} // namespace

// Reads compounds from left to right and sorts their state bits by role: the last compound is the
// subject, the one before it a sibling source or an ancestor, and earlier ones are ancestors. id
// is written only when the record has been offered to the sheet.
bool CSSParser::parseSelector(uint16_t& id) {
    pseudoElement = 0;
    selectorInvalid = 0;
    selectorFirstCompound = uint16_t(sheet->compounds.size());
    SelectorRecord record;
    record.firstCompound = selectorFirstCompound;
    Counts counts;
    // Per compound: its state bits and whether it has a plain type, class or id.
    jx::SmallVector<uint32_t, 8> states;
    jx::SmallVector<uint8_t, 8> keyed;
    uint8_t combinator = kCombinatorNone;
    for (;;) {
        const uint32_t firstSimple = uint32_t(sheet->simpleSelectors.size());
        if (!parseCompoundSelector()) {
            // Stays quiet if an error was already reported or a table is full, so one fault does
            // not give two messages.
            if (combinator != kCombinatorNone && !selectorInvalid && !sheet->overflowed)
                reportError("Expected a selector after the combinator");
            return false;
        }
        uint32_t bits = 0;
        uint8_t hasKey = 0;
        for (size_t i = firstSimple; i < sheet->simpleSelectors.size(); ++i) {
            const SimpleSelector& s = sheet->simpleSelectors[i];
            counts.add(s);
            bits |= s.flags & kDynamicStateMask;
            // Only a plain type, class or id counts as a key; a negated one says what the element
            // is not.
            if (!s.negated() && s.kind() >= kSimpleType && s.kind() <= kSimpleId) hasKey = 1;
        }
        if (!sheet->addCompound(
                {combinator, uint16_t(firstSimple), uint16_t(sheet->simpleSelectors.size() - firstSimple)}))
            return false;
        // The new compound is not pushed yet, so this takes the one two places before it. With
        // states s0, s1 and s2, s0 is merged when the third compound arrives, and s1 waits for the
        // check after the loop.
        if (states.size() >= 2) record.ancestorStates |= states[states.size() - 2];
        states.push_back(bits);
        keyed.push_back(hasKey);
        ++record.compoundCount;
        if (pseudoElement) break;
        const CSSTokenType t = peek().type;
        uint8_t next = kCombinatorNone;
        if (t == CSSTokenType::Greater) next = kCombinatorChild;
        if (t == CSSTokenType::Plus) next = kCombinatorNext;
        if (t == CSSTokenType::Tilde) next = kCombinatorLater;
        if (next != kCombinatorNone) {
            consume();
        } else if (t == CSSTokenType::Ident || t == CSSTokenType::Hash || t == CSSTokenType::Colon ||
                   t == CSSTokenType::Dot || t == CSSTokenType::Asterisk || t == CSSTokenType::LeftBracket) {
            // A token that can start a compound, with no combinator before it, means the
            // whitespace was a descendant combinator.
            next = kCombinatorDescendant;
        } else {
            break;
        }
        // combinator is still the one to the left of the compound just read. State on a sibling
        // source is supported only next to the subject, so a selector that continues after such a
        // pair is refused.
        if (isSiblingCombinator(combinator) && states.size() >= 2 && states[states.size() - 2]) {
            reportError("Unsupported: state pseudo-class on a non-adjacent sibling segment");
            return false;
        }
        combinator = next;
    }
    const size_t n = states.size();
    record.subjectStates = states[n - 1];
    if (n >= 2) {
        // combinator now holds the link between the last two compounds, because it changes only
        // when another compound follows.
        if (isSiblingCombinator(combinator) && states[n - 2]) {
            record.siblingStates = states[n - 2];
            if (!keyed[n - 2]) {
                reportError(
                    "Unsupported: state pseudo-class on a sibling source with no class/id/type token");
                // The selector is still stored, marked with this flag, whereas the sibling check
                // inside the loop drops the whole rule.
                record.unsupported = 1;
            }
        } else if (!isSiblingCombinator(combinator)) {
            record.ancestorStates |= states[n - 2];
        }
    }
    // A pseudo-element weighs as much as a type, so "a::before" counts two types.
    if (pseudoElement) ++counts.types;
    record.specificity = counts.specificity();
    record.pseudoElement = pseudoElement;
    if (sheet->overflowed || selectorInvalid) return false;
    id = sheet->addSelector(record);
    return id != kNoId;
}

} // namespace qv::css
