// SVG presentation attributes: colours, opacities, transforms, dashes, the
// style attribute and the class rules of style elements. Declarations take
// effect in the order met; the latest wins.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "ui/image/svg/svg_parser.h"

namespace qv::svg {

namespace {

constexpr uint32_t kGrey = 128u | 128u << 8 | 128u << 16;

uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) {
    return r | g << 8 | b << 16;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Three fields of one or two hexadecimal digits each, as "#%2x%2x%2x" or
// "#%1x%1x%1x" read them.
bool hexFields(const char* s, int width, uint32_t* out) {
    for (int f = 0; f < 3; ++f) {
        int n = 0;
        uint32_t v = 0;
        while (n < width && hexDigit(*s) >= 0) v = v * 16 + uint32_t(hexDigit(*s++)), ++n;
        if (n == 0) return false;
        out[f] = v;
    }
    return true;
}

uint32_t parseHexColor(const char* s) {
    uint32_t c[3];
    if (hexFields(s + 1, 2, c)) return rgb(c[0], c[1], c[2]);
    if (hexFields(s + 1, 1, c)) return rgb(c[0] * 17, c[1] * 17, c[2] * 17);
    return kGrey;
}

// One "%u" field: blanks, an optional sign, digits. A negative value wraps
// as an unsigned field would, so it saturates like any large one.
bool unsignedField(const char*& s, uint32_t& out) {
    while (isBlank(*s)) ++s;
    bool negative = false;
    if (*s == '+' || *s == '-') negative = *s++ == '-';
    if (*s < '0' || *s > '9') return false;
    uint32_t v = 0;
    while (*s >= '0' && *s <= '9') {
        if (v < 1000) v = v * 10 + uint32_t(*s - '0');
        ++s;
    }
    out = negative && v ? 255 : (v > 255 ? 255 : v);
    return true;
}

bool rgbIntegers(const char* s, uint32_t* c) {
    for (int f = 0; f < 3; ++f) {
        if (!unsignedField(s, c[f])) return false;
        if (f < 2) {
            if (*s++ != ',') return false;
            while (isBlank(*s)) ++s;
        }
    }
    return true;
}

bool rgbPercentages(const char* s, uint32_t* c) {
    static const char kSeparators[3] = {',', ',', ')'};
    for (int f = 0; f < 3; ++f) {
        while (isBlank(*s)) ++s;
        if (*s == '+') ++s;
        if (*s < '0' || *s > '9') return false;
        double v = 0;
        while (*s >= '0' && *s <= '9') v = v * 10 + (*s++ - '0');
        if (*s == '.') {
            ++s;
            if (*s < '0' || *s > '9') return false;
            double scale = 1;
            while (*s >= '0' && *s <= '9') v += (*s++ - '0') / (scale *= 10);
        }
        if (*s++ != '%') return false;
        while (isBlank(*s)) ++s;
        if (*s++ != kSeparators[f]) return false;
        const double level = std::round(v * 255.0 / 100.0);
        c[f] = level > 255 ? 255 : uint32_t(level);
    }
    return true;
}

uint32_t parseRgbColor(const char* s) {
    uint32_t c[3];
    if (rgbIntegers(s + 4, c) || rgbPercentages(s + 4, c)) return rgb(c[0], c[1], c[2]);
    return kGrey;
}

uint32_t namedColor(const char* s) {
    static const struct {
        const char* name;
        uint32_t color;
    } kNames[] = {{"red", rgb(255, 0, 0)},
                  {"green", rgb(0, 128, 0)},
                  {"blue", rgb(0, 0, 255)},
                  {"yellow", rgb(255, 255, 0)},
                  {"cyan", rgb(0, 255, 255)},
                  {"magenta", rgb(255, 0, 255)},
                  {"black", rgb(0, 0, 0)},
                  {"grey", kGrey},
                  {"gray", kGrey},
                  {"white", rgb(255, 255, 255)}};
    for (const auto& n : kNames)
        if (std::strcmp(s, n.name) == 0) return n.color;
    return kGrey;
}

float parseOpacity(const char* s) {
    const float v = parseNumber(s, nullptr);
    if (!(v > 0)) return 0;
    return v > 1 ? 1 : v;
}

// "url(#id)": the id, at most 63 characters.
void parseUrl(char* id, const char* s) {
    s += 4;
    if (*s == '#') ++s;
    int n = 0;
    while (*s && *s != ')' && n < 63) id[n++] = *s++;
    id[n] = 0;
}

void copyCut(char* dst, const char* src, size_t cap) {
    size_t n = std::strlen(src);
    if (n > cap - 1) n = cap - 1;
    std::memcpy(dst, src, n);
    dst[n] = 0;
}

uint8_t parseKeyword(const char* s, const char* const* names, int count) {
    for (int i = 0; i < count; ++i)
        if (std::strcmp(s, names[i]) == 0) return uint8_t(i);
    return 0;
}

void parseDashArray(Parser& p, const char* s, Attrib& a) {
    a.strokeDashCount = 0;
    if (*s == 'n') return;
    int count = 0;
    float sum = 0;
    while (*s) {
        while (isBlank(*s) || *s == ',') ++s;
        if (!*s) break;
        char token[64];
        int n = 0;
        while (*s && !isBlank(*s) && *s != ',') {
            if (n < 63) token[n++] = *s;
            ++s;
        }
        token[n] = 0;
        if (count < 8) {
            const float d = std::fabs(parseCoordinate(p, token, 0, diagonalLength(p)));
            a.strokeDashArray[count++] = d;
            sum += d;
        }
    }
    a.strokeDashCount = sum > 1e-6f ? count : 0;
}

void setPaint(const char* v, uint8_t& has, char* gradient, uint32_t& color) {
    if (std::strcmp(v, "none") == 0) {
        has = 0;
    } else if (std::strncmp(v, "url(", 4) == 0) {
        has = 2;
        parseUrl(gradient, v);
    } else {
        has = 1;
        color = parseColor(v);
    }
}

bool spendBudget(Parser& p, int64_t cost) {
    if (p.lookupBudget < cost) {
        p.lookupBudget = 0;
        return false;
    }
    p.lookupBudget -= cost;
    return true;
}

void applyClassRules(Parser& p, const char* value) {
    const char* s = value;
    while (*s) {
        while (isBlank(*s)) ++s;
        const char* name = s;
        while (*s && !isBlank(*s)) ++s;
        const size_t len = size_t(s - name);
        if (!len) break;
        for (const ClassRule* r = p.classRules; r; r = r->next) {
            if (!spendBudget(p, 1)) return;
            if (std::strlen(r->name) != len || std::strncmp(r->name, name, len) != 0) continue;
            if (!spendBudget(p, int64_t(std::strlen(r->decl)))) return;
            parseStyle(p, r->decl);
        }
    }
}

void appendClasses(Attrib& a, const char* value) {
    size_t used = std::strlen(a.classes);
    if (used) {
        if (used >= sizeof a.classes - 1) return;
        a.classes[used++] = ' ';
    }
    size_t n = std::strlen(value);
    if (n > sizeof a.classes - 1 - used) n = sizeof a.classes - 1 - used;
    std::memcpy(a.classes + used, value, n);
    a.classes[used + n] = 0;
}

int parseStrokeAttribute(Parser& p, Attrib& a, const char* name, const char* v) {
    static const char* const kCaps[] = {"butt", "round", "square"};
    static const char* const kJoins[] = {"miter", "round", "bevel"};
    if (std::strcmp(name, "stroke-width") == 0) {
        a.strokeWidth = parseCoordinate(p, v, 0, diagonalLength(p));
    } else if (std::strcmp(name, "stroke-dasharray") == 0) {
        parseDashArray(p, v, a);
    } else if (std::strcmp(name, "stroke-dashoffset") == 0) {
        a.strokeDashOffset = parseCoordinate(p, v, 0, diagonalLength(p));
    } else if (std::strcmp(name, "stroke-linecap") == 0) {
        a.strokeLineCap = parseKeyword(v, kCaps, 3);
    } else if (std::strcmp(name, "stroke-linejoin") == 0) {
        a.strokeLineJoin = parseKeyword(v, kJoins, 3);
    } else if (std::strcmp(name, "stroke-miterlimit") == 0) {
        const float m = parseNumber(v, nullptr);
        a.miterLimit = m > 0 ? m : 0;
    } else if (std::strcmp(name, "stroke-opacity") == 0) {
        a.strokeOpacity = parseOpacity(v);
    } else {
        return 0;
    }
    return 1;
}

int parseOtherAttribute(Parser& p, Attrib& a, const char* name, const char* v) {
    static const char* const kRules[] = {"nonzero", "evenodd"};
    if (std::strcmp(name, "opacity") == 0) {
        a.opacity = parseOpacity(v);
    } else if (std::strcmp(name, "fill-opacity") == 0) {
        a.fillOpacity = parseOpacity(v);
    } else if (std::strcmp(name, "stop-opacity") == 0) {
        a.stopOpacity = parseOpacity(v);
    } else if (std::strcmp(name, "fill-rule") == 0) {
        a.fillRule = parseKeyword(v, kRules, 2);
    } else if (std::strcmp(name, "font-size") == 0) {
        a.fontSize = parseCoordinate(p, v, 0, diagonalLength(p));
    } else if (std::strcmp(name, "transform") == 0) {
        float t[6];
        parseTransform(t, v);
        xformPremultiply(a.xform, t);
    } else if (std::strcmp(name, "stop-color") == 0) {
        a.stopColor = parseColor(v);
    } else if (std::strcmp(name, "offset") == 0) {
        a.stopOffset = parseCoordinate(p, v, 0, 1);
    } else if (std::strcmp(name, "paint-order") == 0) {
        a.paintOrder = parsePaintOrder(v);
    } else if (std::strcmp(name, "id") == 0) {
        copyCut(a.id, v, sizeof a.id);
    } else {
        return parseStrokeAttribute(p, a, name, v);
    }
    return 1;
}

// Transform functions: name, the largest number count they take.
struct TransformFunction {
    const char* name;
    int maxArgs;
};

constexpr TransformFunction kTransformFunctions[] = {{"matrix", 6}, {"translate", 2}, {"scale", 2},
                                                     {"rotate", 3}, {"skewX", 1},     {"skewY", 1}};

// The numbers between the next "(" and its ")"; the position after the
// ")", or null when there is no argument list.
const char* transformArgs(const char* s, float* args, int& count, int maxArgs) {
    const char* open = std::strchr(s, '(');
    if (!open) return nullptr;
    const char* close = std::strchr(open, ')');
    if (!close) return nullptr;
    count = 0;
    for (const char* c = open + 1; c < close;) {
        if (!isNumberStart(*c)) {
            ++c;
            continue;
        }
        const float v = parseNumber(c, &c);
        if (count <= maxArgs) {
            if (count < maxArgs) args[count] = v;
            ++count;
        }
    }
    return close;
}

// The transform of one function, or false when it is malformed.
bool functionTransform(int f, const float* a, int n, float* t) {
    constexpr double kRad = M_PI / 180.0;
    xformIdentity(t);
    switch (f) {
    case 0:
        if (n != 6) return false;
        std::memcpy(t, a, 6 * sizeof(float));
        return true;
    case 1:
        if (n < 1) return false;
        t[4] = a[0], t[5] = n > 1 ? a[1] : 0;
        return true;
    case 2:
        if (n < 1) return false;
        t[0] = a[0], t[3] = n > 1 ? a[1] : a[0];
        return true;
    case 3: {
        if (n != 1 && n != 3) return false;
        const double r = a[0] * kRad;
        const float rot[6] = {
            float(std::cos(r)), float(std::sin(r)), float(-std::sin(r)), float(std::cos(r)), 0, 0};
        if (n == 3) {
            const float back[6] = {1, 0, 0, 1, a[1], a[2]};
            t[4] = -a[1], t[5] = -a[2];
            xformMultiply(t, rot);
            xformMultiply(t, back);
        } else {
            std::memcpy(t, rot, sizeof rot);
        }
        return true;
    }
    default:
        if (n < 1) return false;
        (f == 4 ? t[2] : t[1]) = float(std::tan(a[0] * kRad));
        return true;
    }
}

} // namespace

uint32_t parseColor(const char* s) {
    while (*s == ' ') ++s;
    if (*s == '#') return parseHexColor(s);
    if (std::strncmp(s, "rgb(", 4) == 0) return parseRgbColor(s);
    return namedColor(s);
}

void parseTransform(float* xform, const char* s) {
    xformIdentity(xform);
    while (*s) {
        int f = -1;
        for (int i = 0; i < 6 && f < 0; ++i)
            if (std::strncmp(s, kTransformFunctions[i].name, std::strlen(kTransformFunctions[i].name)) == 0)
                f = i;
        if (f < 0) {
            ++s;
            continue;
        }
        float args[6];
        int n = 0;
        const int maxArgs = kTransformFunctions[f].maxArgs;
        const char* close = transformArgs(s, args, n, maxArgs);
        float t[6];
        if (!close || n > maxArgs || !functionTransform(f, args, n, t)) {
            ++s;
            continue;
        }
        xformPremultiply(xform, t);
        s = close;
    }
}

uint8_t parsePaintOrder(const char* s) {
    static const struct {
        const char* value;
        uint8_t code;
    } kOrders[] = {{"fill markers stroke", 36},
                   {"markers fill stroke", 33},
                   {"markers stroke fill", 9},
                   {"stroke fill markers", 18},
                   {"stroke markers fill", 6}};
    for (const auto& o : kOrders)
        if (std::strcmp(s, o.value) == 0) return o.code;
    return 24;
}

int parseAttribute(Parser& p, const char* name, const char* v) {
    Attrib& a = topAttrib(p);
    if (std::strcmp(name, "style") == 0) {
        parseStyle(p, v);
    } else if (std::strcmp(name, "display") == 0) {
        if (std::strcmp(v, "none") == 0) a.visible = 0;
    } else if (std::strcmp(name, "fill") == 0) {
        setPaint(v, a.hasFill, a.fillGradient, a.fillColor);
    } else if (std::strcmp(name, "stroke") == 0) {
        setPaint(v, a.hasStroke, a.strokeGradient, a.strokeColor);
    } else if (std::strcmp(name, "class") == 0) {
        applyClassRules(p, v);
        appendClasses(topAttrib(p), v);
    } else {
        return parseOtherAttribute(p, a, name, v);
    }
    return 1;
}

void parseStyle(Parser& p, const char* text) {
    const char* s = text;
    while (*s) {
        while (isBlank(*s)) ++s;
        const char* start = s;
        while (*s && *s != ';') ++s;
        const char* end = s;
        if (*s) ++s;
        while (end > start && (isBlank(end[-1]) || end[-1] == ';')) --end;
        if (end == start) continue;
        const char* colon = start;
        while (colon < end && *colon != ':') ++colon;
        const char* nameEnd = colon;
        while (nameEnd > start && (isBlank(nameEnd[-1]) || nameEnd[-1] == ':')) --nameEnd;
        const char* value = colon;
        while (value < end && (isBlank(*value) || *value == ':')) ++value;
        char name[512], val[512];
        size_t nn = size_t(nameEnd - start), nv = size_t(end - value);
        if (nn > 511) nn = 511;
        if (nv > 511) nv = 511;
        std::memcpy(name, start, nn);
        name[nn] = 0;
        std::memcpy(val, value, nv);
        val[nv] = 0;
        // A declaration list never applies class rules: a rule naming its
        // own class would apply itself without end.
        if (std::strcmp(name, "class") != 0) parseAttribute(p, name, val);
    }
}

void parseClassRules(Parser& p, char* text) {
    if (!p.styleFlag) return;
    const char* s = text;
    while (*s) {
        const char* names[32];
        size_t lens[32];
        int n = 0;
        while (*s && *s != '{') {
            while (isBlank(*s) || *s == ',') ++s;
            const char* t = s;
            while (*s && !isBlank(*s) && *s != ',' && *s != '{') ++s;
            if (s > t && *t == '.' && n < 32) {
                names[n] = t + 1;
                lens[n++] = size_t(s - t - 1);
            }
        }
        if (!*s) return;
        const char* decl = ++s;
        while (*s && *s != '}') ++s;
        const size_t declLen = size_t(s - decl);
        if (*s) ++s;
        for (int i = 0; i < n; ++i) {
            auto* r = static_cast<ClassRule*>(std::calloc(1, sizeof(ClassRule)));
            char* name = static_cast<char*>(std::malloc(lens[i] + 1));
            char* body = static_cast<char*>(std::malloc(declLen + 1));
            if (!r || !name || !body) {
                std::free(r), std::free(name), std::free(body);
                continue;
            }
            std::memcpy(name, names[i], lens[i]);
            name[lens[i]] = 0;
            std::memcpy(body, decl, declLen);
            body[declLen] = 0;
            r->name = name;
            r->decl = body;
            r->next = p.classRules;
            p.classRules = r;
        }
    }
}

} // namespace qv::svg
