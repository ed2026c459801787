/*
 * Settles the drop effect of a drag and translates between local paths and text/uri-list text.
 * Reading runs from pathsFromUriList, which cuts the list into lines, to pathFromFileUri, which
 * checks and decodes a single URI. uriListFromPaths goes the other way and escapes what the reader
 * decodes. Nothing is kept between calls.
 */
#include "platform/drop_data.h"

namespace qv::platform {

// Only bits set in both masks count. With offered 3 and accepted 7, allowed is 3: no keys give
// move (2), Ctrl gives copy (1). Offered 4 alone leaves link, which ends as kDropNone.
uint32_t chooseDropEffect(uint32_t keyState, uint32_t offered, uint32_t accepted) {
    uint32_t allowed = offered & accepted;
    if ((keyState & kDropKeyCtrl) && (allowed & kDropCopy)) return kDropCopy;
    if (!(keyState & kDropKeyCtrl) && (keyState & kDropKeyShift) && (allowed & kDropMove)) return kDropMove;
    if (allowed & kDropMove) return kDropMove;
    if (allowed & kDropCopy) return kDropCopy;
    return kDropNone;
}

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Folds only s, and only ASCII letters, so prefix must be given in lower case: "FILE:" matches
// "file:".
bool iequalsPrefix(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

} // namespace

// path is cleared first and filled while decoding, so after false it may hold a partial path; use
// it only on true.
bool pathFromFileUri(std::string_view uri, std::string& path, std::string_view localHost) {
    path.clear();
    if (!iequalsPrefix(uri, "file:")) return false;
    // A URI never holds a raw control byte; a raw NUL would cut the path
    // short for the system while a suffix check still saw the rest.
    for (char c : uri)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
    std::string_view rest = uri.substr(5);
    if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        size_t slash = rest.find('/');
        if (slash == std::string_view::npos) return false;
        std::string_view host = rest.substr(0, slash);
        if (!host.empty() && host != "localhost" && (localHost.empty() || host != localHost)) return false;
        // The slash stays in rest, since it is the root of the path.
        rest.remove_prefix(slash);
    }
    if (rest.empty() || rest[0] != '/') return false;
    for (size_t i = 0; i < rest.size(); ++i) {
        char c = rest[i];
        if (c == '?' || c == '#') break; // query and fragment are not part of a path
        if (c != '%') {
            path += c;
            continue;
        }
        if (i + 2 >= rest.size()) return false;
        int hi = hexValue(rest[i + 1]), lo = hexValue(rest[i + 2]);
        // hexValue gives -1 for a bad digit. "%41" gives 4 and 1, so 4 * 16 + 1 = 65, the letter
        // A.
        if (hi < 0 || lo < 0 || (hi == 0 && lo == 0)) return false;
        path += char(hi * 16 + lo);
        i += 2;
    }
    return true;
}

std::vector<std::string> pathsFromUriList(std::string_view list, std::string_view localHost) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < list.size()) {
        size_t end = list.find('\n', start);
        if (end == std::string_view::npos) end = list.size();
        std::string_view line = list.substr(start, end - start);
        // After a last line without a newline this is one past the size, which ends the loop.
        start = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\0'))
            line.remove_suffix(1);
        while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
        if (line.empty() || line[0] == '#') continue;
        std::string path;
        if (pathFromFileUri(line, path, localHost)) out.push_back(std::move(path));
    }
    return out;
}

std::string uriListFromPaths(const std::vector<std::string>& paths) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (const std::string& p : paths) {
        if (p.empty() || p[0] != '/') continue;
        out += "file://";
        for (unsigned char c : p) {
            bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                         c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
            if (plain) {
                out += char(c);
            } else {
                out += '%';
                out += hex[c >> 4];
                out += hex[c & 15];
            }
        }
        out += "\r\n";
    }
    return out;
}

} // namespace qv::platform
