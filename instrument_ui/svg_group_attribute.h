#pragma once
// Reads a further attribute of one control group straight from the render
// drawing's text: the value of " data-NAME" inside the tag "<g id="ID" ...>".
#include <string>
#include <string_view>

namespace qv {

// The value of the attribute " data-" + name of the group element whose id
// is groupId (written as the tag's first attribute, "<g id=\"...\""); empty
// when the group, the attribute or its closing quote is missing, or when the
// attribute lies beyond the group's tag.
std::string svgGroupAttribute(std::string_view svgText, std::string_view groupId, std::string_view name);

} // namespace qv
