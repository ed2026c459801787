// The engine's style context: sheet order by origin, borrowed sheets,
// generations, compaction, the variable merge under the media state,
// theme variables, inherited colour, children and shutdown.
#include "ui/css/style_engine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/text_id.h"
#include "ui/css/css_parser.h"
#include "ui/css/style_sheet.h"

namespace {

using qv::css::EngineStyleContext;
using qv::css::SheetEntry;
using qv::css::StyleSheet;

// A sheet parsed from text without a context; the test owns it.
std::unique_ptr<StyleSheet> sheetOf(const std::string& text) {
    auto sheet = std::make_unique<StyleSheet>();
    qv::css::parseStyleSheetText(text.data(), text.size(), *sheet, nullptr, nullptr, nullptr, false, nullptr);
    return sheet;
}

// The fallback 0xDEADBEEF matches none of the colours the sheets define, so getting it back means
// that the variable gave no colour.
uint32_t colorOf(EngineStyleContext& c, const char* name) {
    return qv::StyleContext::lookupVariableColor(&c, QVID(name).value, 0xDEADBEEFu);
}

// Reduces the list to sheet pointers, so the tests compare identity and position and ignore the
// other entry fields.
std::vector<const StyleSheet*> order(const EngineStyleContext& c) {
    std::vector<const StyleSheet*> out;
    for (const SheetEntry& e : c.sheetList()) out.push_back(e.sheet);
    return out;
}

TEST(EngineStyleContext, SheetsAreOrderedByOriginWithBorrowedOnesFirst) {
    EngineStyleContext c;
    auto a = sheetOf(".a{}"), b = sheetOf(".b{}"), cc = sheetOf(".c{}"), p = sheetOf(".p{}");
    c.attachSheet(a.get(), 1, false);
    c.attachSheet(b.get(), 0, false);
    c.attachSheet(cc.get(), 1, false);
    // The origin decides before the attach order does: b has origin 0 and moves ahead of a, which
    // was attached earlier. a and cc share origin 1 and keep their attach order.
    EXPECT_EQ(order(c), (std::vector<const StyleSheet*>{b.get(), a.get(), cc.get()}));
    const uint32_t g = c.generation;
    c.attachBorrowedSheets(nullptr, 0);
    // Attaching an empty borrowed list, or detaching when nothing is borrowed, must not move the
    // generation, as that would signal a change that did not happen.
    EXPECT_EQ(c.generation, g);
    c.detachBorrowedSheets(); // none borrowed
    EXPECT_EQ(c.generation, g);
    const SheetEntry borrowed[] = {{p.get(), 1, 0}};
    c.attachBorrowedSheets(borrowed, 1);
    // p has origin 1, so it lands after b, but ahead of the context's own origin 1 sheets even
    // though it was attached last. Own sheets therefore come later in the order and win over
    // borrowed ones.
    EXPECT_EQ(order(c), (std::vector<const StyleSheet*>{b.get(), p.get(), a.get(), cc.get()}));
    EXPECT_TRUE(c.sheetList()[1].borrowed);
    const uint32_t before = c.generation;
    c.detachBorrowedSheets();
    EXPECT_EQ(c.generation, before + 2);
    EXPECT_EQ(order(c), (std::vector<const StyleSheet*>{b.get(), a.get(), cc.get()}));
    // hasOwnSheet is asked about the sheet that was just detached and about one attached directly;
    // only the latter counts as own.
    EXPECT_FALSE(c.hasOwnSheet(p.get()));
    EXPECT_TRUE(c.hasOwnSheet(a.get()));
}

TEST(EngineStyleContext, GenerationsAndTheCompactionThreshold) {
    EngineStyleContext c;
    const uint32_t g = c.generation;
    c.bumpGeneration();
    // One bump moves the generation by 2, so tests that count changes expect multiples of 2.
    EXPECT_EQ(c.generation, g + 2);

    EngineStyleContext fresh;
    fresh.styleRecordCount = 100, fresh.styleNodeCount = 30000;
    EXPECT_FALSE(fresh.needsCompaction());
    // The threshold has a floor: 30000 nodes plus a margin of 4096 would give 34096, but 40000 is
    // used.
    EXPECT_EQ(fresh.compactionThreshold, 40000);
    fresh.styleNodeCount = 50000;
    // 50000 nodes are already over the old threshold of 40000. The bump lets the threshold move to
    // 50000 + 4096 = 54096, so the check still says no.
    fresh.bumpGeneration();
    EXPECT_FALSE(fresh.needsCompaction());
    EXPECT_EQ(fresh.compactionThreshold, 54096);
    // There is no bump this time, so the threshold stays at 54096. A count equal to it is enough
    // to ask for compaction.
    fresh.styleNodeCount = 54096;
    EXPECT_TRUE(fresh.needsCompaction());
    fresh.styleNodeCount = 60000;
    fresh.bumpGeneration();
    // Called for its effect on the threshold, with the result ignored. 60000 + 4096 would be
    // 64096, but the value is capped at 61440.
    fresh.needsCompaction();
    EXPECT_EQ(fresh.compactionThreshold, 61440);
}

TEST(EngineStyleContext, LaterSheetsAndOwnSheetsWinTheVariableMerge) {
    EngineStyleContext c;
    auto red = sheetOf(":root{--a: red}"), blue = sheetOf(":root{--a: blue}"),
         green = sheetOf(":root{--a: green}");
    const SheetEntry borrowed[] = {{green.get(), 1, 0}};
    c.attachBorrowedSheets(borrowed, 1);
    // The CSS keyword green is #008000, hence 0xFF008000. The borrowed sheet supplies the value
    // while it is the only one that defines --a.
    EXPECT_EQ(colorOf(c, "--a"), 0xFF008000u);
    c.attachSheet(red.get(), 1, false);
    // No explicit refresh comes between the attach and the lookup: the lookup itself has to see
    // the changed sheet list. Red wins because own sheets follow borrowed ones of the same origin,
    // and blue then wins as the later own sheet.
    EXPECT_EQ(colorOf(c, "--a"), 0xFF0000FFu);
    c.attachSheet(blue.get(), 1, false);
    EXPECT_EQ(colorOf(c, "--a"), 0xFFFF0000u);
}

TEST(EngineStyleContext, MediaStateChoosesDefinitionsAndMergesOnlyOnChange) {
    EngineStyleContext c;
    auto sheet = sheetOf(":root{--a: red} @media (prefers-color-scheme: dark) { :root{--a: blue} }");
    c.attachSheet(sheet.get(), 1, false);
    EXPECT_EQ(colorOf(c, "--a"), 0xFF0000FFu);
    uint32_t g = c.generation;
    // 0 is the scheme a new context already has, so setting it is no change and the generation
    // stays put.
    c.setColorScheme(0);
    EXPECT_EQ(c.generation, g);
    c.setColorScheme(2);
    EXPECT_EQ(c.generation, g + 2);
    // Scheme 2 makes the dark block match. Its definition comes later in the same sheet, so it
    // overrides red; with scheme 1 the block no longer matches and red returns.
    EXPECT_EQ(colorOf(c, "--a"), 0xFFFF0000u);
    c.setColorScheme(1);
    EXPECT_EQ(colorOf(c, "--a"), 0xFF0000FFu);
    g = c.generation;
    c.setContrast(1);
    c.setReducedMotion(1);
    // Two setters each change a value and each bump by 2, giving 4.
    EXPECT_EQ(c.generation, g + 4);
}

TEST(EngineStyleContext, ReferencesResolveAcrossSheets) {
    EngineStyleContext c;
    auto cyclic = sheetOf(":root{--a: var(--b); --b: var(--a); --n: 5; --f: var(--undefined, 3px)}");
    c.attachSheet(cyclic.get(), 1, false);
    // --a and --b refer to each other, so neither gets a value. The lookup must end and hand back
    // the caller's fallback, here for a colour and on the next line for a number.
    EXPECT_EQ(colorOf(c, "--a"), 0xDEADBEEFu);
    EXPECT_EQ(qv::StyleContext::lookupVariableNumber(&c, QVID("--a").value, -1), -1.0f);
    EXPECT_EQ(qv::StyleContext::lookupVariableNumber(&c, QVID("--n").value, -1), 5.0f);
    // Reads the merged table directly instead of through a lookup; the lookups above have already
    // brought it up to date.
    const qv::css::CustomPropertyEntry* f = c.variables.find(QVID("--f").value);
    ASSERT_NE(f, nullptr);
    // --undefined has no definition, so the fallback inside var() is used. 3px is stored as a
    // plain integer 3.
    EXPECT_EQ(f->value.type, qv::css::kValueInt);
    EXPECT_EQ(f->value.asInt(), 3);
    auto colour = sheetOf(":root{--c: red}");
    c.attachSheet(colour.get(), 1, false);
    // --c exists but holds a colour, so asking for it as a number returns the fallback 7 and not a
    // converted value.
    EXPECT_EQ(qv::StyleContext::lookupVariableNumber(&c, QVID("--c").value, 7), 7.0f);
}

TEST(EngineStyleContext, ThemeVariablesAreReadAndClamped) {
    struct Case {
        const char* text;
        float opacity;
    } cases[] = {
        {":root{--disabled-opacity: 1.7}", 1.0f},
        {":root{--disabled-opacity: -0.2}", 0.0f},
        {":root{--disabled-opacity: 0.5}", 0.5f},
        {":root{--disabled-opacity: var(--nothing)}", 0.3f},
        {":root{--o: 0.25; --disabled-opacity: var(--o)}", 0.25f},
    };
    // A new context for each case keeps one opacity from leaking into the next. Values are clamped
    // to 0 through 1, so 1.7 gives 1 and -0.2 gives 0. A reference that does not resolve leaves
    // the default 0.3, while var(--o) yields 0.25.
    for (const Case& k : cases) {
        EngineStyleContext c;
        auto sheet = sheetOf(k.text);
        c.attachSheet(sheet.get(), 1, false);
        c.readThemeVariables();
        EXPECT_FLOAT_EQ(c.theme.disabledOpacity, k.opacity) << k.text;
        // The value has to arrive in the defaults as well as in the theme.
        EXPECT_FLOAT_EQ(c.defaults->disabledOpacity, k.opacity) << k.text;
    }
    EngineStyleContext c;
    auto sheet = sheetOf(":root{--focus-border: #00ff00}");
    c.attachSheet(sheet.get(), 1, false);
    EXPECT_EQ(c.theme.focusBorderColor, 0xff3139f8u); // not read yet
    c.readThemeVariables();
    EXPECT_EQ(c.theme.focusBorderColor, 0xFF00FF00u);
    // Anything read from the variables is lost at a merge, so readThemeVariables has to run again
    // afterwards. Here the border goes from green back to the built-in 0xff3139f8.
    c.refreshVariables(); // a merge resets the theme
    EXPECT_EQ(c.theme.focusBorderColor, 0xff3139f8u);
    EXPECT_EQ(c.theme.defaultTextColor, 0xff838383u);
}

TEST(EngineStyleContext, InheritedColourFallsBackToTheTheme) {
    EngineStyleContext c;
    qv::CssNode parent, child;
    child.parentNode = &parent;
    EXPECT_EQ(c.resolveInheritedColor(nullptr, &child), 0xff838383u);
    qv::css::ComputedStyle own;
    own.color = 0xFF123456u;
    // A colour without colorSpecified counts as not set, so the result is still the theme's text
    // colour. Once the flag is 1, the same style supplies 0xFF123456.
    EXPECT_EQ(c.resolveInheritedColor(&own, &child), 0xff838383u);
    own.colorSpecified = 1;
    EXPECT_EQ(c.resolveInheritedColor(&own, &child), 0xFF123456u);
}

TEST(EngineStyleContext, ChildrenHoldTheirParentAndAreCutLooseWithIt) {
    // The parent is on the heap so that it can be destroyed while the child is still in use.
    auto* parent = new EngineStyleContext;
    EngineStyleContext child;
    auto sheet = sheetOf(":root{--a: red}");
    parent->attachSheet(sheet.get(), 1, false);
    child.setParent(parent);
    EXPECT_EQ(parent->refCount(), 1);
    // The sheets are borrowed in a separate step after setParent, so the child has both a parent
    // link and entries taken from the parent's list.
    child.attachBorrowedSheets(parent->sheetList().data(), parent->sheetList().size());
    EXPECT_EQ(colorOf(child, "--a"), 0xFF0000FFu);
    child.setParent(parent); // unchanged: no second reference
    EXPECT_EQ(parent->refCount(), 1);
    // The child's reference is still counted at this point. The destructor has to reach the child,
    // clear its parent link and remove the borrowed entries; the variable merged from them then
    // disappears too.
    delete parent;
    EXPECT_EQ(child.parentContext(), nullptr);
    EXPECT_TRUE(child.sheetList().empty());
    EXPECT_EQ(colorOf(child, "--a"), 0xDEADBEEFu);
}

TEST(EngineStyleContext, AParentLeftByItsLastChildIsReleased) {
    EngineStyleContext parent, child;
    // A reference held by the test itself, so that the child's leaving takes the count from 2 to 1
    // and the parent's state can be checked before the last release.
    parent.addRef();
    child.setParent(&parent);
    EXPECT_EQ(parent.refCount(), 2);
    child.setParent(nullptr);
    EXPECT_EQ(parent.refCount(), 1);
    EXPECT_TRUE(parent.childContexts().empty());
    // A context that is not registered survives a count of 0.
    parent.release();
    EXPECT_EQ(parent.refCount(), 0);
}

TEST(EngineStyleContext, ShutdownEmptiesTheContext) {
    EngineStyleContext c;
    auto* owned = new StyleSheet;
    std::string text = ".x{color:red} :root{--a: red}";
    qv::css::parseStyleSheetText(text.data(), text.size(), *owned, nullptr, nullptr, nullptr, false, nullptr);
    c.attachSheet(owned, 1, true);
    c.readThemeVariables();
    // An odd value is written so that the reset to 0xff838383 can be told from a theme that was
    // not touched.
    c.theme.defaultTextColor = 1;
    const uint32_t g = c.generation;
    c.shutdown();
    EXPECT_TRUE(c.sheetList().empty());
    EXPECT_EQ(c.variables.size(), 0u);
    EXPECT_EQ(c.theme.defaultTextColor, 0xff838383u);
    // Shutdown may bump more than once, so the test asks for a higher generation and not for an
    // exact step.
    EXPECT_GT(c.generation, g);
    // A lookup still works after shutdown and finds nothing, as in an empty context.
    EXPECT_EQ(colorOf(c, "--a"), 0xDEADBEEFu);
}

TEST(EngineStyleContext, VariantSlotsComeZeroed) {
    EngineStyleContext c;
    // Asking for no slots gives null, and freeVariantSlots accepts null, so callers need no
    // special case for an empty set.
    EXPECT_EQ(c.allocVariantSlots(0), nullptr);
    const qv::css::ComputedStyle** slots = c.allocVariantSlots(12);
    ASSERT_NE(slots, nullptr);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(slots[i], nullptr);
    c.freeVariantSlots(slots);
    c.freeVariantSlots(nullptr);
}

TEST(EngineStyleContext, SelectorMasksAreTheUnionsOfTheSheets) {
    EngineStyleContext c;
    // The masks start at 0 because each sheet's bits are ORed in; a stray bit here would appear in
    // every later union.
    for (uint64_t m :
         {c.ancestorClassBloom, c.ancestorIdBloom, c.structuralSubjectClasses, c.combinedSubjectClasses,
          c.keylessSubjectContextClasses, c.stateAncestorClasses, c.siblingSubjectClasses})
        EXPECT_EQ(m, 0u);
    EXPECT_EQ(c.simpleLaterSiblings, 1);
    // The two sheets overlap on purpose in some masks and not in others. Both have class ancestors
    // (.row, and .h), so that mask must be a real union. The id ancestor #top, the hover ancestor
    // and the + sibling occur in the second alone, and :first-child in the first alone.
    auto one = sheetOf(".row .cell {color:red} .a:first-child{color:red}");
    auto two = sheetOf("#top > .b {color:red} .h:hover .c{color:red} .s + .t{color:red}");
    c.attachSheet(one.get(), 1, false);
    c.attachSheet(two.get(), 1, false);
    EXPECT_EQ(c.ancestorClassBloom, one->summary.ancestorClassBloom | two->summary.ancestorClassBloom);
    // Makes sure that the equality above did not merely compare two empty masks.
    EXPECT_NE(c.ancestorClassBloom & qv::css::bloomBit(QVID("row").value), 0u);
    EXPECT_EQ(c.ancestorIdBloom, two->summary.ancestorIdBloom);
    EXPECT_EQ(c.structuralSubjectClasses, one->summary.structuralSubjectClasses);
    EXPECT_EQ(c.combinedSubjectClasses,
              one->summary.combinedSubjectClasses | two->summary.combinedSubjectClasses);
    EXPECT_EQ(c.stateAncestorClasses, two->summary.stateAncestorClasses);
    EXPECT_EQ(c.siblingSubjectClasses, two->summary.siblingSubjectClasses);
    EXPECT_EQ(c.subjectAfterSibling, two->summary.subjectAfterSibling);
    // The widget core's sensitivity marks read the unions.
    qv::CssNode cell;
    // The node has no parent and carries just the class cell. The subject of .row .cell is enough
    // to mark it as sensitive to ancestors, before any matching takes place.
    cell.textClassIds[0] = QVID("cell");
    EXPECT_TRUE(c.computeStateSensitivity(cell) & qv::StyleContext::kSensitiveToAncestors);
}

} // namespace
