#include "ui/image/svg/svg_text.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "base/color.h"

namespace qv {

namespace {

using View = std::string_view;
constexpr size_t npos = View::npos;

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// An attribute's value inside a start tag: the first occurrence of the name
// at the start of the range or after a blank, then "=" and a quote (blanks
// allowed around the "="). The value runs to the same quote or the range's
// end. `found` tells an absent attribute from an empty one.
struct Attribute {
    View value;
    bool found = false;
};

Attribute findAttribute(View tag, View name) {
    for (size_t at = tag.find(name); at != npos; at = tag.find(name, at + 1)) {
        if (at > 0 && !isBlank(tag[at - 1])) continue;
        size_t i = at + name.size();
        while (i < tag.size() && isBlank(tag[i])) ++i;
        if (i >= tag.size() || tag[i] != '=') continue;
        ++i;
        while (i < tag.size() && isBlank(tag[i])) ++i;
        if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\'')) continue;
        const char quote = tag[i++];
        const size_t close = tag.find(quote, i);
        return {tag.substr(i, close == npos ? npos : close - i), true};
    }
    return {};
}

// Blanks, a sign, digits, "." and digits; no exponent, units ignored. A
// value without digits keeps the default. Digits saturate far beyond any
// coordinate so the result stays finite.
float readNumber(View v, float fallback) {
    size_t i = 0;
    while (i < v.size() && isBlank(v[i])) ++i;
    double sign = 1;
    if (i < v.size() && (v[i] == '+' || v[i] == '-')) sign = v[i++] == '-' ? -1 : 1;
    double value = 0, scale = 1;
    bool digits = false;
    for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i)
        value = std::min(value * 10 + (v[i] - '0'), 1e30), digits = true;
    if (i < v.size() && v[i] == '.')
        for (++i; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i)
            scale *= 0.1, value += (v[i] - '0') * scale, digits = true;
    return digits ? float(sign * value) : fallback;
}

float numberAttribute(View tag, View name, float fallback) {
    const Attribute a = findAttribute(tag, name);
    return a.found ? readNumber(a.value, fallback) : fallback;
}

uint32_t hexColor(View v) {
    return jx::Color::parseHex(jx::StringView(v.data(), v.size())).packed();
}

bool startsWith(View text, size_t at, View prefix) {
    return text.substr(at, prefix.size()) == prefix;
}

// The element name at `at` ends here: a blank, "/" or ">" follows.
bool nameEnds(View text, size_t at) {
    return at < text.size() && (isBlank(text[at]) || text[at] == '/' || text[at] == '>');
}

bool selfClosing(View text, size_t close) {
    return close > 0 && text[close - 1] == '/';
}

void readStops(View body, SvgTextGradient& g) {
    for (size_t at = body.find("<stop"); at != npos; at = body.find("<stop", at + 1)) {
        const size_t close = body.find('>', at);
        if (close == npos) return;
        if (g.stopCount == SvgTextGradient::kMaxStops) return;
        const View tag = body.substr(at + 5, close - at - 5);
        const Attribute offset = findAttribute(tag, "offset");
        float o = offset.found ? readNumber(offset.value, 0) : 0;
        if (offset.value.find('%') != npos) o *= 0.01f;
        uint32_t colour = hexColor(findAttribute(tag, "stop-color").value);
        const Attribute opacity = findAttribute(tag, "stop-opacity");
        if (opacity.found && !opacity.value.empty()) {
            const double alpha = double(readNumber(opacity.value, 1)) * 255 + 0.5;
            const auto bits = uint32_t(int64_t(std::clamp(alpha, -1e15, 1e15))) & 0xFF;
            colour = (colour & 0x00FFFFFFu) | bits << 24;
        }
        g.stops[g.stopCount++] = {o, colour};
        at = close;
    }
}

} // namespace

void scanSvgGradients(const char* text, size_t length, std::vector<SvgTextGradient>& out) {
    out.clear();
    if (!text || length < 1) return;
    const View doc(text, length);
    for (size_t at = doc.find('<'); at != npos; at = doc.find('<', at + 1)) {
        const bool linear = startsWith(doc, at + 1, "linearGradient");
        if (!linear && !startsWith(doc, at + 1, "radialGradient")) continue;
        const size_t close = doc.find('>', at);
        if (close == npos) return;
        const View tag = doc.substr(at + 15, close - at - 15);
        SvgTextGradient g{};
        const View id = findAttribute(tag, "id").value.substr(0, sizeof g.id - 1);
        if (!id.empty()) std::memcpy(g.id, id.data(), id.size());
        g.radial = !linear;
        g.userSpace = findAttribute(tag, "gradientUnits").value == "userSpaceOnUse";
        if (linear) {
            g.x1 = numberAttribute(tag, "x1", 0);
            g.y1 = numberAttribute(tag, "y1", 0);
            g.x2 = numberAttribute(tag, "x2", g.userSpace ? 0 : 1);
            g.y2 = numberAttribute(tag, "y2", 0);
        } else {
            g.x2 = g.y2 = 1;
        }
        size_t resume = close;
        if (!selfClosing(doc, close)) {
            const size_t end = doc.find(linear ? "</linearGradient" : "</radialGradient", close);
            readStops(doc.substr(close + 1, end == npos ? npos : end - close - 1), g);
            resume = end == npos ? doc.size() : end;
        }
        if (g.id[0]) out.push_back(g);
        if (resume >= doc.size()) return;
        at = resume;
    }
}

namespace {

void putUtf8(uint32_t code, std::vector<char>& out) {
    if (code < 0x80) {
        out.push_back(char(code));
    } else if (code < 0x800) {
        out.push_back(char(0xC0 | (code >> 6)));
        out.push_back(char(0x80 | (code & 0x3F)));
    } else if (code <= 0xFFFF) {
        out.push_back(char(0xE0 | (code >> 12)));
        out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(char(0x80 | (code & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (code >> 18)));
        out.push_back(char(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(char(0x80 | (code & 0x3F)));
    }
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A character reference's code point ("#65", "#x41"); 0 when malformed.
// The value saturates above U+10FFFF, so no digit string wraps around
// onto a valid character.
uint32_t referenceCode(View name) {
    if (name.size() < 2 || name[0] != '#') return 0;
    const bool hex = name[1] == 'x' || name[1] == 'X';
    const View digits = name.substr(hex ? 2 : 1);
    if (digits.empty()) return 0;
    uint32_t code = 0;
    for (char c : digits) {
        const int d = hex ? hexDigit(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
        if (d < 0) return 0;
        code = std::min<uint32_t>(code * (hex ? 16 : 10) + uint32_t(d), 0x110000);
    }
    return code;
}

bool decodeEntity(View name, std::vector<char>& out) {
    static constexpr struct {
        View name;
        char c;
    } kNamed[] = {{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    for (const auto& n : kNamed)
        if (name == n.name) return out.push_back(n.c), true;
    const uint32_t code = referenceCode(name);
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    putUtf8(code, out);
    return true;
}

} // namespace

void decodeXmlEntities(const char* begin, const char* end, std::vector<char>& buffer) {
    if (!begin || end <= begin) return;
    const View text(begin, size_t(end - begin));
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            buffer.push_back(text[i]);
            continue;
        }
        const size_t semi = text.substr(i + 1, 12).find(';');
        if (semi == npos || !decodeEntity(text.substr(i + 1, semi), buffer)) {
            buffer.push_back('&');
            continue;
        }
        i += semi + 1;
    }
}

namespace {

struct RunScanner {
    View doc;
    std::vector<SvgTextRun>& runs;
    std::vector<char>& buffer;
    const std::vector<SvgTextGradient>& gradients;
    std::vector<View> classes;
    int32_t skipDepth = 0;

    uint32_t append(View v) {
        const auto at = uint32_t(buffer.size());
        buffer.insert(buffer.end(), v.begin(), v.end());
        return at;
    }

    void readFill(View value, SvgTextRun& run) const;
    void readAttributes(View tag, SvgTextRun& run);
    void emit(View content, SvgTextRun run);
    // The element at `at` ("<text"); answers where scanning resumes.
    size_t text(size_t at);
    void scan();
};

void RunScanner::readFill(View value, SvgTextRun& run) const {
    if (value == "none") {
        run.filled = 0;
        return;
    }
    run.filled = 1;
    if (value.size() > 5 && value.substr(0, 5) == "url(#") {
        const View id = value.substr(5, value.find(')', 5) == npos ? npos : value.find(')', 5) - 5);
        for (size_t i = 0; i < gradients.size(); ++i) {
            const SvgTextGradient& g = gradients[i];
            if (View(g.id) != id) continue;
            if (g.stopCount < 1) break;
            run.color = g.stops[0].color;
            // The run keeps a 16-bit index; one past its range means none.
            run.gradient = !g.radial && i <= 32767 ? int16_t(i) : int16_t(-1);
            return;
        }
    }
    run.gradient = -1;
    run.color = hexColor(value);
}

void RunScanner::readAttributes(View tag, SvgTextRun& run) {
    if (const Attribute a = findAttribute(tag, "x"); a.found && !a.value.empty())
        run.x = readNumber(a.value, run.x);
    if (const Attribute a = findAttribute(tag, "y"); a.found && !a.value.empty())
        run.y = readNumber(a.value, run.y);
    run.x += numberAttribute(tag, "dx", 0);
    run.y += numberAttribute(tag, "dy", 0);
    run.fontSize = numberAttribute(tag, "font-size", run.fontSize);
    if (const Attribute a = findAttribute(tag, "letter-spacing"); a.found)
        run.letterSpacing = readNumber(a.value, 0);
    if (const Attribute a = findAttribute(tag, "text-anchor"); !a.value.empty())
        run.anchor = a.value == "middle" ? 1 : a.value == "end" ? 2 : 0;
    if (const Attribute a = findAttribute(tag, "font-style"); !a.value.empty())
        run.italic = a.value == "italic" || a.value == "oblique";
    if (const Attribute a = findAttribute(tag, "font-weight"); a.found) {
        const float w = a.value == "bold" ? 700 : std::clamp(readNumber(a.value, 400), -32768.f, 32767.f);
        run.weight = w == 0 ? 400 : int16_t(w);
    }
    if (const Attribute a = findAttribute(tag, "fill"); a.found) readFill(a.value, run);
    if (const Attribute a = findAttribute(tag, "font-family"); !a.value.empty()) {
        run.familyOffset = append(a.value);
        run.familyLength = uint32_t(a.value.size());
    }
}

void RunScanner::emit(View content, SvgTextRun run) {
    if (!run.filled || content.empty()) return;
    const size_t start = buffer.size();
    decodeXmlEntities(content.data(), content.data() + content.size(), buffer);
    if (buffer.size() == start) return;
    run.textOffset = uint32_t(start);
    run.textLength = uint32_t(buffer.size() - start);
    runs.push_back(run);
}

size_t RunScanner::text(size_t at) {
    const size_t close = doc.find('>', at);
    if (close == npos) return npos;
    if (selfClosing(doc, close)) return close;
    const size_t end = doc.find("</text>", close);
    const View content = doc.substr(close + 1, end == npos ? npos : end - close - 1);
    const size_t resume = end == npos ? npos : end;
    if (skipDepth > 0) return resume;
    SvgTextRun run;
    readAttributes(doc.substr(at + 5, close - at - 5), run);
    bool first = true;
    for (View c : classes) {
        if (c.empty()) continue;
        if (!first) buffer.push_back(' ');
        const uint32_t offset = append(c);
        if (first) run.classOffset = offset;
        first = false;
    }
    if (!first) run.classLength = uint32_t(buffer.size() - run.classOffset);
    bool tspans = false;
    for (size_t t = content.find("<tspan"); t != npos; t = content.find("<tspan", t + 1)) {
        if (t + 6 >= content.size() || !(isBlank(content[t + 6]) || content[t + 6] == '>')) continue;
        tspans = true;
        const size_t tclose = content.find('>', t);
        if (tclose == npos) break;
        SvgTextRun span = run;
        readAttributes(content.substr(t + 6, tclose - t - 6), span);
        if (selfClosing(content, tclose)) continue;
        const size_t tend = content.find("</tspan>", tclose);
        emit(content.substr(tclose + 1, tend == npos ? npos : tend - tclose - 1), span);
        t = tclose;
    }
    if (!tspans) emit(content, run);
    return resume;
}

void RunScanner::scan() {
    static constexpr View kSkipped[] = {"defs", "symbol", "clipPath", "mask", "pattern"};
    for (size_t at = doc.find('<'); at != npos && at < doc.size(); at = doc.find('<', at + 1)) {
        if (startsWith(doc, at, "</g>")) {
            if (!classes.empty()) classes.pop_back();
            continue;
        }
        if (startsWith(doc, at, "</")) {
            for (View name : kSkipped)
                if (startsWith(doc, at + 2, name) && startsWith(doc, at + 2 + name.size(), ">"))
                    skipDepth = std::max(skipDepth - 1, 0);
            continue;
        }
        if (startsWith(doc, at, "<g") && nameEnds(doc, at + 2)) {
            const size_t close = doc.find('>', at);
            if (close == npos) return;
            if (!selfClosing(doc, close))
                classes.push_back(findAttribute(doc.substr(at + 2, close - at - 2), "class").value);
            at = close;
            continue;
        }
        if (startsWith(doc, at, "<text") && nameEnds(doc, at + 5)) {
            at = text(at);
            if (at == npos) return;
            continue;
        }
        for (View name : kSkipped) {
            if (!startsWith(doc, at + 1, name) || !nameEnds(doc, at + 1 + name.size())) continue;
            const size_t close = doc.find('>', at);
            if (close == npos) return;
            if (!selfClosing(doc, close)) ++skipDepth;
            at = close;
            break;
        }
    }
}

} // namespace

void extractSvgTextRuns(const char* text, size_t length, std::vector<SvgTextRun>& runs,
                        std::vector<char>& textBuffer, const std::vector<SvgTextGradient>& gradients) {
    runs.clear();
    textBuffer.clear();
    if (!text || length < 1) return;
    runs.reserve(32);
    textBuffer.reserve(512);
    RunScanner scanner{View(text, length), runs, textBuffer, gradients, {}, 0};
    scanner.scan();
}

} // namespace qv
