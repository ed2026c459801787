// Loading style sheets from the in-memory file system into a real engine
// context: imports against the file's folder, shared parses, missing files
// and the count of one origin's sheets.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <string>
#include <string_view>

#include "base/virtual_file_system.h"
#include "presets/style_sheets.h"
#include "testing/process_env/least_process_env.h"
#include "ui/core/widget.h"
#include "ui/css/style_context_holder.h"
#include "ui/css/style_engine.h"
#include "ui/css/style_loading.h"

namespace qva {
namespace {

// Both sheets import a file named part.css, and the two folders hold different texts under that
// name, so the text recorded for an import tells which folder it was resolved against.
constexpr std::string_view kStrip = "@import \"part.css\";\n.a { color: red }\n";
constexpr std::string_view kAbsolute = "@import \"/elsewhere/part.css\";\n.b { color: red }\n";
constexpr std::string_view kPartHere = ".here { color: blue }\n";
constexpr std::string_view kPartElsewhere = ".elsewhere { color: blue }\n";

// The file system keeps the pointer and copies nothing, so the text has to outlive the file. The
// callers pass constants and literals, never a temporary string.
void addFile(const char* path, std::string_view text) {
    jx::virtualFileSystem().addMemoryFile(jx::StringView(path), text.data(), int64_t(text.size()));
}

class StyleSheetsTest : public ::testing::Test {
protected:
    // The engine is installed before the holder makes a context, and root is flagged as owning one
    // before it is handed over.
    void SetUp() override {
        qv::css::installStyleEngine();
        addFile("/resources/ostrel/strip.css", kStrip);
        addFile("/resources/ostrel/absolute.css", kAbsolute);
        addFile("/resources/ostrel/part.css", kPartHere);
        addFile("/elsewhere/part.css", kPartElsewhere);
        root.flags2 |= qv::QVWidget::kOwnStyleContext;
        holder.ensureOwnContext(root);
    }
    void TearDown() override { holder.detach(root); }
    // The import texts the shared entry of the source recorded.
    std::string importOf(std::string_view source) {
        // Looks through the shared entries for one with this source name and at least one import,
        // and returns the text of its first import only.
        for (qv::css::SharedStyleSheetEntry* e : qv::css::sharedStyleSheets())
            if (std::string_view(e->sourceName.data(), e->sourceName.length()) == source &&
                !e->imports.empty())
                return std::string(e->imports[0].text.data(), e->imports[0].text.length());
        // Empty stands for no such entry, no imports or an import that was not resolved, so a test
        // that expects "" should also check that the sheet was loaded.
        return "";
    }
    // The order of the members matters: the environment is built first and destroyed last, and the
    // holder goes before the widget it was attached to.
    kmo_test::LeastProcessEnv env;
    qv::QVWidget root;
    qv::css::StyleContextHolder holder;
};

TEST_F(StyleSheetsTest, ImportsResolveAgainstTheFilesFolderOrStandAsAbsolute) {
    ASSERT_TRUE(loadStyleSheetFile("/resources/ostrel/strip.css", holder.context, 200));
    EXPECT_EQ(importOf("/resources/ostrel/strip.css"), kPartHere);
    ASSERT_TRUE(loadStyleSheetFile("/resources/ostrel/absolute.css", holder.context, 200));
    EXPECT_EQ(importOf("/resources/ostrel/absolute.css"), kPartElsewhere);
    // Two sheets, not four: an imported text belongs to its importing sheet and is not counted by
    // itself.
    EXPECT_EQ(countSheetsOfOrigin(holder.context, 200), 2u);

    jx::ImmutableString out;
    EXPECT_TRUE(resolveStyleImport("/resources/ostrel/", "part.css", out));
    EXPECT_EQ(std::string_view(out.data(), out.length()), kPartHere);
    // An absolute path needs no folder, so null is accepted for it.
    EXPECT_TRUE(resolveStyleImport(nullptr, "/elsewhere/part.css", out));
    EXPECT_FALSE(resolveStyleImport("/resources/ostrel/", "missing.css", out));
}

TEST_F(StyleSheetsTest, TheSameTextTwiceIsOneSheetAndAMissingFileAttachesNothing) {
    // The fixture's address goes into the class name, because the list of shared sheets is not
    // this context's alone and a fixed text could already be held there by another test.
    const std::string text =
        ".twice-" + std::to_string(reinterpret_cast<uintptr_t>(this)) + " { color: red }";
    ASSERT_TRUE(loadStyleSheetText(text, holder.context, 100));
    ASSERT_TRUE(loadStyleSheetText(text, holder.context, 100));
    // One entry holds the text, used once.
    int holding = 0;
    for (const qv::css::SharedStyleSheetEntry* e : qv::css::sharedStyleSheets())
        if (e->sourceText.sv() == text) {
            ++holding;
            // Still 1 after two loads: the second found the sheet already attached to this context
            // and took no further reference.
            EXPECT_EQ(e->refCount, 1);
        }
    EXPECT_EQ(holding, 1);
    EXPECT_EQ(countSheetsOfOrigin(holder.context, 100), 1u);

    EXPECT_FALSE(loadStyleSheetFile("/resources/ostrel/none.css", holder.context, 200));
    EXPECT_FALSE(loadStyleSheetFile("", holder.context, 200));
    // The file exists, so it is the null context that makes this one fail.
    EXPECT_FALSE(loadStyleSheetFile("/resources/ostrel/strip.css", nullptr, 200));
    EXPECT_FALSE(loadStyleSheetText("", holder.context, 200));
    // The failed loads used origin 200 and the successful ones 100, so 0 here shows that none of
    // the failures left a sheet behind.
    EXPECT_EQ(countSheetsOfOrigin(holder.context, 200), 0u);
}

// A sheet one byte larger than a whole-file read may be, as a mapped block
// of untouched pages but its first rule; kept for the process, since the
// memory file system only points at it.
const char* oversizedSheet() {
    // A static local, so the mapping is made once and later calls return the same block. Anonymous
    // pages read as zero and take memory only when touched, so the huge size costs mostly address
    // space.
    static void* block = [] {
        void* p = mmap(nullptr, size_t(jx::kMaxWholeFileSize) + 1, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        // mmap reports failure as MAP_FAILED, which is not null. It is turned into null here so
        // that the caller's check against nullptr catches it.
        if (p == MAP_FAILED) return static_cast<void*>(nullptr);
        const std::string_view rule = ".big { color: red }\n";
        rule.copy(static_cast<char*>(p), rule.size());
        return p;
    }();
    return static_cast<const char*>(block);
}

TEST_F(StyleSheetsTest, SheetsAndImportsLargerThanAWholeFileReadAreRefused) {
    const char* big = oversizedSheet();
    ASSERT_NE(big, nullptr);
    jx::virtualFileSystem().addMemoryFile(jx::StringView("/resources/huge/big.css"), big,
                                          int64_t(jx::kMaxWholeFileSize) + 1);
    addFile("/resources/huge/importer.css", "@import \"big.css\";\n.c { color: red }\n");
    jx::ImmutableString out;
    // The direct resolve, the load as a sheet and the import further down are tried separately,
    // since each has to refuse the size. A refused import also leaves the output empty.
    EXPECT_FALSE(resolveStyleImport("/resources/huge/", "big.css", out));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(loadStyleSheetFile("/resources/huge/big.css", holder.context, 200));
    EXPECT_EQ(countSheetsOfOrigin(holder.context, 200), 0u);
    // The importing sheet loads with its own rule and an unresolved import.
    EXPECT_TRUE(loadStyleSheetFile("/resources/huge/importer.css", holder.context, 300));
    EXPECT_EQ(countSheetsOfOrigin(holder.context, 300), 1u);
    EXPECT_EQ(importOf("/resources/huge/importer.css"), "");
}

TEST_F(StyleSheetsTest, CountingTakesOnlyTheOriginAsked) {
    // A null context counts as having no sheets, so callers need not check for it first.
    EXPECT_EQ(countSheetsOfOrigin(nullptr, 100), 0u);
    ASSERT_TRUE(loadStyleSheetText(".x { color: red }", holder.context, 100));
    ASSERT_TRUE(loadStyleSheetText(".y { color: red }", holder.context, 200));
    ASSERT_TRUE(loadStyleSheetText(".z { color: red }", holder.context, 200));
    EXPECT_EQ(countSheetsOfOrigin(holder.context, 100), 1u);
    EXPECT_EQ(countSheetsOfOrigin(holder.context, 200), 2u);
    EXPECT_EQ(countSheetsOfOrigin(holder.context, 300), 0u);
}

} // namespace
} // namespace qva
