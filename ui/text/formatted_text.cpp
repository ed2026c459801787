#include "ui/text/formatted_text.h"

#include <cstring>

namespace qv {

namespace {

// Builds the display text and closes a run whenever the style may change.
class RunWriter {
public:
    RunWriter(jx::StringView text, jx::StringBuilder& display, std::vector<FormattedRun>& runs)
        : display_(display), runs_(runs) {
        display_.clear();
        runs_.clear();
        display_.reserve(text.length());
    }
    void copy(const char* p, size_t n) {
        if (n) display_.append(p, n);
    }
    void copy(char c) { display_.appendChar(c); }
    // Ends the current run at the display text's length (nothing when empty).
    void close() {
        const int32_t end = int32_t(display_.length());
        if (end > start_) runs_.push_back({start_, end, style});
        start_ = end;
    }

    FormattedStyle style;

private:
    jx::StringBuilder& display_;
    std::vector<FormattedRun>& runs_;
    int32_t start_ = 0;
};

char foldAscii(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool equalsIgnoreCase(jx::StringView a, const char* b) {
    const size_t n = std::strlen(b);
    if (a.length() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (foldAscii(a[i]) != b[i]) return false;
    return true;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = foldAscii(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// ---- Minecraft codes ----

constexpr uint32_t kMinecraftColours[16] = {
    0xFF000000, 0xFFAA0000, 0xFF00AA00, 0xFFAAAA00, 0xFF0000AA, 0xFFAA00AA, 0xFF00AAFF, 0xFFAAAAAA,
    0xFF555555, 0xFFFF5555, 0xFF55FF55, 0xFFFFFF55, 0xFF5555FF, 0xFFFF55FF, 0xFF55FFFF, 0xFFFFFFFF,
};

// Applies a folded code byte; false for an unknown code.
bool applyMinecraftCode(char code, FormattedStyle& s) {
    const int colour = hexDigit(code);
    if (colour >= 0) {
        s = FormattedStyle{};
        s.hasColour = 1;
        s.colour = kMinecraftColours[colour];
        return true;
    }
    switch (code) {
    case 'k':
        return true;
    case 'l':
        s.bold = 1;
        return true;
    case 'm':
        s.strikethrough = 1;
        return true;
    case 'n':
        s.underline = 1;
        return true;
    case 'o':
        s.italic = 1;
        return true;
    case 'r':
        s = FormattedStyle{};
        return true;
    default:
        return false;
    }
}

// ---- BBCode ----

struct NamedColour {
    const char* name;
    uint32_t colour;
};

constexpr NamedColour kBbcodeColours[] = {
    {"black", 0xFF000000},     {"white", 0xFFFFFFFF},      {"red", 0xFF0000FF},
    {"green", 0xFF00FF00},     {"blue", 0xFFFF0000},       {"yellow", 0xFF00FFFF},
    {"orange", 0xFF00A5FF},    {"purple", 0xFF800080},     {"magenta", 0xFFFF00FF},
    {"cyan", 0xFFFFFF00},      {"aqua", 0xFFFFFF00},       {"gray", 0xFF808080},
    {"grey", 0xFF808080},      {"darkgray", 0xFF404040},   {"dark_gray", 0xFF404040},
    {"lightgray", 0xFFC0C0C0}, {"light_gray", 0xFFC0C0C0},
};

enum : uint32_t { kTagBold = 1, kTagItalic = 2, kTagUnderline = 3, kTagStrike = 4, kTagColour = 5 };

// "#rrggbb" in either case, opaque.
bool parseHexColour(jx::StringView v, uint32_t& out) {
    if (v.length() != 7 || v[0] != '#') return false;
    uint32_t rgb[3];
    for (int k = 0; k < 3; ++k) {
        const int hi = hexDigit(v[1 + 2 * k]), lo = hexDigit(v[2 + 2 * k]);
        if (hi < 0 || lo < 0) return false;
        rgb[k] = uint32_t(hi * 16 + lo);
    }
    out = 0xFF000000u | rgb[0] | (rgb[1] << 8) | (rgb[2] << 16);
    return true;
}

bool namedColour(jx::StringView v, uint32_t& out) {
    for (const NamedColour& c : kBbcodeColours)
        if (equalsIgnoreCase(v, c.name)) {
            out = c.colour;
            return true;
        }
    return false;
}

struct BbcodeTag {
    uint32_t kind = 0;
    bool closing = false;
    uint32_t colour = 0;
    size_t length = 0; // brackets included
};

uint32_t simpleTagKind(jx::StringView name) {
    if (equalsIgnoreCase(name, "b")) return kTagBold;
    if (equalsIgnoreCase(name, "i")) return kTagItalic;
    if (equalsIgnoreCase(name, "u")) return kTagUnderline;
    if (equalsIgnoreCase(name, "s")) return kTagStrike;
    return 0;
}

// The tag at a '[' whose next ']' is at q (null: none); false when it is
// not one.
bool parseBbcodeTag(const char* p, const char* q, BbcodeTag& tag) {
    if (!q) return false;
    jx::StringView body(p + 1, size_t(q - p - 1));
    if (body.empty()) return false;
    tag.length = body.length() + 2;
    tag.closing = body[0] == '/';
    if (tag.closing) {
        const jx::StringView name(body.data() + 1, body.length() - 1);
        if (name.empty()) return false;
        tag.kind = equalsIgnoreCase(name, "color") ? kTagColour : simpleTagKind(name);
        return tag.kind != 0;
    }
    tag.kind = simpleTagKind(body);
    if (tag.kind) return true;
    if (body.length() <= 6 || !equalsIgnoreCase(jx::StringView(body.data(), 6), "color=")) return false;
    const jx::StringView value(body.data() + 6, body.length() - 6);
    if (!parseHexColour(value, tag.colour) && !namedColour(value, tag.colour)) return false;
    tag.kind = kTagColour;
    return true;
}

// The style stack of the tag and marker parsers: a default entry at the
// bottom, the current style on top. It counts its entries of each kind, so
// that closing a kind it does not hold costs nothing, and every entry a
// close walks past is removed: any run of opens and closes is linear.
class StyleStack {
public:
    static constexpr uint32_t kKinds = 8; // kinds are 1..kKinds-1

    StyleStack() {
        entries_.reserve(16);
        entries_.push_back({});
    }
    // Removes the topmost entry of the kind and all above it, down to the
    // second entry; false when there is none.
    bool close(uint32_t kind) {
        if (kind >= kKinds || counts_[kind] == 0) return false;
        while (entries_.back().kind != kind) pop();
        pop();
        return true;
    }
    // Pushes a copy of the top entry for the kind; the caller applies its change.
    FormattedStyle& open(uint32_t kind) {
        Entry e = entries_.back();
        e.kind = kind < kKinds ? kind : 0;
        ++counts_[e.kind];
        entries_.push_back(e);
        return entries_.back().style;
    }
    const FormattedStyle& top() const { return entries_.back().style; }

private:
    struct Entry {
        FormattedStyle style;
        uint32_t kind = 0;
    };
    void pop() {
        --counts_[entries_.back().kind];
        entries_.pop_back();
    }
    std::vector<Entry> entries_;
    uint32_t counts_[kKinds] = {};
};

void turnOn(FormattedStyle& s, uint32_t kind) {
    switch (kind) {
    case kTagBold:
        s.bold = 1;
        break;
    case kTagItalic:
        s.italic = 1;
        break;
    case kTagUnderline:
        s.underline = 1;
        break;
    case kTagStrike:
        s.strikethrough = 1;
        break;
    default:
        break;
    }
}

// ---- Discord ----

enum : uint32_t { kMarkBold = 1, kMarkItalic = 2, kMarkUnderline = 3, kMarkStrike = 4, kMarkBoldItalic = 5 };

// The marker at p (its kind and length); 0 when there is none.
uint32_t discordMarker(const char* p, const char* end, size_t& length) {
    const size_t left = size_t(end - p);
    auto starts = [&](const char* m, size_t n) { return left >= n && std::memcmp(p, m, n) == 0; };
    if (starts("***", 3)) return length = 3, kMarkBoldItalic;
    if (left == 1 && (*p == '*' || *p == '_')) return length = 1, kMarkItalic;
    if (starts("**", 2)) return length = 2, kMarkBold;
    if (*p == '*') return length = 1, kMarkItalic;
    if (starts("__", 2)) return length = 2, kMarkUnderline;
    if (*p == '_') return length = 1, kMarkItalic;
    if (starts("~~", 2)) return length = 2, kMarkStrike;
    return 0;
}

// ---- ANSI ----

constexpr uint32_t kAnsiColours[8] = {0xFF000000, 0xFF0000AA, 0xFF00AA00, 0xFF00AAAA,
                                      0xFFAA0000, 0xFFAA00AA, 0xFFAAAA00, 0xFFAAAAAA};
constexpr uint32_t kAnsiBrightColours[8] = {0xFF555555, 0xFF5555FF, 0xFF55FF55, 0xFF55FFFF,
                                            0xFFFF5555, 0xFFFF55FF, 0xFFFFFF55, 0xFFFFFFFF};
// Parameters saturate here; no code of that size means anything.
constexpr uint32_t kAnsiParameterLimit = 65535;
constexpr int kAnsiMaxParameters = 8;

void applyAnsiCode(uint32_t code, FormattedStyle& s) {
    switch (code) {
    case 0:
        s = FormattedStyle{};
        return;
    case 1:
        s.bold = 1;
        return;
    case 3:
        s.italic = 1;
        return;
    case 4:
        s.underline = 1;
        return;
    case 9:
        s.strikethrough = 1;
        return;
    case 22:
        s.bold = 0;
        return;
    case 23:
        s.italic = 0;
        return;
    case 24:
        s.underline = 0;
        return;
    case 29:
        s.strikethrough = 0;
        return;
    case 39:
        s.hasColour = 0, s.colour = 0;
        return;
    default:
        break;
    }
    if (code >= 30 && code <= 37) {
        s.hasColour = 1;
        s.colour = kAnsiColours[code - 30];
    } else if (code >= 90 && code <= 97) {
        s.hasColour = 1;
        s.colour = kAnsiBrightColours[code - 90];
    }
}

} // namespace

void parseMinecraftText(jx::StringView text, jx::StringBuilder& display, std::vector<FormattedRun>& runs) {
    RunWriter w(text, display, runs);
    const char* p = text.data();
    const char* end = p + text.length();
    while (p < end) {
        if (uint8_t(p[0]) == 0xC2 && end - p >= 2 && uint8_t(p[1]) == 0xA7) {
            if (end - p >= 3) {
                FormattedStyle next = w.style;
                if (applyMinecraftCode(foldAscii(p[2]), next)) {
                    w.close();
                    w.style = next;
                    p += 3;
                    continue;
                }
            }
            w.copy(p, 2);
            p += 2;
            continue;
        }
        w.copy(*p++);
    }
    w.close();
}

void parseBbcodeText(jx::StringView text, jx::StringBuilder& display, std::vector<FormattedRun>& runs) {
    RunWriter w(text, display, runs);
    StyleStack stack;
    const char* p = text.data();
    const char* end = p + text.length();
    // The first ']' after the last '[' looked at; searched again only once
    // passed, so a long run of '[' costs one scan.
    const char* nextClose = p;
    while (p < end) {
        BbcodeTag tag;
        if (*p == '[' && nextClose && nextClose <= p)
            nextClose = static_cast<const char*>(std::memchr(p + 1, ']', size_t(end - p - 1)));
        if (*p != '[' || !parseBbcodeTag(p, nextClose, tag)) {
            w.copy(*p++);
            continue;
        }
        w.close();
        p += tag.length;
        if (tag.closing) {
            stack.close(tag.kind);
        } else if (tag.kind == kTagColour) {
            FormattedStyle& s = stack.open(tag.kind);
            s.hasColour = 1;
            s.colour = tag.colour;
        } else {
            turnOn(stack.open(tag.kind), tag.kind);
        }
        w.style = stack.top();
    }
    w.close();
}

void parseDiscordText(jx::StringView text, jx::StringBuilder& display, std::vector<FormattedRun>& runs) {
    RunWriter w(text, display, runs);
    StyleStack stack;
    const char* p = text.data();
    const char* end = p + text.length();
    while (p < end) {
        if (*p == '\\' && end - p >= 2 && p[1] && std::strchr("*\\_~", p[1])) {
            w.copy(p[1]);
            p += 2;
            continue;
        }
        size_t length = 0;
        const uint32_t kind = discordMarker(p, end, length);
        if (!kind) {
            w.copy(*p++);
            continue;
        }
        w.close();
        p += length;
        if (!stack.close(kind)) {
            FormattedStyle& s = stack.open(kind);
            if (kind == kMarkBoldItalic)
                s.bold = s.italic = 1;
            else
                turnOn(s, kind);
        }
        w.style = stack.top();
    }
    w.close();
}

void parseAnsiText(jx::StringView text, jx::StringBuilder& display, std::vector<FormattedRun>& runs) {
    RunWriter w(text, display, runs);
    const char* p = text.data();
    const char* end = p + text.length();
    while (p < end) {
        const void* esc = std::memchr(p, 0x1B, size_t(end - p));
        const char* e = esc ? static_cast<const char*>(esc) : end;
        w.copy(p, size_t(e - p));
        p = e;
        if (p == end) break;
        if (end - p < 2 || p[1] != '[') {
            w.copy(*p++);
            continue;
        }
        uint32_t params[kAnsiMaxParameters];
        int count = 0;
        uint32_t current = 0;
        const char* q = p + 2;
        for (; q < end; ++q) {
            const char c = *q;
            if (c >= '0' && c <= '9') {
                current = current * 10 + uint32_t(c - '0');
                if (current > kAnsiParameterLimit) current = kAnsiParameterLimit;
            } else if (c == ';' || c == 'm') {
                if (count < kAnsiMaxParameters) params[count++] = current;
                current = 0;
                if (c == 'm') break;
            } else {
                break;
            }
        }
        if (q == end || *q != 'm') {
            // Broken or unterminated: shown as text up to the offending byte.
            const char* stop = q == end ? end : q + 1;
            w.copy(p, size_t(stop - p));
            p = stop;
            continue;
        }
        w.close();
        for (int k = 0; k < count; ++k) applyAnsiCode(params[k], w.style);
        p = q + 1;
    }
    w.close();
}

bool parseFormattedText(uint32_t format, jx::StringView text, jx::StringBuilder& display,
                        std::vector<FormattedRun>& runs) {
    switch (format) {
    case kTextFormatMinecraft:
        parseMinecraftText(text, display, runs);
        return true;
    case kTextFormatBbcode:
        parseBbcodeText(text, display, runs);
        return true;
    case kTextFormatDiscord:
        parseDiscordText(text, display, runs);
        return true;
    case kTextFormatAnsi:
        parseAnsiText(text, display, runs);
        return true;
    default:
        return false;
    }
}

} // namespace qv
