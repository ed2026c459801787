/*
 * Turns path texts into one normal form and answers questions about them by plain byte comparison.
 * Nearly every way of building or extending a path ends in normalizePathText, which is what lets
 * the queries look for "/" alone and compare components without parsing them again. The plain
 * assign functions bypass it, so their caller has to supply normal text or call normalize
 * afterwards. The queries return views into the path's own text or share it; the editing methods
 * build the new text first and replace the old one last.
 */
#include "base/file_path.h"

#include <cstring>
#include <string>

#include "base/virtual_file_system.h"

namespace jx {

namespace {

constexpr bool isAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
constexpr bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

// A drive is a letter and a colon that end the text or come before a
// separator: "C:", "C:/x", "C:\\x". On this system "C:a" is a file name like
// any other, so it is not read as a drive with the relative path "a".
bool hasDrivePrefix(StringView s) {
    return s.length() > 1 && isAsciiLetter(s[0]) && s[1] == ':' && (s.length() == 2 || isSeparator(s[2]));
}

// The slash is added unconditionally and normalisation removes what is superfluous: "." and "a"
// give "./a", then "a"; "a" and "/b" give "a//b", then "a/b". The result is built in its own
// buffer, so either view may point into the path that is about to be replaced.
ImmutableString concatWithSlash(StringView a, StringView b) {
    std::string joined;
    joined.reserve(a.length() + b.length() + 1);
    joined.append(a.data(), a.length());
    joined.push_back('/');
    joined.append(b.data(), b.length());
    return normalizePathText(joined);
}

} // namespace

int comparePathText(StringView a, StringView b) {
    size_t common = a.length() < b.length() ? a.length() : b.length();
    // An empty view may have a null data pointer, which memcmp must not get even for zero bytes.
    int c = common ? std::memcmp(a.data(), b.data(), common) : 0;
    if (c != 0) return c < 0 ? -1 : 1;
    if (a.length() == b.length()) return 0;
    return a.length() < b.length() ? -1 : 1;
}

// Copies the text component by component into out, resolving "." and ".." on the way. Traced:
// "a/../../b" writes "a", the first ".." removes it, the second has nothing to remove and is kept,
// and "b" follows, giving "../b".
ImmutableString normalizePathText(StringView s) {
    const size_t n = s.length();
    if (n == 0) return ImmutableString(".");
    std::string out;
    out.reserve(n + 2);
    size_t i = 0;
    if (hasDrivePrefix(s)) {
        out.append(s.data(), 2);
        i = 2;
    }
    bool rooted = false;
    size_t rootEnd = 0;
    if (i < n && isSeparator(s[i])) {
        out.push_back(s[i]);
        ++i;
        rooted = true;
        rootEnd = out.size();
    }
    // A ".." can't cut below floor: it starts just after the drive and root, and moves up behind
    // each ".." that had to be kept, so that "../.." stays as it is instead of cancelling itself.
    size_t floor = out.size();
    bool trailingSeparator = false;
    while (i < n) {
        char c = s[i];
        if (isSeparator(c)) {
            // Only a separator that is the very last character counts, so "a/" keeps its slash
            // while "a/." becomes "a".
            trailingSeparator = (i == n - 1);
            ++i;
            continue;
        }
        if (c == '.' && (i + 1 == n || isSeparator(s[i + 1]))) {
            ++i;
            continue;
        }
        if (c == '.' && i + 1 < n && s[i + 1] == '.' && (i + 2 == n || isSeparator(s[i + 2]))) {
            if (out.size() > floor) {
                // Cuts at the last separator above floor, taking the separator along: "a/b"
                // becomes "a". Without one, everything above floor goes.
                size_t cut = floor;
                for (size_t k = out.size(); k > floor; --k) {
                    if (isSeparator(out[k - 1]) && k - 1 >= floor) {
                        cut = k - 1;
                        break;
                    }
                }
                out.resize(cut);
                // Only the "." kept before a drive-like name is left: nothing.
                if (out.size() == 1 && out[0] == '.') out.clear();
            } else if (!rooted) {
                if (!out.empty()) out.push_back('/');
                out.push_back('.');
                out.push_back('.');
                floor = out.size();
            }
            i += 2;
            continue;
        }
        // A relative path whose first component looks like a drive ("./C:/a")
        // keeps a "." before it, so that it does not become a drive path.
        if (out.empty() && hasDrivePrefix(StringView(s.data() + i, n - i))) out.push_back('.');
        // The root already ends in its separator, and a relative path must not begin with one;
        // elsewhere a "/" goes between components.
        if (!(out.empty() || (rooted && out.size() == rootEnd))) out.push_back('/');
        while (i < n && !isSeparator(s[i])) out.push_back(s[i++]);
    }
    if (out.empty()) out.push_back('.');
    if (trailingSeparator && !isSeparator(out.back())) out.push_back('/');
    // The root separator was copied as written, so "C:\x" still holds a backslash here and becomes
    // "C:/x".
    if (out.size() > 2 && isAsciiLetter(out[0]) && out[1] == ':' && out[2] == '\\') out[2] = '/';
    return ImmutableString(StringView(out));
}

bool isNormalizedAbsolute(StringView s) {
    if (s.empty() || s[0] != '/') return false;
    if (s.length() == 1) return true;
    if (s[s.length() - 1] == '/') return false;
    size_t start = 1;
    // Runs one step past the last character so that the final component is checked too: in "/a/.."
    // the ".." is only seen at i = 5.
    for (size_t i = 1; i <= s.length(); ++i) {
        if (i < s.length() && s[i] == '\\') return false;
        if (i == s.length() || s[i] == '/') {
            size_t len = i - start;
            if (len == 0) return false;
            if (len == 1 && s[start] == '.') return false;
            if (len == 2 && s[start] == '.' && s[start + 1] == '.') return false;
            start = i + 1;
        }
    }
    return true;
}

FilePath::FilePath() : text_(ImmutableString::fromStaticCString(".")) {}

FilePath FilePath::fromString(const ImmutableString& text) {
    FilePath p;
    p.text_ = text;
    p.normalize();
    return p;
}

FilePath FilePath::fromCString(const char* text) {
    return fromView(StringView(text));
}

FilePath FilePath::fromView(StringView text) {
    FilePath p;
    p.text_ = normalizePathText(text);
    return p;
}

// Text that isn't normal stays that way: after assigning "a\b", fileName finds no "/" and returns
// all of it.
void FilePath::assign(const ImmutableString& text) {
    text_ = text;
}
void FilePath::assignNormalized(const FilePath& other) {
    text_ = other.text_;
    normalize();
}
void FilePath::assignCString(const char* text) {
    text_ = normalizePathText(StringView(text));
}
void FilePath::assignView(StringView text) {
    text_ = normalizePathText(text);
}

void FilePath::reset() {
    if (!isEmpty()) text_ = ImmutableString::fromStaticCString(".");
}

void FilePath::normalize() {
    ImmutableString normal = normalizePathText(text_.view());
    if (!(normal == text_)) text_ = std::move(normal);
}

void FilePath::append(const FilePath& other) {
    text_ = concatWithSlash(text_.view(), other.view());
}
void FilePath::appendCString(const char* text) {
    text_ = concatWithSlash(text_.view(), StringView(text));
}
void FilePath::appendView(StringView text) {
    text_ = concatWithSlash(text_.view(), text);
}

void FilePath::withTrailingSlash() {
    if (text_.empty()) {
        text_ = ImmutableString::fromStaticCString("/");
    } else if (!endsWithSlash()) {
        char* chars = nullptr;
        // The old characters are copied into the new string before text_ is replaced, because they
        // are the source of the copy.
        ImmutableString t = ImmutableString::withLength(text_.length() + 1, &chars);
        std::memcpy(chars, text_.data(), text_.length());
        chars[text_.length()] = '/';
        text_ = std::move(t);
    }
}

void FilePath::removeTrailingSlash() {
    StringView v = view();
    if (v.empty() || v == StringView(".") || v == StringView("/")) return;
    // Without its slash "C:/" would become "C:", which isAbsolute no longer accepts.
    if (v.length() == 3 && isAsciiLetter(v[0]) && v[1] == ':' && v[2] == '/') return;
    if (v[v.length() - 1] == '/') text_ = ImmutableString(StringView(v.data(), v.length() - 1));
}

// A relative path is resolved against the current directory: "../x" in "/home/u" becomes
// "/home/x", and "." becomes the directory itself.
void FilePath::makeAbsolute() {
    if (isAbsolute()) return;
    FilePath cwd = virtualFileSystem().specialFolder(SpecialFolder::CurrentDirectory);
    text_ = concatWithSlash(cwd.view(), view());
}

// "C:/a/b" gives "C:/", "a", "b", and "/a/b/" gives "a", "b". Whether a path without a drive was
// rooted is not recorded, so join turns the parts of "a/b" into "/a/b".
std::vector<ImmutableString> FilePath::split() const {
    std::vector<ImmutableString> parts;
    StringView v = view();
    if (isEmpty()) return parts;
    size_t i = 0;
    if (hasDrivePrefix(v)) {
        size_t len = (v.length() > 2 && v[2] == '/') ? 3 : 2;
        parts.emplace_back(StringView(v.data(), len));
        i = len;
    } else if (v[0] == '/') {
        i = 1;
    }
    size_t start = i;
    // The extra step at i == length closes the last component; the length test keeps a trailing
    // "/" from adding an empty one.
    for (; i <= v.length(); ++i) {
        if (i == v.length() || v[i] == '/') {
            if (i > start) parts.emplace_back(StringView(v.data() + start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

void FilePath::join(const ImmutableString* components, int32_t count) {
    if (count <= 0 || !components) {
        text_ = ImmutableString();
        return;
    }
    const ImmutableString& first = components[0];
    const bool drive = hasDrivePrefix(first.view());
    std::string t;
    for (int32_t k = 0; k < count; ++k) {
        if (!(k == 0 && drive)) t.push_back('/');
        t.append(components[k].data(), components[k].length());
    }
    text_ = normalizePathText(t);
}

// Both spellings count, since join without components and assign can leave the text "".
bool FilePath::isEmpty() const {
    return text_.empty() || text_ == StringView(".");
}

bool FilePath::isAbsolute() const {
    StringView v = view();
    if (isEmpty()) return false;
    if (v[0] == '/') return true;
    return v.length() >= 3 && isAsciiLetter(v[0]) && v[1] == ':' && v[2] == '/';
}

bool FilePath::isRoot() const {
    StringView v = view();
    if (v == StringView("/")) return true;
    return v.length() == 3 && isAsciiLetter(v[0]) && v[1] == ':' && v[2] == '/';
}

// The match must end at a component boundary: "/a" is a prefix of "/a/b" and of itself, but not of
// "/ab". The last test covers a prefix that brings its own slash, such as "/". This is a
// comparison of text, so "." is no prefix of "a".
bool FilePath::isPrefixOf(StringView other) const {
    StringView v = view();
    if (v.length() > other.length() || std::memcmp(v.data(), other.data(), v.length()) != 0) return false;
    if (v.length() == other.length()) return true;
    if (other[v.length()] == '/') return true;
    return !v.empty() && v[v.length() - 1] == '/';
}

// "/a" is the parent of "/a/b" and "/a/b/", but not of "/a/b/c". Equal lengths are refused first,
// which keeps the index v.length() inside the other text.
bool FilePath::isParentOf(StringView other) const {
    StringView v = view();
    if (v.length() >= other.length() || std::memcmp(v.data(), other.data(), v.length()) != 0) return false;
    size_t start;
    if (other[v.length()] == '/') {
        start = v.length() + 1;
    } else if (!v.empty() && v[v.length() - 1] == '/') {
        start = v.length();
    } else {
        return false;
    }
    // One non-empty component, optionally followed by a single "/".
    size_t end = other.length();
    if (end > start && other[end - 1] == '/') --end;
    if (end <= start) return false;
    for (size_t i = start; i < end; ++i)
        if (other[i] == '/') return false;
    return true;
}

StringView FilePath::fileName() const {
    StringView v = view();
    int64_t slash = v.findLastChar('/');
    if (slash < 0) return v;
    return StringView(v.data() + slash + 1, v.length() - size_t(slash) - 1);
}

ImmutableString FilePath::fileNameText() const {
    const int64_t slash = view().findLastChar('/');
    // Relies on -1 for "not found": the suffix then starts at 0 and is the whole text.
    return text_.sharedSuffix(size_t(slash + 1));
}

StringView FilePath::baseName() const {
    StringView name = fileName();
    int64_t dot = name.findLastChar('.');
    // A dot at index 0 starts a hidden file's name, not an extension: ".profile" stays whole,
    // while "a.tar.gz" gives "a.tar".
    if (dot <= 0) return name;
    return StringView(name.data(), size_t(dot));
}

// Expects a file name rather than a path, because a dot in a folder name would count: "a.b/c"
// gives ".b/c".
StringView FilePath::extensionOf(StringView name) {
    int64_t dot = name.findLastChar('.');
    if (dot <= 0) return StringView();
    return StringView(name.data() + dot, name.length() - size_t(dot));
}

StringView FilePath::directoryPart() const {
    StringView v = view();
    int64_t slash = v.findLastChar('/');
    if (slash < 0) return StringView();
    return StringView(v.data(), size_t(slash) + 1);
}

// "/a/b/" is searched as "/a/b", whose last "/" is at index 2, so the result is "/a/".
StringView FilePath::parentPath() const {
    StringView v = view();
    size_t end = v.length();
    if (end > 0 && v[end - 1] == '/') --end;
    if (end == 0) return StringView();
    int64_t slash = StringView(v.data(), end).findLastChar('/');
    if (slash < 0) return StringView();
    return StringView(v.data(), size_t(slash) + 1);
}

} // namespace jx

namespace qv {

bool isSvgPath(std::string_view path) {
    const size_t dot = path.rfind('.');
    // The dot may lie in a folder name, but the rest then contains a "/" and can't equal ".svg".
    return dot != std::string_view::npos && path.substr(dot) == ".svg";
}

} // namespace qv
