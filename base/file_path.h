#pragma once
#include <string_view>
// FilePath: the framework's path value, one shared jx::ImmutableString kept
// in a normal form. "/" is the only separator inside the path, a drive
// prefix (a letter and a colon) is recognised, and the text never holds
// empty, "." or resolvable ".." components; one trailing "/" may stay. The
// empty path is ".".
//
// Views returned by the queries point into the path's own text and stay
// valid while the path is unchanged.
#include <cstdint>
#include <vector>

#include "base/immutable_string.h"

namespace jx {

class FilePath {
public:
    // The path ".".
    FilePath();
    FilePath(const FilePath&) = default;
    FilePath(FilePath&&) noexcept = default;
    FilePath& operator=(const FilePath&) = default; // shares, no normalisation
    FilePath& operator=(FilePath&&) noexcept = default;

    // Shares the text, then normalises (the block stays shared when the text
    // was already normal).
    static FilePath fromString(const ImmutableString& text);
    // Null or empty gives ".".
    static FilePath fromCString(const char* text);
    static FilePath fromView(StringView text);

    // Shares (or takes) the text without normalising.
    void assign(const ImmutableString& text);
    void assign(ImmutableString&& text) { text_ = std::move(text); }
    void assignNormalized(const FilePath& other);
    void assignCString(const char* text);
    void assignView(StringView text);
    // A path that is not already empty or "." becomes ".".
    void reset();

    // this + "/" + argument, normalised.
    void append(const FilePath& other);
    void appendCString(const char* text);
    void appendView(StringView text);
    // The empty text becomes "/"; a text not ending in "/" gets one.
    void withTrailingSlash();
    // Removes one final "/" except from "", ".", "/" and a drive root.
    void removeTrailingSlash();
    // Prefixes the current directory (special folder 1) unless absolute.
    void makeAbsolute();
    // The components: a drive first ("C:/" or "C:"), a leading "/" gives none.
    std::vector<ImmutableString> split() const;
    // The inverse of split: "/" before every component but a first drive,
    // then normalised; no components give the empty text.
    void join(const ImmutableString* components, int32_t count);
    void join(const std::vector<ImmutableString>& components) {
        join(components.data(), static_cast<int32_t>(components.size()));
    }
    // Brings the text into the normal form.
    void normalize();

    bool isEmpty() const;
    bool isAbsolute() const;
    bool isRoot() const;
    bool endsWithSlash() const { return !text_.empty() && text_[text_.length() - 1] == '/'; }
    // This text is a prefix of the other's ending at a component boundary.
    bool isPrefixOf(const FilePath& other) const { return isPrefixOf(other.view()); }
    bool isPrefixOf(StringView other) const;
    // The other is this path plus exactly one component (one "/" may follow).
    bool isParentOf(const FilePath& other) const { return isParentOf(other.view()); }
    bool isParentOf(StringView other) const;

    // The part after the last "/" (empty when the text ends with "/").
    StringView fileName() const;
    // The same text as a string sharing the path's own (no copy).
    ImmutableString fileNameText() const;
    // The file name without its extension.
    StringView baseName() const;
    // From the last "." to the end; empty without a dot or when the only
    // dot that counts is the first character.
    static StringView extensionOf(StringView name);
    // Up to and including the last "/"; empty when there is none.
    StringView directoryPart() const;
    // Up to and including the "/" before the last component, a trailing "/"
    // ignored; empty for "/" and for a text without "/".
    StringView parentPath() const;
    // The text in the operating system's own form. On POSIX systems "/" is
    // the native separator, so this is the text itself.
    ImmutableString nativeText() const { return text_; }

    const ImmutableString& text() const { return text_; }
    StringView view() const { return text_.view(); }
    const char* c_str() const { return text_.c_str(); }
    size_t length() const { return text_.length(); }

    friend bool operator==(const FilePath& a, const FilePath& b) { return a.text_ == b.text_; }
    friend bool operator==(const FilePath& a, StringView b) { return a.text_ == b; }
    friend bool operator<(const FilePath& a, const FilePath& b) { return a.text_ < b.text_; }

private:
    ImmutableString text_;
};

// The normal form of a text (see FilePath::normalize).
ImmutableString normalizePathText(StringView text);

// True for "/" and for texts that start with "/", hold no backslash, no
// empty, "." or ".." component and do not end with "/".
bool isNormalizedAbsolute(StringView text);

// Byte order of path texts (unsigned bytes over the common length, then
// the shorter first): -1, 0 or 1.
int comparePathText(StringView a, StringView b);

} // namespace jx

namespace qv {

// True when the text from the last "." on is exactly ".svg" (case
// sensitive): "x.svg" but not "picture.SVG", "a.svgz" or "a.b/picture".
bool isSvgPath(std::string_view path);

} // namespace qv
