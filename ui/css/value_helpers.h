#pragma once
// Conversions that the value grammars share: absolute lengths and angles,
// rounding, position keywords, font-weight words, font-feature lists, the
// clean-up of gradient stop positions and the colour-space transfers.
#include <cstdint>
#include <string_view>
#include <vector>

#include "ui/css/css_tokenizer.h"
#include "ui/style/style_records.h"
#include "ui/style/style_value.h"

namespace qv::css {

// The token's number in px for q, px, pt, mm, in, cm and pc; false otherwise.
bool absoluteLengthToPx(const CSSToken& token, float& px);
// turn, grad and rad in degrees; any other unit (deg, none) unchanged.
float angleToDegrees(const CSSToken& token);
// Rounded half away from zero, clamped to -32768..32767.
int32_t roundToInt16(float x);
// thin 100, light 300, lighter 300, medium 500, semibold 600, bolder 700, extrabold 800.
bool fontWeightWord(std::string_view word, uint16_t& weight);
// Appends a feature unless the list holds 255; a tag character missing is a space.
void addFontFeature(std::vector<FontFeatureRecord>& list, std::string_view tag, int32_t value);
// left/top 0, center 50, right/bottom 100 along the axis; -1 for other words.
float positionKeywordPercent(std::string_view word, bool horizontal);
// left and top 0%, right and bottom 100%, center 50%; an all-zero value otherwise.
StyleValue positionKeywordValue(std::string_view word);

// A colour stop while a gradient is read: position in percent, negative
// when not given. A hint follows the stop at `index`.
struct ParsedStop {
    uint32_t color = 0;
    float position = -1;
};
struct ColorHint {
    uint32_t index = 0;
    float position = 0;
};
// Gives every stop a position (first 0, last 100, runs spread evenly,
// never going back) and inserts the hints that lie between their stops.
void normalizeGradientStops(std::vector<ParsedStop>& stops, const std::vector<ColorHint>& hints);

// The sRGB transfer of a linear value, as a byte.
uint8_t linearToSrgbByte(float linear);
// An OKLab colour as a type 4 value.
StyleValue oklabToColor(float L, float a, float b, float alpha);
// An sRGB colour (alpha ignored) in OKLab.
void srgbToOklab(uint32_t color, float& L, float& a, float& b);

// Truncated toward zero and clamped to the i32 range (NaN gives 0).
int32_t clampToInt32(double v);
// 0-15 for a hexadecimal digit, else -1.
int hexDigitValue(char c);
// A shadow layer from its lengths: offsets, blur (at least 0) and spread,
// each rounded half away from zero into 16 bits.
ShadowValue roundedShadow(const float lengths[4], uint32_t color, uint8_t inset);

// A byte from a fraction (clamped to 0..1) and from a 0..255 value.
uint8_t byteFromFraction(float f);
uint8_t byteFromChannel(float v);
constexpr uint32_t packColor(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    return r | g << 8 | b << 16 | a << 24;
}

} // namespace qv::css
