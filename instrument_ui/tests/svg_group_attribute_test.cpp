// Further attributes of the render drawing's control groups, read from the
// drawing's text.
#include <gtest/gtest.h>

#include "instrument_ui/svg_group_attribute.h"

namespace qv {
namespace {

// Looks up data attributes of one group in a drawing by the group's id, with the attribute name
// given without its data- prefix; the answer is empty when there is none. The drawing is arranged
// to catch near misses: tune-1 stands before tune, so matching an id by its beginning would give h
// instead of v for tune, and a search running past the end of power's tag would find the 7 of the
// next group.
constexpr const char* kDrawing =
    "<svg width=\"10\" height=\"10\">\n"
    "<g id=\"tune-1\" data-role=\"slider\" data-orient=\"h\" data-travel=\"369.67,129.67\"/>\n"
    "<g id=\"tune\" data-role=\"slider\" data-orient=\"v\" data-travel=\"584.1,744.1\"/>\n"
    "<g id=\"reg-1-32\" data-role=\"radio\" data-param=\"reg-1\" data-index=\"0\"/>\n"
    "<g id=\"power\" data-role=\"toggle\"/>\n"
    "<g id=\"after\" data-index=\"7\"/>\n"
    "<g id=\"open\" data-index=\"3/>";

TEST(SvgGroupAttribute, ReadsTheNamedGroupsAttributes) {
    struct Case {
        const char* id;
        const char* name;
        const char* value;
    };
    const Case cases[] = {
        {"tune-1", "orient", "h"},  {"tune-1", "travel", "369.67,129.67"},
        {"tune", "orient", "v"},    {"tune", "travel", "584.1,744.1"},
        {"reg-1-32", "index", "0"}, {"reg-1-32", "param", "reg-1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(svgGroupAttribute(kDrawing, c.id, c.name), c.value) << c.id << " " << c.name;
}

TEST(SvgGroupAttribute, EmptyWhenAbsentOrBeyondTheTag) {
    EXPECT_EQ(svgGroupAttribute(kDrawing, "power", "index"), "")
        << "the next group's attribute is not its own";
    EXPECT_EQ(svgGroupAttribute(kDrawing, "tune-1", "index"), "");
    EXPECT_EQ(svgGroupAttribute(kDrawing, "missing", "role"), "");
    EXPECT_EQ(svgGroupAttribute(kDrawing, "tune-", "role"), "") << "ids match whole";
    // The quote opened before 3 is never closed, so the text after it is not taken as a value.
    EXPECT_EQ(svgGroupAttribute(kDrawing, "open", "index"), "") << "no closing quote";
    EXPECT_EQ(svgGroupAttribute("", "tune", "role"), "");
}

} // namespace
} // namespace qv
