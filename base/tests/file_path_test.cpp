/*
 * Pins down the normal form of paths and the queries built on it. Text enters through
 * fromCString(), fromView() or fromString(), which collapse repeated separators and resolve dot
 * segments; the tests then read the stored text back whole or in parts. Two distinctions run
 * through the cases: a drive such as "C:/" against a folder merely named "C:", and the default
 * path "." against a truly empty text.
 */
#include "base/file_path.h"

#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <string>
#include <vector>

namespace {

using jx::FilePath;
using jx::StringView;

// Copies the characters, so the result stays valid after the path behind the view is gone, as with
// the temporaries used below.
std::string str(StringView v) {
    return std::string(v.sv());
}

TEST(FilePath, NormalFormTable) {
    struct Case {
        const char* in;
        const char* out;
    };
    // A ".." removes the name before it, is dropped at a root and is kept at the start of a
    // relative path: "a/../.." gives "..", "/../a" gives "/a". When removal leaves a bare "C:" in
    // front, as in "x/../C:", the result gets "./" so that it does not turn into a drive.
    const Case cases[] = {
        {"a//b/./c/", "a/b/c/"},
        {"a/../..", ".."},
        {"../a", "../a"},
        {"../../a/../b", "../../b"},
        {"/../a", "/a"},
        {"/a/b/../../..", "/"},
        {"C:\\x\\y", "C:/x/y"},
        {"C:", "C:"},
        {"C:name", "C:name"}, // a file name with a colon, not a drive
        {"./C:a", "C:a"},
        {"./C:/a", "./C:/a"}, // the relative folder "C:" stays relative
        {"x/../C:", "./C:"},
        {"./C:/../..", ".."},
        {"b:.././\\C C", "b:../C C"},
        {"C:\\\\", "C:/"},
        {"\\\\", "\\"},
        {"C:/..", "C:/"},
        {"./", "./"},
        {"", "."},
        {".", "."},
        {"a/.", "a"},
        {"a/./", "a/"},
        {"/", "/"},
        {"//", "/"},
        {"\\a\\b", "\\a/b"},
        {".hidden/...", ".hidden/..."},
        {"a\\b/", "a/b/"},
        {"x/..", "."},
        {"x/../", "./"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(str(FilePath::fromCString(c.in).view()), c.out) << "input " << c.in;
        // The normal form is a fixed point.
        EXPECT_EQ(str(FilePath::fromCString(c.out).view()), c.out) << "input " << c.out;
    }
    EXPECT_EQ(str(FilePath::fromCString(nullptr).view()), ".");
    EXPECT_EQ(str(FilePath().view()), ".");
}

// Over random texts of separators, dots, colons and letters: the normal
// form is a fixed point, and a relative text never becomes absolute.
TEST(FilePath, NormalFormIsIdempotentOverRandomPaths) {
    // Dots and slashes are listed twice, which makes them four picks in ten and brings up "..",
    // "//" and the like more often.
    static constexpr char kAlphabet[] = {'a', 'b', 'C', ':', '.', '.', '/', '/', '\\', ' '};
    std::mt19937 random(1135);
    // Both bounds are inclusive. The array is built from single characters and has no closing
    // zero, so sizeof - 1 = 9 is the index of its last element.
    std::uniform_int_distribution<size_t> length(0, 14), pick(0, sizeof kAlphabet - 1);
    for (int k = 0; k < 50000; ++k) {
        std::string in(length(random), ' ');
        for (char& c : in) c = kAlphabet[pick(random)];
        const FilePath once = FilePath::fromView(StringView(in));
        const std::string first = str(once.view());
        ASSERT_EQ(str(FilePath::fromView(once.view()).view()), first) << "input \"" << in << '"';
        // A drive is a letter and a colon that end the text or are followed by a separator. "C:a"
        // is therefore not one and must stay relative. The conversion to unsigned char keeps
        // isalpha() defined for negative char values.
        const bool drive = in.size() > 1 && std::isalpha(static_cast<unsigned char>(in[0])) && in[1] == ':' &&
                           (in.size() == 2 || in[2] == '/' || in[2] == '\\');
        if (!drive && (in.empty() || (in[0] != '/' && in[0] != '\\'))) {
            ASSERT_FALSE(once.isAbsolute()) << "input \"" << in << "\" gives \"" << first << '"';
        }
    }
}

TEST(FilePath, FromStringKeepsSharedBlockWhenAlreadyNormal) {
    jx::ImmutableString text("/already/normal");
    FilePath p = FilePath::fromString(text);
    EXPECT_EQ(p.text().data(), text.data());
    FilePath q = FilePath::fromString(jx::ImmutableString("/not//normal"));
    EXPECT_EQ(str(q.view()), "/not/normal");
}

TEST(FilePath, SplitAndJoinRoundTrip) {
    struct Case {
        const char* path;
        std::vector<std::string> parts;
    };
    // A drive root stays a part with its slash, but the root of "/a/b" leaves no part, so its list
    // equals that of "a/b". That is why joining cannot tell the two apart below.
    const Case cases[] = {
        {"C:/x/y", {"C:/", "x", "y"}}, {"/a/b", {"a", "b"}}, {"C:", {"C:"}}, {"a/b/", {"a", "b"}}, {".", {}},
    };
    for (const Case& c : cases) {
        FilePath p = FilePath::fromCString(c.path);
        std::vector<jx::ImmutableString> parts = p.split();
        ASSERT_EQ(parts.size(), c.parts.size()) << c.path;
        for (size_t i = 0; i < parts.size(); ++i) EXPECT_EQ(parts[i].sv(), c.parts[i]) << c.path;
    }
    FilePath joined;
    joined.join(FilePath::fromCString("C:/x/y").split());
    EXPECT_EQ(str(joined.view()), "C:/x/y");
    joined.join(FilePath::fromCString("/a/b").split());
    EXPECT_EQ(str(joined.view()), "/a/b");
    // A list without a drive always gives an absolute path.
    joined.join(FilePath::fromCString("a/b").split());
    EXPECT_EQ(str(joined.view()), "/a/b");
    // An empty list gives an empty text, not the "." of a default path.
    joined.join(nullptr, 0);
    EXPECT_EQ(joined.length(), 0u);
    EXPECT_TRUE(joined.isEmpty());
}

TEST(FilePath, NamesAndParts) {
    EXPECT_EQ(str(FilePath::extensionOf("archive.tar.gz")), ".gz");
    EXPECT_EQ(str(FilePath::extensionOf(".bashrc")), "");
    EXPECT_EQ(str(FilePath::extensionOf("noext")), "");
    FilePath p = FilePath::fromCString("/d/archive.tar.gz");
    EXPECT_EQ(str(p.baseName()), "archive.tar");
    EXPECT_EQ(str(p.fileName()), "archive.tar.gz");
    EXPECT_EQ(str(p.directoryPart()), "/d/");
    EXPECT_EQ(str(FilePath::fromCString("/d/.profile").baseName()), ".profile");
    EXPECT_EQ(str(FilePath::fromCString("/d/").fileName()), "");
    // The same text sharing the path's.
    EXPECT_EQ(p.fileNameText(), "archive.tar.gz");
    EXPECT_EQ(p.fileNameText().block(), p.text().block());
    EXPECT_TRUE(FilePath::fromCString("/d/").fileNameText().empty());
    EXPECT_EQ(FilePath::fromCString("plain").fileNameText(), "plain");
    EXPECT_EQ(str(FilePath::fromCString("name").directoryPart()), "");

    // The trailing slash is not counted as a level: the parent of "/a/b/" is "/a/". A root and a
    // lone name have no parent and give an empty text.
    EXPECT_EQ(str(FilePath::fromCString("/a/b/").parentPath()), "/a/");
    EXPECT_EQ(str(FilePath::fromCString("/a").parentPath()), "/");
    EXPECT_EQ(str(FilePath::fromCString("/").parentPath()), "");
    EXPECT_EQ(str(FilePath::fromCString("a").parentPath()), "");
}

TEST(FilePath, PrefixAndParent) {
    FilePath a = FilePath::fromCString("/a");
    // Only a direct child counts, with or without a closing slash, and a name must follow the
    // parent's slash, so "/a/" is no child of "/a".
    EXPECT_TRUE(a.isParentOf(FilePath::fromCString("/a/b")));
    EXPECT_TRUE(a.isParentOf(FilePath::fromCString("/a/b/")));
    EXPECT_FALSE(a.isParentOf(FilePath::fromCString("/a/b/c")));
    EXPECT_FALSE(a.isParentOf(a));
    EXPECT_FALSE(a.isParentOf(StringView("/a/")));
    EXPECT_FALSE(a.isParentOf(FilePath::fromCString("/ab")));
    EXPECT_TRUE(FilePath::fromCString("/a/").isParentOf(StringView("/a/b")));
    EXPECT_TRUE(FilePath::fromCString("/").isParentOf(StringView("/x")));

    EXPECT_TRUE(a.isPrefixOf(a));
    EXPECT_TRUE(a.isPrefixOf(StringView("/a/b/c")));
    EXPECT_FALSE(a.isPrefixOf(StringView("/ab")));
    EXPECT_FALSE(a.isPrefixOf(StringView("/")));
    EXPECT_TRUE(FilePath::fromCString("/").isPrefixOf(StringView("/ab")));
}

TEST(FilePath, QueriesAndTrailingSlash) {
    EXPECT_TRUE(FilePath::fromCString("/x").isAbsolute());
    EXPECT_TRUE(FilePath::fromCString("C:/x").isAbsolute());
    EXPECT_FALSE(FilePath::fromCString("C:").isAbsolute());
    EXPECT_FALSE(FilePath::fromCString("x/y").isAbsolute());
    EXPECT_FALSE(FilePath().isAbsolute());
    EXPECT_TRUE(FilePath::fromCString("/").isRoot());
    EXPECT_TRUE(FilePath::fromCString("D:/").isRoot());
    EXPECT_FALSE(FilePath::fromCString("/a").isRoot());

    struct Case {
        const char* in;
        const char* removed;
    };
    // A root keeps its slash: without it "C:/" would become "C:", which is not absolute.
    const Case cases[] = {{"/", "/"}, {"C:/", "C:/"}, {".", "."}, {"/a/", "/a"}, {"a", "a"}};
    for (const Case& c : cases) {
        FilePath p = FilePath::fromCString(c.in);
        p.removeTrailingSlash();
        EXPECT_EQ(str(p.view()), c.removed) << c.in;
    }
    FilePath empty;
    // assign() takes the empty text as it is, where fromCString("") would give "."; adding a slash
    // then gives the root.
    empty.assign(jx::ImmutableString());
    empty.withTrailingSlash();
    EXPECT_EQ(str(empty.view()), "/");
    FilePath d = FilePath::fromCString("/a");
    d.withTrailingSlash();
    d.withTrailingSlash();
    EXPECT_EQ(str(d.view()), "/a/");

    FilePath r = FilePath::fromCString("/x");
    r.reset();
    EXPECT_EQ(str(r.view()), ".");
    FilePath c = FilePath::fromCString("/base");
    c.appendView("../other//f");
    EXPECT_EQ(str(c.view()), "/other/f");
}

TEST(FilePath, NormalizedAbsoluteCheck) {
    // The check refuses what normalising would change, and also a closing slash and a relative
    // path. Three dots are an ordinary name and pass.
    for (const char* bad : {"/a//b", "/a/./b", "/a/../b", "/a/", "/a\\b", "a/b", "", "/.", "/.."})
        EXPECT_FALSE(jx::isNormalizedAbsolute(bad)) << bad;
    for (const char* good : {"/", "/a/b", "/a/.b", "/a/..."})
        EXPECT_TRUE(jx::isNormalizedAbsolute(good)) << good;
}

TEST(FilePath, NativeTextIsThePosixForm) {
    EXPECT_EQ(FilePath::fromCString("dir/file").nativeText().sv(), "dir/file");
    EXPECT_EQ(FilePath::fromCString("/dir/file").nativeText().sv(), "/dir/file");
}

} // namespace
