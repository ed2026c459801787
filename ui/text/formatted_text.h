#pragma once
// Inline-markup parsers of the text area's "text-format": Minecraft-style
// formatting codes, BBCode tags, Discord-style emphasis markers and ANSI
// SGR escape sequences. Each turns a UTF-8 text into a display text with
// the markup removed and styled runs that cover the display text from 0 to
// its end without gaps. No markup is an error: whatever a parser does not
// recognise stays in the display text.
#include <cstdint>
#include <vector>

#include "base/immutable_string.h"
#include "base/string_builder.h"

namespace qv {

// The values of "text-format".
enum : uint32_t {
    kTextFormatNone = 0,
    kTextFormatMinecraft = 1,
    kTextFormatBbcode = 2,
    kTextFormatDiscord = 3,
    kTextFormatAnsi = 4,
};

// The style of a run; colours are packed with red in the low byte.
struct FormattedStyle {
    uint8_t hasColour = 0;
    uint32_t colour = 0;
    uint8_t bold = 0, italic = 0, underline = 0, strikethrough = 0;
    friend bool operator==(const FormattedStyle&, const FormattedStyle&) = default;
};

// One styled stretch of the display text, [start, end) in bytes.
struct FormattedRun {
    int32_t start = 0, end = 0;
    FormattedStyle style;
};

// Each parser appends the display text to `display` and the runs to `runs`
// (both emptied first).
void parseMinecraftText(jx::StringView text, jx::StringBuilder& display, std::vector<FormattedRun>& runs);
void parseBbcodeText(jx::StringView text, jx::StringBuilder& display, std::vector<FormattedRun>& runs);
void parseDiscordText(jx::StringView text, jx::StringBuilder& display, std::vector<FormattedRun>& runs);
void parseAnsiText(jx::StringView text, jx::StringBuilder& display, std::vector<FormattedRun>& runs);
// The parser of a format; false (nothing done) for none or an unknown one.
bool parseFormattedText(uint32_t format, jx::StringView text, jx::StringBuilder& display,
                        std::vector<FormattedRun>& runs);

} // namespace qv
