// The grid's track-list and template-area syntax.
#include "ui/widgets/layouts/grid_tracks.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace qv {

namespace {

// Reads the grid's text syntax by recursive descent over a Cursor, a position in a text that it
// does not own. parseGridTrackList dispatches to a repeat group, a line name or a single track
// size, which in turn is built from breadths; a failure at any level ends the parse.
// parseGridTemplateAreas instead collects one row of names at a time and enters each cell into the
// area list, stepping over what it cannot use. Both limit their output, by the number of tracks or
// by the highest line that fits an int8_t.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Parentheses and commas count too, so a keyword can end right before them, as in "minmax(" or
// "auto,".
bool isDelimiter(char c) {
    return c == '\t' || c == '\n' || c == ' ' || c == '(' || c == ')' || c == ',';
}

// `pos` never passes the end of the text, which substr in keyword depends on, as it throws beyond
// the end. A failed keyword or consume leaves `pos` where it was; a failed number or integer may
// already have skipped blanks, and integer also a sign.
struct Cursor {
    std::string_view text;
    size_t pos = 0;

    bool atEnd() const { return pos >= text.size(); }
    char peek() const { return atEnd() ? '\0' : text[pos]; }
    void skipSpace() {
        while (!atEnd() && isSpace(text[pos])) ++pos;
    }
    // Consumes a keyword followed by a delimiter or the end of the text.
    bool keyword(std::string_view word) {
        if (text.substr(pos, word.size()) != word) return false;
        const size_t after = pos + word.size();
        // Stops a word from matching the front of a longer one: "auto" is taken from "auto)" but
        // not from "autofill".
        if (after < text.size() && !isDelimiter(text[after])) return false;
        pos = after;
        return true;
    }
    bool consume(char c) {
        if (peek() != c) return false;
        ++pos;
        return true;
    }
    // A decimal floating-point number as the C library reads one in the C
    // locale: leading whitespace, an optional sign, digits, a fraction and
    // an exponent. Non-finite values fail.
    bool number(float& out) {
        skipSpace();
        size_t p = pos;
        // from_chars accepts a minus but no plus, so the plus is skipped by hand. "+-5" has to be
        // refused here, since from_chars would read the rest as -5.
        if (p < text.size() && text[p] == '+') {
            ++p;
            if (p < text.size() && text[p] == '-') return false;
        }
        double v = 0;
        const char* begin = text.data() + p;
        const auto [end, ec] =
            std::from_chars(begin, text.data() + text.size(), v, std::chars_format::general);
        // from_chars reads "inf" and "nan" without an error, hence the extra test. A value too
        // large for a double, such as 1e999, fails through `ec`.
        if (ec != std::errc() || !std::isfinite(v)) return false;
        pos = size_t(end - text.data());
        // Out-of-range numbers are clamped, not refused: -5 becomes 0 and 50000 becomes 30000.
        out = float(std::clamp(v, 0.0, double(kMaxGridTrackValue)));
        return true;
    }
    // A decimal integer as the C library reads one; saturates far outside int range.
    bool integer(int64_t& out) {
        skipSpace();
        bool negative = false;
        if (peek() == '+' || peek() == '-') negative = text[pos++] == '-';
        const size_t start = pos;
        int64_t v = 0;
        while (!atEnd() && text[pos] >= '0' && text[pos] <= '9') {
            // Capping at 2^40 on every digit keeps the next multiplication by ten well inside
            // int64_t, however many digits follow.
            v = std::min<int64_t>(v * 10 + (text[pos] - '0'), int64_t(1) << 40);
            ++pos;
        }
        if (pos == start) return false;
        out = negative ? -v : v;
        return true;
    }
};

// Tries the keywords first, then a number with an optional unit. fit-content is not accepted here,
// so it cannot stand inside minmax().
bool parseBreadth(Cursor& c, GridBreadth& out) {
    c.skipSpace();
    if (c.keyword("auto")) {
        out = {kBreadthAuto, 0};
        return true;
    }
    if (c.keyword("min-content")) {
        out = {kBreadthMinContent, 0};
        return true;
    }
    if (c.keyword("max-content")) {
        out = {kBreadthMaxContent, 0};
        return true;
    }
    float v = 0;
    if (!c.number(v)) return false;
    // Blanks may separate number and unit, so "1 fr" is a fraction. In "100 200" no unit follows,
    // and the cursor simply stands at the next track.
    c.skipSpace();
    if (c.keyword("fr")) {
        out = {kBreadthFr, v};
        return true;
    }
    // The result is ignored because the unit is optional: "100" and "100px" give the same length.
    c.keyword("px");
    out = {kBreadthLength, v};
    return true;
}

bool parseTrackSize(Cursor& c, GridTrackSize& out) {
    c.skipSpace();
    if (c.keyword("fit-content")) {
        c.skipSpace();
        float v = 0;
        if (!c.consume('(') || !c.number(v)) return false;
        c.skipSpace();
        c.keyword("px");
        c.skipSpace();
        if (!c.consume(')')) return false;
        // Both sides carry the limit, so fit-content(200px) is stored as fit-content 200 for
        // minimum and maximum alike.
        out.minimum = out.maximum = {kBreadthFitContent, v};
        return true;
    }
    if (c.keyword("minmax")) {
        c.skipSpace();
        if (!c.consume('(') || !parseBreadth(c, out.minimum)) return false;
        c.skipSpace();
        // The comma may be left out: "minmax(100px 1fr)" reads like "minmax(100px, 1fr)".
        c.consume(',');
        if (!parseBreadth(c, out.maximum)) return false;
        c.skipSpace();
        return c.consume(')');
    }
    if (!parseBreadth(c, out.minimum)) return false;
    // A single breadth stands for both sides, so "1fr" also has a minimum of the fraction kind.
    out.maximum = out.minimum;
    return true;
}

bool parseRepeat(Cursor& c, GridTrackList& out) {
    c.skipSpace();
    int64_t count = 0;
    // A word in place of the count fails in integer(), and a huge count arrives saturated, still
    // far above 127.
    if (!c.consume('(') || !c.integer(count) || count < 1 || count > 127) return false;
    c.skipSpace();
    c.consume(',');
    GridTrackList group;
    while (true) {
        c.skipSpace();
        if (c.atEnd()) return false;
        // Tested before a track is read, so an empty group is accepted and adds nothing.
        if (c.consume(')')) break;
        GridTrackSize t;
        if (!parseTrackSize(c, t) || group.size() >= kMaxGridTracks) return false;
        group.push_back(t);
    }
    // "repeat(2, 100px 1fr)" appends 100px, 1fr, 100px, 1fr. The limit is checked for each copy,
    // because a short group can still overflow the list when repeated; the copies made before that
    // stay in `out`.
    for (int64_t k = 0; k < count; ++k)
        for (const GridTrackSize& t : group) {
            if (out.size() >= kMaxGridTracks) return false;
            out.push_back(t);
        }
    return true;
}

} // namespace

bool parseGridTrackList(std::string_view text, GridTrackList& out) {
    out.clear();
    Cursor c{text};
    while (true) {
        c.skipSpace();
        // Blank text therefore succeeds with an empty list, and callers that need a track must
        // check for one.
        if (c.atEnd()) return true;
        if (c.keyword("repeat")) {
            if (!parseRepeat(c, out)) return false;
        } else if (c.consume('[')) {
            while (!c.atEnd() && c.text[c.pos] != ']') ++c.pos;
            // Line names are skipped without being stored. After an unclosed bracket the cursor is
            // at the end and this does nothing.
            c.consume(']');
        } else {
            GridTrackSize t;
            if (!parseTrackSize(c, t) || out.size() >= kMaxGridTracks) return false;
            out.push_back(t);
        }
    }
}

namespace {

using RowNames = jx::SmallVector<std::string_view, 8>;

bool isQuote(char c) {
    return c == '"' || c == '\'';
}

// One row of names; the cursor stands after the row's end. Either quote
// closes a quoted row.
void readAreaRow(Cursor& c, bool quoted, RowNames& names) {
    while (true) {
        c.skipSpace();
        // The slash is left for the caller to consume, which keeps it from becoming part of a
        // name.
        if (c.atEnd() || c.peek() == '/') return;
        if (quoted && isQuote(c.peek())) {
            ++c.pos;
            return;
        }
        const size_t start = c.pos;
        while (!c.atEnd()) {
            const char ch = c.text[c.pos];
            if (ch == '\t' || ch == '\n' || ch == ' ' || ch == '/' || (quoted && isQuote(ch))) break;
            ++c.pos;
        }
        names.push_back(c.text.substr(start, c.pos - start));
        // A newline right after a name ends the row. One that follows a blank has been passed by
        // skipSpace, and the row goes on.
        if (c.peek() == '\n') return;
    }
}

void enterCell(GridAreaList& out, std::string_view name, uint32_t row, uint32_t column) {
    if (name == "." || row + 2 > 127 || column + 2 > 127) return;
    for (GridArea& a : out)
        if (a.name.sv() == name) {
            a.rowEnd = int8_t(row + 2);
            a.columnEnd = int8_t(column + 2);
            return;
        }
    GridArea a;
    a.name = jx::ImmutableString(jx::StringView(name.data(), name.size()));
    a.rowStart = int8_t(row + 1);
    a.rowEnd = int8_t(row + 2);
    a.columnStart = int8_t(column + 1);
    a.columnEnd = int8_t(column + 2);
    out.push_back(a);
}

} // namespace

void parseGridTemplateAreas(std::string_view text, GridAreaList& out) {
    out.clear();
    Cursor c{text};
    uint32_t row = 0;
    while (true) {
        c.skipSpace();
        if (c.atEnd()) break;
        const bool quoted = isQuote(c.peek());
        if (quoted) ++c.pos;
        RowNames names;
        const size_t before = c.pos;
        readAreaRow(c, quoted, names);
        // A row without names does not advance the row number, so an empty pair of quotes leaves
        // no gap between its neighbours.
        if (!names.empty()) {
            for (uint32_t i = 0; i < names.size(); ++i) enterCell(out, names[i], row, i);
            ++row;
        }
        c.skipSpace();
        c.consume('/');
        if (c.pos == before && !c.atEnd()) ++c.pos; // a stray character cannot stop the reading
    }
}

} // namespace qv
