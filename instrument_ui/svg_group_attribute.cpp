/*
 * Looks up one data attribute of a group by plain substring searches, without parsing the SVG, and
 * considers only the first group with the id.
 */
#include "instrument_ui/svg_group_attribute.h"

namespace qv {

std::string svgGroupAttribute(std::string_view svgText, std::string_view groupId, std::string_view name) {
    const std::string open = "<g id=\"" + std::string(groupId) + "\"";
    const size_t group = svgText.find(open);
    if (group == std::string_view::npos) return {};
    const size_t tagEnd = svgText.find('>', group + open.size());
    const std::string key = " data-" + std::string(name) + "=\"";
    const size_t at = svgText.find(key, group);
    // A match past tagEnd belongs to a later element, not to this group.
    if (at == std::string_view::npos || tagEnd == std::string_view::npos || at > tagEnd) return {};
    const size_t start = at + key.size();
    const size_t close = svgText.find('"', start);
    if (close == std::string_view::npos) return {};
    return std::string(svgText.substr(start, close - start));
}

} // namespace qv
