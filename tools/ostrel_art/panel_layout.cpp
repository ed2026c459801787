/*
 * Holds the sprite row table and builds the control list that the plate and the preview both walk.
 * Small factories turn a position, a travel and a sprite row into a rectangle whose proportions
 * follow the sprite's visible body, then round it. The add functions call them group by group, and
 * panelControls() runs those once and keeps the result, so the order of the pushes is the order of
 * the list. The lamp place and the thumb length are not stored but worked out again from a
 * finished control.
 */
#include "tools/ostrel_art/panel_layout.h"

#include <cmath>

#include "audio/instrument/instrument_parameters.h"

namespace ostrel_art {

// The rows are stacked without gaps: each sy is the sy plus sh of the row before, and the last
// ends at 6660 + 266 = 6926, the sheet height. Rows 0 to 13 hold two sheet pixels per layout unit,
// the later ones a single pixel.
const SpriteRow kSpriteRows[24] = {
    {0, 0, 278, 278, 139, 139, 39, 36.648},       {0, 278, 278, 278, 139, 139, 39, 36.648},
    {0, 556, 298, 298, 149, 149, 48.9, 45.951},   {0, 854, 298, 298, 149, 149, 48.9, 45.951},
    {0, 1152, 272, 272, 136, 136, 36, 20.3388},   {0, 1424, 272, 272, 136, 136, 36, 20.3388},
    {0, 1696, 280, 288, 140, 144, 40.2, 40.8766}, {0, 1984, 280, 288, 140, 144, 40.2, 40.8766},
    {0, 2272, 288, 280, 144, 140, 43.5, 37.7756}, {0, 2552, 288, 280, 144, 140, 43.5, 22.7117},
    {0, 2832, 288, 280, 144, 140, 43.5, 22.7117}, {0, 3112, 320, 282, 160, 141, 60, 38.7623},
    {0, 3394, 72, 72, 36, 36, 12, 6.7796},        {0, 3466, 72, 72, 36, 36, 12, 6.7796},
    {0, 3538, 105, 357, 105, 357, 68.7, 247.456}, {0, 3895, 105, 357, 105, 357, 68.7, 247.456},
    {0, 4252, 105, 357, 105, 357, 68.7, 247.456}, {0, 4609, 105, 357, 105, 357, 68.7, 247.456},
    {0, 4966, 105, 357, 105, 357, 68.7, 247.456}, {0, 5323, 105, 357, 105, 357, 68.7, 247.456},
    {0, 5680, 105, 357, 105, 357, 68.7, 247.456}, {0, 6037, 105, 357, 105, 357, 68.7, 247.456},
    {0, 6394, 75, 266, 75, 266, 39, 155.931},     {0, 6660, 75, 266, 75, 266, 39, 155.931},
};

const char* Control::role() const {
    switch (kind) {
    case Kind::Slider:
        return "slider";
    case Kind::Radio:
        return "radio";
    case Kind::Toggle:
        return "toggle";
    case Kind::Keyboard:
        return "keyboard";
    }
    return "";
}

namespace {

// Geometry is kept at four decimals, the precision the drawing is written in.
double r4(double v) {
    return std::round(v * 10000.0) / 10000.0;
}

void finish(Control& c) {
    c.x = r4(c.x);
    c.y = r4(c.y);
    c.w = r4(c.w);
    c.h = r4(c.h);
    c.travelA = r4(c.travelA);
    c.travelB = r4(c.travelB);
}

// The height is fixed and the thumb length follows from the sprite's body: row 6 gives 40 * 40.2 /
// 40.8766 = 39.338. With a travel of 240 from x = 110 the width is 279.338, and the thumb centre
// runs from 129.669 to 369.669, half a thumb inside either end.
Control hSlider(const char* id, const char* colour, int sprite, double x, double cy, double travel, int row) {
    const SpriteRow& s = kSpriteRows[sprite];
    Control c;
    c.id = id;
    c.options = colour;
    c.sprite = sprite;
    c.horizontal = true;
    c.paramRow = row;
    c.h = 40;
    const double thumb = c.h * s.bodyW / s.bodyH;
    c.x = x;
    c.y = cy - c.h / 2;
    c.w = travel + thumb;
    c.travelA = x + c.w - thumb / 2; // value 1 at the right
    c.travelB = x + thumb / 2;
    finish(c);
    return c;
}

Control vSlider(const char* id, const char* colour, int sprite, double cx, double y, double travel,
                bool oneAtTop, int row) {
    const SpriteRow& s = kSpriteRows[sprite];
    Control c;
    c.id = id;
    c.options = colour;
    c.sprite = sprite;
    c.paramRow = row;
    // Row 11 has a wider body than the other fader rows and gets a wider rectangle. Its thumb is
    // 54 * 38.7623 / 60 = 34.886 long.
    c.w = sprite == 11 ? 54 : 44;
    const double thumb = c.w * s.bodyH / s.bodyW;
    c.x = cx - c.w / 2;
    c.y = y;
    c.h = travel + thumb;
    const double top = y + thumb / 2, bottom = y + c.h - thumb / 2;
    // Only the two travel ends swap with the direction. Code that needs the distance between them
    // must therefore take the absolute value.
    c.travelA = oneAtTop ? top : bottom;
    c.travelB = oneAtTop ? bottom : top;
    finish(c);
    return c;
}

Control cap(const std::string& id, Kind kind, const char* style, double cx, double cy, int row) {
    Control c;
    c.id = id;
    c.kind = kind;
    c.options = style;
    c.paramRow = row;
    const std::string s = style;
    // This is the dark row; the lit one is the row after it. Any style other than "round" and
    // "square" lands on row 4, as "square-red" does.
    c.sprite = s == "round" ? 0 : s == "square" ? 2 : 4;
    const SpriteRow& r = kSpriteRows[c.sprite];
    c.w = s == "round" ? 50 : s == "square" ? 56 : 72;
    c.h = c.w * r.bodyH / r.bodyW;
    c.x = cx - c.w / 2;
    c.y = cy - c.h / 2;
    // A radio cap gets its real index from radio(), where it is the parameter value at which that
    // cap is lit.
    c.index = kind == Kind::Toggle ? 1 : 0;
    finish(c);
    return c;
}

Control radio(const std::string& param, const char* suffix, int index, double cx, double cy, int row) {
    Control c = cap(param + "-" + suffix, Kind::Radio, "round", cx, cy, row);
    c.param = param;
    c.index = index;
    return c;
}

void addVoice(std::vector<Control>& out, int v, double cy) {
    using namespace ostrel;
    static const uint32_t tune[3] = {kTune1, kTune2, kTune3}, reg[3] = {kReg1, kReg2, kReg3},
                          wave[3] = {kWave1, kWave2, kWave3}, vib[3] = {kVibrato1, kVibrato2, kVibrato3},
                          on[3] = {kVoice1On, kVoice2On, kVoice3On};
    const std::string n = std::to_string(v + 1);
    // The temporary string lives until the end of this statement, and hSlider copies the text into
    // the control's id.
    out.push_back(hSlider(("tune-" + n).c_str(), "red", 6, 110, cy, 240, int(tune[v])));
    static const char* regs[5] = {"32", "16", "8", "4", "2"};
    for (int i = 0; i < 5; ++i) out.push_back(radio("reg-" + n, regs[i], i, 455 + i * 64, cy, int(reg[v])));
    static const char* waves[3] = {"square", "pulse", "saw"};
    for (int i = 0; i < 3; ++i)
        out.push_back(radio("wave-" + n, waves[i], i, 805 + i * 64, cy, int(wave[v])));
    out.push_back(cap("vibrato-" + n, Kind::Toggle, "round", 1025, cy, int(vib[v])));
    out.push_back(cap("voice-" + n + "-on", Kind::Toggle, "round", 1095, cy, int(on[v])));
}

void addUpperRight(std::vector<Control>& out) {
    using namespace ostrel;
    const char* levels[4] = {"voice-1-level", "voice-2-level", "voice-3-level", "unison-16"};
    const uint32_t levelRows[4] = {kVoice1Level, kVoice2Level, kVoice3Level, kUnison16};
    for (int i = 0; i < 4; ++i)
        out.push_back(vSlider(levels[i], "black", 11, 1275 + i * 80, 110, 290, true, int(levelRows[i])));
    out.push_back(cap("unison", Kind::Toggle, "round", 1600, 200, kUnison));
    out.push_back(cap("strings", Kind::Toggle, "round", 1600, 340, kStrings));
    const char* filter[6] = {"filter-range",  "filter-sharpness", "filter-depth",
                             "filter-attack", "filter-decay",     "filter-level"};
    // The row is counted up from kFilterRange, so the six filter parameters must stay consecutive
    // in the table and in the order of these names. The amp faders below rely on kAmpAttack in the
    // same way.
    for (int i = 0; i < 6; ++i)
        out.push_back(vSlider(filter[i], "blue", 9, 1725 + i * 72, 110, 290, false, int(kFilterRange) + i));
    out.push_back(cap("key-track-1", Kind::Toggle, "square", 2170, 170, kKeyTrack1));
    out.push_back(cap("key-track-2", Kind::Toggle, "square", 2170, 270, kKeyTrack2));
    out.push_back(cap("tremolo", Kind::Toggle, "round", 2170, 375, kTremolo));
    const char* amp[3] = {"amp-attack", "amp-decay", "amp-level"};
    for (int i = 0; i < 3; ++i)
        out.push_back(vSlider(amp[i], "red", 8, 2305 + i * 72, 110, 290, false, int(kAmpAttack) + i));
    out.push_back(cap("decay-switch", Kind::Toggle, "square", 2525, 270, kDecaySwitch));
}

void addLowerBand(std::vector<Control>& out) {
    using namespace ostrel;
    out.push_back(vSlider("tune", "red", 8, 130, 565, 160, true, kTune));
    out.push_back(hSlider("lfo-rate", "yellow", 7, 205, 575, 180, kLfoRate));
    out.push_back(hSlider("vibrato-depth", "yellow", 7, 205, 660, 180, kVibratoDepth));
    out.push_back(hSlider("tremolo-depth", "yellow", 7, 205, 745, 180, kTremoloDepth));
    static const char* shapes[4] = {"tri", "square", "rise", "fall"};
    // The caps form a 2 by 2 grid filled row by row: i = 3 lands at x = 540, y = 733.
    for (int i = 0; i < 4; ++i)
        out.push_back(radio("lfo-wave", shapes[i], i, 475 + (i % 2) * 65, 628 + (i / 2) * 105, kLfoWave));
    Control keys;
    keys.id = "keyboard";
    keys.kind = Kind::Keyboard;
    keys.options = "41|44";
    keys.x = 600;
    keys.y = 540;
    // The 26 must equal whiteKeyCount(), which divides this width again when the keys are drawn.
    // The height keeps the key body's proportions for a key 0.974 of its 68 unit pitch wide, about
    // 238.57.
    keys.w = 26 * 68.0;
    keys.h = 68.0 * 0.974 * 247.456 / 68.7;
    finish(keys);
    out.push_back(keys);
    Control volume = vSlider("volume", "red", 10, 2425, 578, 170, true, kVolume);
    out.push_back(volume);
    out.push_back(cap("power", Kind::Toggle, "square-red", 2500, 705, kPower));
}

} // namespace

const std::vector<Control>& panelControls() {
    // Built on the first call and not changed afterwards, so references to its controls stay
    // valid.
    static const std::vector<Control> controls = [] {
        std::vector<Control> out;
        for (int v = 0; v < 3; ++v) addVoice(out, v, 150 + v * 135);
        out.push_back(cap("mod-1x3", Kind::Toggle, "round", 1175, 285, ostrel::kMod1x3));
        addUpperRight(out);
        addLowerBand(out);
        return out;
    }();
    return controls;
}

bool isBlackNote(int note) {
    // Bits 1, 3, 6, 8 and 10 are set, the black keys counted from C. Note 42 gives 42 % 12 = 6 and
    // is black, note 41 gives 5 and is white. The note must not be negative.
    return (0x54A >> (note % 12)) & 1;
}

int whiteKeyCount() {
    int n = 0;
    for (int k = 0; k < kKeyCount; ++k) n += isBlackNote(kFirstNote + k) ? 0 : 1;
    return n;
}

LampPlace lampOf(const Control& power) {
    // The offsets are in twelfths of the cap's width. For the 72 wide power cap s is 6, which puts
    // the lamp at about (2531.8, 605.8) with a size of 24 by 13.56.
    const double s = power.w / 12;
    return {power.cx() + 5.3 * s, power.cy() - 29.26 * 0.564967 * s, 4 * s, 4 * s * 0.564967};
}

double thumbLength(const Control& c) {
    // The rectangle is one thumb longer than the travel, whichever end holds value 1.
    return (c.horizontal ? c.w : c.h) - std::fabs(c.travelA - c.travelB);
}

} // namespace ostrel_art
