#include "tools/ostrel_art/drawing.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "tools/ostrel_art/panel_layout.h"

namespace ostrel_art {

namespace {

constexpr const char* kInk = "#e6e1d2"; // silk-screen off-white

// Legend sizes in drawing units. The editor opens at 1400 x 449 pixels,
// about 0.534 pixels per unit: the smallest legend there is 10 px type with
// capitals of 7.4 px.
constexpr double kCaption = 19;
constexpr double kHeading = 19;
constexpr double kFrameTitle = 19;
constexpr double kBigNumber = 26;
constexpr double kNameplate = 24;
// The fonts' capitals stand this share of their size.
constexpr double kCapitals = 0.729;
// Baselines of the two legend lines under a fader and over it.
constexpr double kUnderFaders = 456, kOverFaders = 76;

// Text as an attribute value.
std::string attribute(const std::string& s) {
    std::string out;
    for (char ch : s) {
        if (ch == '&')
            out += "&amp;";
        else if (ch == '"')
            out += "&quot;";
        else if (ch == '<')
            out += "&lt;";
        else
            out += ch;
    }
    return out;
}

struct Pt {
    double x, y;
};

// Collects the visible layer: one filled path per legend, the tick marks as
// one filled path, frames and symbols as stroked paths.
class Ink {
public:
    explicit Ink(const DrawingFonts& fonts) : fonts_(fonts) {}

    // anchor: -1 left, 0 centre, 1 right of x; y is the baseline. A text
    // wider than `room` (when given) is narrowed to fit it, never shrunk:
    // its height is what keeps it legible. Each legend carries its text and
    // font, for whoever reads or checks the drawing.
    void text(const std::string& s, double x, double y, double size, int anchor = 0, bool condensed = true,
              double room = 0) {
        const OutlineFont& f = condensed ? fonts_.condensed : fonts_.bold;
        const double natural = f.advance(s, size);
        const double narrow = room > 0 && natural > room ? room / natural : 1.0;
        const double w = natural * narrow;
        const double x0 = anchor < 0 ? x : anchor == 0 ? x - w / 2 : x - w;
        std::string d;
        f.append(d, s, x0, y, size, narrow);
        out_ += "<path class=\"legend\" data-text=\"" + attribute(s) + "\" data-font=\"" +
                (condensed ? "condensed" : "bold") + "\" d=\"" + d + "\"/>\n";
    }
    double width(const std::string& s, double size, bool condensed = true) const {
        return (condensed ? fonts_.condensed : fonts_.bold).advance(s, size);
    }
    void rect(double x, double y, double w, double h) {
        marks_ += "M" + number(x, 2) + " " + number(y, 2) + "h" + number(w, 2) + "v" + number(h, 2) + "h" +
                  number(-w, 2) + "Z";
    }
    void polyline(const std::vector<Pt>& pts, double ox, double oy, double width) {
        std::string d;
        for (size_t i = 0; i < pts.size(); ++i)
            d += (i ? "L" : "M") + number(ox + pts[i].x, 2) + " " + number(oy + pts[i].y, 2);
        strokes_ += "<path stroke-width=\"" + number(width) + "\" d=\"" + d + "\"/>\n";
    }
    std::string svg() const {
        return std::string("<g fill=\"") + kInk + "\" stroke=\"none\">\n" + out_ + "<path d=\"" + marks_ +
               "\"/>\n</g>\n<g fill=\"none\" stroke=\"" + kInk +
               "\" stroke-linejoin=\"round\" stroke-linecap=\"round\">\n" + strokes_ + "</g>\n";
    }

private:
    const DrawingFonts& fonts_;
    std::string out_, marks_, strokes_;
};

// A section frame whose top line breaks for its title.
void frame(Ink& ink, double x0, double y0, double x1, double y1, const std::string& title) {
    const double tx = x0 + 18, tw = ink.width(title, kFrameTitle, false);
    ink.text(title, tx, y0 + kFrameTitle * kCapitals / 2, kFrameTitle, -1, false);
    ink.polyline({{tx + tw + 8, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}, {tx - 8, y0}}, 0, 0, 2);
}

// Ticks 0..10 left of a vertical slider; numbers at the even steps give
// 10 x value, so a slider with value 0 at the top reads 0 there. The
// one-digit numbers fit the 15 units left of the ticks. The "10" would
// reach under the neighbouring fader's thumb there: at the bottom it
// stands just below its tick, right against the fader, and at the top
// over the fader's end, where no thumb goes.
void verticalScale(Ink& ink, const Control& c) {
    const double right = c.x - 5, caps = kCaption * kCapitals;
    for (int k = 0; k <= 10; ++k) {
        const double y = c.travelB + (c.travelA - c.travelB) * k / 10.0;
        const double len = k % 5 == 0 ? 9 : 5;
        ink.rect(right - len, y - 0.8, len, 1.6);
        if (k % 2 != 0) continue;
        if (k < 10) {
            ink.text(std::to_string(k), right - 11, y + caps / 2, kCaption, 1, true, 15);
        } else {
            if (c.travelA > c.travelB)
                ink.text("10", c.x - 2, y + 4 + caps, kCaption, 1, true, 24);
            else
                ink.text("10", c.cx(), c.y - 2, kCaption, 0, true, 24);
        }
    }
}

void horizontalScale(Ink& ink, const Control& c, bool above, bool centreMark) {
    for (int k = 0; k <= 10; ++k) {
        const double x = c.travelB + (c.travelA - c.travelB) * k / 10.0;
        const double len = k % 5 == 0 ? 8 : 5;
        ink.rect(x - 0.8, above ? c.y - 4 - len : c.y + c.h + 4, 1.6, len);
    }
    if (centreMark) {
        const double x = (c.travelA + c.travelB) / 2;
        ink.polyline({{x - 5, c.y - 22}, {x + 5, c.y - 22}, {x, c.y - 15}, {x - 5, c.y - 22}}, 0, 0, 2);
    }
}

const std::vector<Pt>& symbol(const std::string& name) {
    static const std::pair<const char*, std::vector<Pt>> table[] = {
        {"square", {{-13, 5}, {-13, -5}, {0, -5}, {0, 5}, {13, 5}, {13, -5}}},
        {"pulse",
         {{-13, 5}, {-9, 5}, {-9, -5}, {-6, -5}, {-6, 5}, {4, 5}, {4, -5}, {7, -5}, {7, 5}, {13, 5}}},
        {"saw", {{-13, 5}, {0, -5}, {0, 5}, {13, -5}, {13, 5}}},
        {"tri", {{-13, 5}, {-6.5, -5}, {0, 5}, {6.5, -5}, {13, 5}}},
        {"rise", {{-13, 5}, {-1, -5}, {-1, 5}, {11, -5}, {11, 5}}},
        {"fall", {{-13, -5}, {-13, 5}, {-1, -5}, {-1, 5}, {11, -5}}},
    };
    for (const auto& [key, pts] : table)
        if (name == key) return pts;
    return table[0].second;
}

void capLegend(Ink& ink, const Control& c) {
    const std::string suffix = c.id.substr(c.param.size() + 1);
    if (c.param.rfind("reg-", 0) == 0)
        ink.text(suffix + "'", c.cx(), c.y - 8, kHeading, 0, false);
    else
        ink.polyline(symbol(suffix), c.cx(), c.y - 15, 2.2);
}

// Two centred lines, the second (the Russian name) right under the first.
void twoLines(Ink& ink, const std::string& a, const std::string& b, double x, double y, double size,
              double room = 0) {
    ink.text(a, x, y, size, 0, true, room);
    if (!b.empty()) ink.text(b, x, y + size + 2, size, 0, true, room);
}

// Two lines centred on x as far as the span from lo to hi lets them: the
// wider line takes the whole span at most, and both stay inside it.
void twoLinesWithin(Ink& ink, const std::string& a, const std::string& b, double x, double y, double lo,
                    double hi) {
    const double w = std::min(std::max(ink.width(a, kCaption), ink.width(b, kCaption)), hi - lo);
    const double centre = std::clamp(x, lo + w / 2, hi - w / 2);
    twoLines(ink, a, b, centre, y, kCaption, w);
}

const Control& find(const std::string& id) {
    for (const Control& c : panelControls())
        if (c.id == id) return c;
    return panelControls().front();
}

void voiceLegends(Ink& ink) {
    frame(ink, 80, 25, 1215, 485, "VOICES · ГОЛОСА");
    ink.text("TUNE · НАСТРОЙКА", 250, 78, kHeading);
    ink.text("REGISTER · РЕГИСТРЫ", 583, 78, kHeading);
    ink.text("WAVEFORM · ТЕМБР", 869, 78, kHeading);
    // The last two columns stand 70 units apart: the second heading stands
    // lower, so that each keeps its width.
    ink.text("VIBRATO", 1025, 78, kHeading);
    ink.text("ON · ВКЛ.", 1095, 101, kHeading);
    for (int v = 0; v < 3; ++v) {
        const std::string n = std::to_string(v + 1);
        const Control& tune = find("tune-" + n);
        ink.text(n, 96, tune.cy() + kBigNumber * kCapitals / 2, kBigNumber, 0, false);
        ink.text("TUNE " + n + " · НАСТРОЙКА " + n, tune.cx(), tune.y + tune.h + 24, kCaption);
        horizontalScale(ink, tune, true, true);
    }
    for (const Control& c : panelControls())
        if (c.kind == Kind::Radio && c.param.rfind("lfo", 0) != 0) capLegend(ink, c);
    const Control& mod = find("mod-1x3");
    // Between the voice switches and the frame's edge.
    twoLinesWithin(ink, "MOD 1*3", "МОД 1*3", mod.cx(), mod.y - 28, 1124, 1212);
    ink.polyline({{mod.cx(), mod.y - 50}, {mod.cx(), 150}, {mod.cx() - 18, 150}}, 0, 0, 1.5);
    ink.polyline({{mod.cx(), mod.y + mod.h + 8}, {mod.cx(), 420}, {mod.cx() - 18, 420}}, 0, 0, 1.5);
}

// The faders' names, centred under their fader and its scale. The mixer's
// faders stand 80 units apart, room enough for their names; the filter's
// and the loudness's stand 72 apart, too close for theirs, so every second
// one has its name over the fader instead, and each name has the room of
// two faders. Every name stays inside its frame.
void sliderLegends(Ink& ink) {
    struct Name {
        const char *id, *a, *b;
        bool over;
        double frameLeft, frameRight;
    };
    static const Name names[] = {
        {"voice-1-level", "VOICE 1", "LEVEL", false, 0, 0},
        {"voice-2-level", "VOICE 2", "LEVEL", false, 0, 0},
        {"voice-3-level", "VOICE 3", "LEVEL", false, 0, 0},
        {"unison-16", "UNISON", "16'", false, 0, 0},
        {"filter-range", "RANGE", "ДИАПАЗОН", false, 1667, 2240},
        {"filter-sharpness", "SHARPNESS", "ОСТРОТА", true, 1667, 2240},
        {"filter-depth", "DEPTH", "ГЛУБИНА", false, 1667, 2240},
        {"filter-attack", "ATTACK", "АТАКА", true, 1667, 2240},
        {"filter-decay", "DECAY", "ЗАТУХАНИЕ", false, 1667, 2240},
        {"filter-level", "LEVEL", "УРОВЕНЬ", true, 1667, 2240},
        {"amp-attack", "ATTACK", "АТАКА", false, 2248, 2567},
        {"amp-decay", "DECAY", "ЗАТУХАНИЕ", true, 2248, 2567},
        {"amp-level", "LEVEL", "УРОВЕНЬ", false, 2248, 2567},
    };
    for (const Name& n : names) {
        const Control& c = find(n.id);
        const double x = c.cx() - 6;
        if (c.sprite == 11)
            twoLinesWithin(ink, n.a, n.b, x, kUnderFaders, x - 37, x + 37);
        else
            twoLinesWithin(ink, n.a, n.b, x, n.over ? kOverFaders : kUnderFaders,
                           std::max(x - 67, n.frameLeft + 5), std::min(x + 67, n.frameRight - 5));
        verticalScale(ink, c);
    }
}

void switchLegends(Ink& ink) {
    static const char* names[][3] = {
        {"unison", "UNISON", "УНИСОН"},
        {"strings", "STRINGS", "СТРУННЫЕ"},
        {"tremolo", "TREMOLO", "ТРЕМОЛО"},
        {"decay-switch", "DECAY", "ЗАТУХАНИЕ"},
    };
    for (const auto& n : names) {
        const Control& c = find(n[0]);
        if (n[0] != std::string("decay-switch")) {
            twoLines(ink, n[1], n[2], c.cx(), c.y - 26, kCaption);
            continue;
        }
        // The decay switch stands 42 units from the frame's edge, too near
        // for its name: the name stands over the last fader's top, beside
        // the loudness decay's, with a line down to the switch.
        twoLinesWithin(ink, n[1], n[2], c.cx(), kOverFaders, 2440, 2562);
        ink.polyline({{c.cx(), kOverFaders + kCaption + 8}, {c.cx(), c.y - 8}}, 0, 0, 1.5);
    }
    // Between the last filter fader and the frame's edge.
    const Control& k1 = find("key-track-1");
    twoLinesWithin(ink, "KBD CONTROL", "КЛАВИАТУРА", k1.cx(), k1.y - 26, 2111, 2236);
    ink.text("1", k1.x - 10, k1.cy() + kHeading * kCapitals / 2, kHeading, 1, false);
    const Control& k2 = find("key-track-2");
    ink.text("2", k2.x - 10, k2.cy() + kHeading * kCapitals / 2, kHeading, 1, false);
}

void upperLegends(Ink& ink) {
    voiceLegends(ink);
    frame(ink, 1235, 25, 1660, 485, "MIXER · МИКШЕР");
    // The first fader's scale numbers stand inside each frame.
    frame(ink, 1667, 25, 2240, 485, "FILTER · ФИЛЬТР");
    frame(ink, 2248, 25, 2567, 485, "LOUDNESS · ГРОМКОСТЬ");
    sliderLegends(ink);
    switchLegends(ink);
}

void lowerLegends(Ink& ink) {
    const Control& tune = find("tune");
    // Clear of the "10" over the fader's top.
    twoLines(ink, "TUNE", "ОБЩАЯ", tune.cx() - 8, 522, kCaption);
    verticalScale(ink, tune);
    frame(ink, 180, 512, 582, 786, "LFO · МОДУЛЯЦИЯ");
    // The depth sliders are named by the effect they set: their full names
    // took half again the room left of the waveform caps.
    static const char* lfo[][2] = {{"lfo-rate", "RATE · ЧАСТОТА"},
                                   {"vibrato-depth", "VIBRATO · ВИБРАТО"},
                                   {"tremolo-depth", "TREMOLO · ТРЕМОЛО"}};
    for (const auto& n : lfo) {
        const Control& c = find(n[0]);
        // Clear of the waveform caps on the right.
        ink.text(n[1], c.x, c.y - 7, kCaption, -1, true, 440 - c.x);
        horizontalScale(ink, c, false, false);
    }
    ink.text("WAVEFORM", 507, 560, kCaption, 0, true, 120);
    for (const Control& c : panelControls())
        if (c.kind == Kind::Radio && c.param == "lfo-wave") capLegend(ink, c);
    frame(ink, 2390, 512, 2567, 786, "OUTPUT");
    const Control& vol = find("volume");
    // Over the fader, inside the frame's left edge and clear of the "10"
    // over the fader's top.
    twoLinesWithin(ink, "VOLUME", "ГРОМКОСТЬ", vol.cx(), 538, 2395, 2562);
    verticalScale(ink, vol);
    const Control& power = find("power");
    twoLines(ink, "POWER", "СЕТЬ", power.cx(), power.y + power.h + 20, kCaption);
    // The keyboard's name strip.
    const Control& keys = find("keyboard");
    const double mid = keys.cx();
    const std::string name = "O S T R E L";
    const double half = ink.width(name, kNameplate, false) / 2;
    ink.text(name, mid, 529, kNameplate, 0, false);
    const std::string left = "ТРЁХГОЛОСНЫЙ СИНТЕЗАТОР", right = "THREE-VOICE SYNTHESIZER";
    ink.text(left, keys.x + 10, 526, kCaption, -1);
    ink.text(right, keys.x + keys.w - 10, 526, kCaption, 1);
    const double l0 = keys.x + 24 + ink.width(left, kCaption), l1 = mid - half - 20;
    const double r0 = mid + half + 20, r1 = keys.x + keys.w - 24 - ink.width(right, kCaption);
    ink.rect(l0, 519, l1 - l0, 1.6);
    ink.rect(r0, 519, r1 - r0, 1.6);
}

std::string guides() {
    std::string d;
    auto box = [&d](double x, double y, double w, double h) {
        d += "M" + number(x) + " " + number(y) + "h" + number(w) + "v" + number(h) + "h" + number(-w) + "Z";
    };
    box(kVisibleLeft, kVisibleTop, kVisibleRight - kVisibleLeft, kVisibleBottom - kVisibleTop);
    for (const Control& c : panelControls()) box(c.x, c.y, c.w, c.h);
    const LampPlace lamp = lampOf(find("power"));
    box(lamp.cx - lamp.w / 2, lamp.cy - lamp.h / 2, lamp.w, lamp.h);
    return "<g class=\"no-render\" fill=\"none\" stroke=\"#ff00ff\" stroke-width=\"1\">\n<path d=\"" + d +
           "\"/>\n</g>\n";
}

std::string controlGroup(const Control& c) {
    std::string g =
        "<g id=\"" + c.id + "\" data-role=\"" + c.role() + "\" data-options=\"" + c.options + "\"";
    if (c.kind == Kind::Radio) g += " data-param=\"" + c.param + "\"";
    g += " data-x=\"" + number(c.x) + "\" data-y=\"" + number(c.y) + "\" data-w=\"" + number(c.w) +
         "\" data-h=\"" + number(c.h) + "\"";
    if (c.kind == Kind::Slider)
        g += std::string(" data-orient=\"") + (c.horizontal ? "h" : "v") + "\" data-travel=\"" +
             number(c.travelA) + "," + number(c.travelB) + "\"";
    if (c.kind == Kind::Radio) g += " data-index=\"" + std::to_string(c.index) + "\"";
    return g + "/>\n";
}

} // namespace

std::string buildDrawing(const DrawingFonts& fonts) {
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"2652\" height=\"804\" "
                      "viewBox=\"0 0 2652 804\">\n";
    svg += guides();
    Ink ink(fonts);
    upperLegends(ink);
    lowerLegends(ink);
    svg += ink.svg();
    svg += "<g class=\"ost-control-groups\">\n";
    for (const Control& c : panelControls()) svg += controlGroup(c);
    svg += "</g>\n</svg>\n";
    return svg;
}

} // namespace ostrel_art
