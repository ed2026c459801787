#include "base/node_text_parser.h"

#include <cstring>

#include "base/text_functions.h"

namespace jx {

namespace {

constexpr bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

char* skipBlanks(char* p) {
    while (isBlank(*p)) ++p;
    return p;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Whether the rest of a colon-form line starts a value.
bool startsValue(const char* r) {
    if (*r == '"' || *r == '\'' || *r == '[') return true;
    if (StringView(r).looksNumeric()) return true;
    if (*r == '#') {
        int run = 0;
        while (hexValue(r[1 + run]) >= 0) ++run;
        return run == 3 || run == 4 || run == 6 || run == 8;
    }
    if (*r == '@') {
        for (const char* p = r; *p && *p != ' '; ++p)
            if (*p == ':') return false;
        return true;
    }
    return false;
}

} // namespace

void unescapeInPlace(char* text) {
    if (!text) return;
    char* r = text;
    char* w = text;
    while (*r) {
        if (*r != '\\') {
            *w++ = *r++;
            continue;
        }
        char n = r[1];
        switch (n) {
        case '"':
        case '\'':
        case '\\':
            *w++ = n;
            r += 2;
            break;
        case '0':
            *w++ = 0;
            r += 2;
            break;
        case 'a':
            *w++ = 7;
            r += 2;
            break;
        case 'b':
            *w++ = 8;
            r += 2;
            break;
        case 'f':
            *w++ = 12;
            r += 2;
            break;
        case 'n':
            *w++ = 10;
            r += 2;
            break;
        case 'r':
            *w++ = 13;
            r += 2;
            break;
        case 't':
            *w++ = 9;
            r += 2;
            break;
        case 'v':
            *w++ = 11;
            r += 2;
            break;
        case 'x':
        case 'u': {
            int limit = n == 'x' ? 2 : 4;
            int digits = 0;
            uint32_t cp = 0;
            while (digits < limit && hexValue(r[2 + digits]) >= 0) {
                cp = cp * 16 + uint32_t(hexValue(r[2 + digits]));
                ++digits;
            }
            r += 2 + digits;
            if (digits > 0) {
                // The encoding never outgrows the escape it replaces.
                char bytes[4];
                int len = utf8Encode(cp, bytes);
                for (int k = 0; k < len; ++k) *w++ = bytes[k];
            }
            break;
        }
        default:
            // Kept; the next byte is read normally (also the end of the text).
            *w++ = *r++;
            break;
        }
    }
    *w = 0;
}

int32_t DataParserStream::read(void* buffer, int32_t maximum) {
    if (maximum <= 0 || left_ <= 0 || !buffer) return 0;
    int32_t n = maximum < left_ ? maximum : left_;
    std::memcpy(buffer, next_, size_t(n));
    next_ += n;
    left_ -= n;
    return n;
}

int32_t FileParserStream::read(void* buffer, int32_t maximum) {
    if (maximum <= 0) return 0;
    return int32_t(handle_.read(buffer, 1, size_t(maximum)));
}

TextPosition NodeTextParser::positionAt(const char* line, const char* name, size_t nameLength,
                                        const char* value, size_t valueLength, bool colon) const {
    TextPosition p;
    p.line = lineNumber_;
    p.lineStart = int32_t(lineStart_);
    p.nameOffset = int32_t(lineStart_ + (name - line));
    p.nameLength = int32_t(nameLength);
    p.valueOffset = int32_t(lineStart_ + (value - line));
    p.valueLength = int32_t(valueLength);
    p.colon = colon ? 1 : 0;
    return p;
}

int NodeTextParser::parseStream(ParserStream& stream, ParserTarget& target) {
    ByteBuffer chunk, line;
    if (!chunk.reserve(kChunkSize) || !line.reserve(kChunkSize)) return 1;
    depth_ = 0;
    lineNumber_ = 1;
    lineStart_ = 0;
    continuing_ = false;
    heldInlinePair_ = false;
    heldText_.setLength(0);
    int64_t consumed = 0;
    bool firstChunk = true;

    auto finishLine = [&]() -> bool {
        if (line.length() > 0 && line.data()[line.length() - 1] == '\r') line.setLength(line.length() - 1);
        static const char nul = 0;
        if (!line.append(&nul, 1)) return false;
        parseLine(line.data(), target);
        line.setLength(0);
        return true;
    };

    for (;;) {
        int32_t got = stream.read(chunk.data(), kChunkSize);
        if (got <= 0) break;
        if (got > kChunkSize) got = kChunkSize;
        const char* bytes = chunk.data();
        int32_t pos = 0;
        if (firstChunk && got > 3 && uint8_t(bytes[0]) == 0xEF && uint8_t(bytes[1]) == 0xBB &&
            uint8_t(bytes[2]) == 0xBF) {
            pos = 3;
            lineStart_ = 3;
        }
        firstChunk = false;
        while (pos < got) {
            const void* lf = std::memchr(bytes + pos, '\n', size_t(got - pos));
            if (!lf) {
                if (!line.append(bytes + pos, got - pos)) return 1;
                break;
            }
            int32_t at = int32_t(static_cast<const char*>(lf) - bytes);
            if (!line.append(bytes + pos, at - pos) || !finishLine()) return 1;
            ++lineNumber_;
            lineStart_ = consumed + at + 1;
            pos = at + 1;
        }
        consumed += got;
    }
    if (line.length() > 0 && !finishLine()) return 1;
    if (continuing_) {
        // The pending token is dropped; a pending inline pair still closes
        // the level its line opened, so enter and leave stay balanced.
        if (heldInlinePair_) target.leave();
        continuing_ = false;
        heldInlinePair_ = false;
        heldText_.setLength(0);
        heldName_.clear();
    }
    return 0;
}

void NodeTextParser::parseLine(char* line, ParserTarget& target) {
    char* p = skipBlanks(line);
    if (*p == 0) return;
    if (*p == '#') {
        TextPosition pos = positionAt(line, p + 1, 0, p + 1, std::strlen(p + 1), false);
        target.onComment(pos, StringView(p + 1));
        return;
    }
    if (continuing_) {
        continueValue(p, line, target);
        return;
    }
    int32_t tabs = 0;
    while (line[tabs] == '\t') ++tabs;
    if (tabs > depth_ + 1) {
        TextPosition pos = positionAt(line, line + tabs, 0, line + tabs, 0, false);
        target.onError(pos, StringView("Indentation error. (Line skipped)"));
        return;
    }
    if (tabs == depth_ + 1) {
        target.enter();
        depth_ = tabs;
    } else {
        while (depth_ > tabs) {
            target.leave();
            --depth_;
        }
    }
    char* name = line + tabs;
    char* nameEnd = name;
    while (*nameEnd && !isBlank(*nameEnd)) ++nameEnd;
    size_t nameLength = size_t(nameEnd - name);
    char* rest = skipBlanks(nameEnd);

    if (nameLength > 0 && name[nameLength - 1] == ':') {
        --nameLength;
        ImmutableString key(StringView(name, nameLength));
        if (startsValue(rest)) {
            Value v;
            parseValue(rest, v);
            TextPosition pos = positionAt(line, name, nameLength, v.start, size_t(v.stop - v.start), true);
            if (v.continued) {
                holdToken(key, pos, v, false);
                return;
            }
            target.onToken(pos, key, v.value);
            parseInlinePairs(v.end, line, target);
        } else {
            TextPosition pos = positionAt(line, name, nameLength, name + nameLength, 0, false);
            Variant none;
            target.onToken(pos, key, none);
            parseInlinePairs(rest, line, target);
        }
        return;
    }

    ImmutableString key(StringView(name, nameLength));
    Variant value;
    TextPosition pos;
    if (*rest) {
        size_t restLength = std::strlen(rest);
        pos = positionAt(line, name, nameLength, rest, restLength, false);
        unescapeInPlace(rest);
        value.parse(ImmutableString(rest));
    } else {
        pos = positionAt(line, name, nameLength, nameEnd, 0, false);
    }
    target.onToken(pos, key, value);
}

void NodeTextParser::parseValue(char* start, Value& out) {
    out.start = start;
    char* p = start;
    if (*p == '"' || *p == '\'') {
        char quote = *p;
        char* body = p + 1;
        char* q = body;
        int backslashes = 0;
        while (*q) {
            if (*q == quote && backslashes % 2 == 0) break;
            backslashes = (*q == '\\') ? backslashes + 1 : 0;
            ++q;
        }
        out.stop = q;
        char* after = q;
        if (*q) {
            *q = 0;
            after = q + 1;
        }
        unescapeInPlace(body);
        out.value.setString(ImmutableString(body));
        after = skipBlanks(after);
        if (*after == ',') ++after;
        out.end = after;
    } else if (*p == ',') {
        out.stop = p;
        out.end = p + 1;
    } else {
        char* comma = std::strchr(p, ',');
        char* after;
        if (comma) {
            out.stop = comma;
            *comma = 0;
            after = comma + 1;
        } else {
            out.stop = p + std::strlen(p);
            after = out.stop;
        }
        unescapeInPlace(p);
        out.value.parse(ImmutableString(p));
        out.end = after;
    }
    char* tail = skipBlanks(out.end);
    out.continued = tail[0] == '\\' && tail[1] == 0;
}

void NodeTextParser::holdToken(StringView name, const TextPosition& position, Value& value, bool inlinePair) {
    heldName_ = ImmutableString(name);
    heldPosition_ = position;
    heldInlinePair_ = inlinePair;
    heldText_.setLength(0);
    ImmutableString text = value.value.convertToString();
    if (!text.empty()) heldText_.append(text.data(), int64_t(text.length()));
    continuing_ = true;
}

void NodeTextParser::parseInlinePairs(char* text, char* line, ParserTarget& target) {
    target.enter();
    char* p = text;
    for (;;) {
        p = skipBlanks(p);
        char* colon = std::strchr(p, ':');
        if (!colon) break;
        ImmutableString key(StringView(p, size_t(colon - p)));
        char* keyStart = p;
        Value v;
        parseValue(skipBlanks(colon + 1), v);
        TextPosition pos = positionAt(line, keyStart, key.length(), v.start, size_t(v.stop - v.start), true);
        if (v.continued) {
            holdToken(key, pos, v, true);
            return;
        }
        target.onToken(pos, key, v.value);
        if (*v.end == 0) break;
        p = v.end;
    }
    target.leave();
}

void NodeTextParser::continueValue(char* text, char* line, ParserTarget& target) {
    Value v;
    parseValue(text, v);
    ImmutableString piece = v.value.convertToString();
    if (!piece.empty() && !heldText_.append(piece.data(), int64_t(piece.length()))) {
        // Out of memory: what was held so far is still delivered below.
        v.continued = false;
    }
    if (v.continued) return;
    TextPosition pos = heldPosition_;
    pos.line = lineNumber_;
    int64_t end = lineStart_ + (v.stop - line);
    pos.valueLength = int32_t(end - pos.valueOffset);
    Variant value;
    value.setString(ImmutableString(heldText_.view()));
    continuing_ = false;
    bool inlinePair = heldInlinePair_;
    heldInlinePair_ = false;
    heldText_.setLength(0);
    ImmutableString name = std::move(heldName_);
    target.onToken(pos, name, value);
    if (inlinePair) target.leave();
}

} // namespace jx
