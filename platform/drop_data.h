#pragma once
// What a drag carries between programs: file lists as text/uri-list, and
// the drop effect chosen from the keys held and the effects offered.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv::platform {

// Drop effect bits.
enum DropEffect : uint32_t { kDropNone = 0, kDropCopy = 1, kDropMove = 2, kDropLink = 4 };
// Key-state bits of a drop.
enum DropKeys : uint32_t { kDropKeyShift = 0x4, kDropKeyCtrl = 0x8 };

// Ctrl means copy, Shift move, else move, else copy; link is never chosen.
uint32_t chooseDropEffect(uint32_t keyState, uint32_t offered, uint32_t accepted = 7);

// The local path of a file URI: "file:///p", "file:/p" or a host of
// "localhost" or localHost; percent escapes decoded. Other schemes, other
// hosts, a raw control byte, an encoded NUL, a bad escape or a relative
// path give false.
bool pathFromFileUri(std::string_view uri, std::string& path, std::string_view localHost = {});
// The local paths of a text/uri-list (comments and refused URIs skipped).
std::vector<std::string> pathsFromUriList(std::string_view list, std::string_view localHost = {});
// A text/uri-list of absolute paths (lines ended by CR LF).
std::string uriListFromPaths(const std::vector<std::string>& paths);

} // namespace qv::platform
