/*
 * Moves the parser through the token stream: starting a parse, reporting, testing the next token
 * and skipping what could not be read. Tests only peek, except isInherit, which consumes its word
 * on a match. Values gather in pendingDeclarations until finishDeclaration reads the flag and
 * semicolon that end them.
 */
#include "ui/css/css_parser.h"

namespace qv::css {

void CSSParser::init(const char* text, size_t length, StyleSheet* target, StyleContext* styleContext,
                     SheetDependencies* deps) {
    CSSTokenizer::init(text, length);
    sheet = target;
    customProperties = target ? &target->customProperties : nullptr;
    context = styleContext;
    dependencies = deps;
    // The media condition, ruleOrder and importDepth are not reset and carry over when a parser is
    // started again.
    pendingDeclarations.clear();
    hadError = 0;
    relativeColorDepth = colorMixDepth = calcDepth = 0;
    relativeChannelFailed = lineWidthKeywords = 0;
}

void CSSParser::reportError(const char* message) {
    hadError = 1;
    if (sheet)
        sheet->addDiagnostic(uint64_t(cursor - bufferStart), jx::ImmutableString::fromStaticCString(message),
                             sourceName);
}

bool CSSParser::peekIdent(std::string_view lowerName) {
    const CSSToken& t = peek();
    return t.type == CSSTokenType::Ident && equalsLower(t.view(), lowerName);
}

bool CSSParser::finishDeclaration() {
    if (peekIs(CSSTokenType::Exclamation)) {
        consume();
        if (peekIdent("important")) {
            consume();
            // A shorthand may have queued several records; one added after this point would miss
            // the flag.
            for (Declaration& d : pendingDeclarations) d.important = 1;
        } else {
            reportError("Expected 'important' after '!'");
        }
    }
    if (peekIs(CSSTokenType::Semicolon)) consume();
    return true;
}

bool CSSParser::isInherit() {
    if (!peekIdent("inherit")) return false;
    consume();
    return true;
}

bool CSSParser::atValueEnd() {
    const CSSTokenType t = peek().type;
    return t == CSSTokenType::Semicolon || t == CSSTokenType::Exclamation || t == CSSTokenType::RightBrace ||
           t == CSSTokenType::Eof;
}

void CSSParser::optionalComma() {
    if (peekIs(CSSTokenType::Comma)) consume();
}

// Stops before '!' so that finishDeclaration can still read the flag and the semicolon.
void CSSParser::skipValue() {
    while (!atValueEnd()) consume();
}

void CSSParser::skipDeclaration() {
    for (;;) {
        const CSSTokenType t = peek().type;
        // The '}' stays unread for the reader of the enclosing block.
        if (t == CSSTokenType::Eof || t == CSSTokenType::RightBrace) return;
        consume();
        if (t == CSSTokenType::Semicolon) return;
    }
}

void CSSParser::skipToCloseParen() {
    for (;;) {
        const CSSTokenType t = peek().type;
        if (t == CSSTokenType::Eof) return;
        consume();
        // Nesting is not counted: in `a(b) c)` this ends after `b)`.
        if (t == CSSTokenType::RightParen) return;
    }
}

void CSSParser::skipFunctionArguments() {
    // Starts at 1 for the parenthesis already consumed: `a(b) c)` runs 2, 1, 0 and ends at the
    // last ')'.
    int depth = 1;
    while (depth > 0) {
        const CSSTokenType t = consume().type;
        if (t == CSSTokenType::Eof) return;
        if (t == CSSTokenType::Function || t == CSSTokenType::LeftParen) ++depth;
        if (t == CSSTokenType::RightParen) --depth;
    }
}

void CSSParser::addDeclaration(uint8_t property, StyleValue value) {
    pendingDeclarations.push_back({property, 0, value});
}

} // namespace qv::css
