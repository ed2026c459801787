// The cascade on element records: importance, currentcolor, var() and
// calc() resolution, units, list merges, rule order, sharing and states.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "base/font_registry.h"
#include "base/logger.h"
#include "base/process_services.h"
#include "base/text_id.h"
#include "node_tree_support.h"
#include "ui/css/css_parser.h"
#include "ui/css/engine_variant_set.h"
#include "ui/css/style_engine.h"
#include "ui/css/style_sheet.h"

namespace {

using qv::CssNode;
using qv::css::ComputedStyle;
using qv::css::EngineStyleContext;

// A node tree joined to a style context of its own, so rules and cached styles from one instance
// don't reach another. The context is a member, so it is destroyed before the nodes that the base
// class holds.
struct Styled : qv::css::testing::NodeTree {
    EngineStyleContext context;
    // The elements give back their variant sets here, in the destructor body, because the context
    // that counts the references is still alive at this point and the nodes still exist.
    ~Styled() {
        for (CssNode& n : nodes) context.releaseWidgetStyle(n);
    }
    // The text is parsed into the sheet before the sheet is attached, so the context receives a
    // complete rule list. Repeated calls add sheets in call order, and that order decides between
    // rules of equal specificity.
    void sheet(const std::string& text, uint16_t origin = 1) {
        auto* s = new qv::css::StyleSheet;
        qv::css::parseStyleSheetText(text.data(), text.size(), *s, &context, nullptr, nullptr, false,
                                     nullptr);
        context.attachSheet(s, origin, true);
    }
    // Brings the element's variant set up to date, then picks the record for exactly the state
    // bits given. Inherited values come from the parent style the caller passes, so a test about
    // inheritance must style the parent first and hand its record in. The result refers to a
    // record in the context's store, not to a copy.
    const ComputedStyle& style(CssNode& n, uint32_t state = 0, const ComputedStyle* parent = nullptr) {
        context.updateWidgetStyle(n, parent);
        return *n.styleVariants->computedStyleFor(state);
    }
};

TEST(Cascade, ImportanceAndOrder) {
    Styled s;
    s.sheet(
        "w { color: red !important } w { color: blue } v { color: red !important; color: lime !important }");
    CssNode& w = s.add(nullptr, "w");
    // Colours are packed with alpha in the top byte and red in the lowest one, so opaque red is
    // 0xFF0000FF. The important red holds although a normal blue follows it.
    EXPECT_EQ(s.style(w).color, 0xFF0000FFu);
    CssNode& v = s.add(nullptr, "v");
    // Between two important declarations in one block the later wins: lime, with 0xFF in the green
    // byte.
    EXPECT_EQ(s.style(v).color, 0xFF00FF00u);
    // Three sheets that compete for one property. For a plain w the candidates are red, blue, lime
    // and black, in that order; the element with class k also matches white, which comes before
    // black but has the higher specificity.
    Styled order;
    order.sheet("w { color: red } w { color: blue }");
    order.sheet("w { color: lime }");
    order.sheet(".k { color: white } w { color: black }");
    CssNode& k = order.add(nullptr, "w", {"k"});
    EXPECT_EQ(order.style(k).color, 0xFFFFFFFFu); // the class rule is more specific
    CssNode& plain = order.add(nullptr, "w");
    EXPECT_EQ(order.style(plain).color, 0xFF000000u); // the later sheet slot wins
    EXPECT_EQ(order.style(plain).colorSet, 1);
}

TEST(Cascade, BordersOutlinesAndCurrentColor) {
    Styled s;
    s.sheet("a { border-top-width: 4px } b { border-top: 4px solid; color: #336699 } "
            "c { outline-color: currentcolor; color: #00ff00 } d { color: currentcolor }");
    CssNode& a = s.add(nullptr, "a");
    // A width without a border style computes to 0, since the initial style is none. The 4px takes
    // effect for b, where the shorthand also sets solid.
    EXPECT_EQ(s.style(a).borderTopWidth, 0.0f);
    CssNode& b = s.add(nullptr, "b");
    EXPECT_EQ(s.style(b).borderTopWidth, 4.0f);
    // The shorthand names no colour, so the border takes the element's own: #336699, which reads
    // 0xFF996633 with red in the low byte.
    EXPECT_EQ(s.style(b).borderTopColor, 0xFF996633u);
    CssNode& c = s.add(nullptr, "c");
    // The outline asks for currentcolor before the block sets color, yet gets the final green.
    // currentcolor therefore has to be resolved after all declarations are applied, not while they
    // are read.
    EXPECT_EQ(s.style(c).outlineColor, 0xFF00FF00u);
    ComputedStyle parent;
    parent.color = 0xFF123456u;
    parent.colorSet = 1;
    // On the color property itself currentcolor can't mean the element's own colour, so it takes
    // the parent's. The parent here is a bare record filled by hand, with colorSet raised beside
    // the value.
    CssNode& d = s.add(nullptr, "d");
    EXPECT_EQ(s.style(d, 0, &parent).color, 0xFF123456u);
}

TEST(Cascade, VariablesCalcAndUnits) {
    Styled s;
    s.sheet(":root { --gap: 6px } "
            "a { padding-top: var(--missing) } b { padding-top: var(--gap) } "
            "c { padding-top: calc(10% + 4px) } d { padding-top: calc(2em + 4px) } "
            "e { padding-top: calc(4px / 0) } f { padding-top: min(4px, 10%) } "
            "g { padding-top: 1em; padding-left: 1rem; padding-right: 12pt; padding-bottom: 2mm }");
    // Adds a fresh element of the given type for each call, so every expression is measured on an
    // element that matches one rule of the sheet.
    auto top = [&s](const char* type) {
        CssNode& n = s.add(nullptr, type);
        return s.style(n).paddingTop;
    };
    // A variable that is not defined and has no fallback leaves the padding at its initial 0.
    EXPECT_EQ(top("a"), 0.0f);
    EXPECT_EQ(top("b"), 6.0f);
    // A percentage inside calc() or min() makes the padding 0 as a whole. The 4px part does not
    // survive alone, neither here nor for f.
    EXPECT_EQ(top("c"), 0.0f);
    // The em is the default font size of 14px, so 2em + 4px is 28 + 4 = 32.
    EXPECT_EQ(top("d"), 32.0f);
    // A division by zero gives 0, not an infinite or undefined length.
    EXPECT_EQ(top("e"), 0.0f);
    EXPECT_EQ(top("f"), 0.0f);
    CssNode& g = s.add(nullptr, "g");
    const ComputedStyle& gs = s.style(g);
    EXPECT_EQ(gs.paddingTop, 14.0f);
    EXPECT_EQ(gs.paddingLeft, 14.0f);
    // Absolute units go through 96 pixels to the inch: 12pt is 12 * 96 / 72 = 16, and 2mm is 2 *
    // 96 / 25.4 = 7.559. Neither conversion need be exact in float, hence the tolerances.
    EXPECT_NEAR(gs.paddingRight, 16.0f, 1e-4);
    EXPECT_NEAR(gs.paddingBottom, 7.559f, 1e-3);
}

// min() and max() take 1 to 255 arguments, and a calc() holds as many
// pending operands as its terms need: none of them runs out of room.
TEST(Cascade, LongCalcExpressionsEvaluate) {
    // Builds n lengths that count up from first: args(3, 5) gives "5px, 6px, 7px". The smallest is
    // thus the first argument and the largest the last, so max() has to reach the end of the list
    // to be right.
    auto args = [](int n, int first) {
        std::string t;
        for (int i = 0; i < n; ++i) t += (i ? ", " : "") + std::to_string(first + i) + "px";
        return t;
    };
    // 1 + (2 + (3 + ... (40)...)): every operand waits for the last one.
    std::string nested = "40px";
    // Wraps from the inside out: the first round gives "39px + (40px)", the last puts "1px + (" in
    // front of everything. The value is 1 + 2 + ... + 40 = 40 * 41 / 2 = 820, and a dropped term
    // would change it.
    for (int i = 39; i >= 1; --i) nested = std::to_string(i) + "px + (" + nested + ")";
    Styled s;
    s.sheet("a { padding-top: min(" + args(255, 3) + ") } b { padding-top: max(" + args(255, 1) +
            ") } c { padding-top: max(" + args(33, 1) + ") } d { padding-top: calc(" + nested + ") }");
    const std::pair<const char*, float> cases[] = {{"a", 3.0f}, {"b", 255.0f}, {"c", 33.0f}, {"d", 820.0f}};
    for (const auto& [type, expected] : cases) {
        CssNode& n = s.add(nullptr, type);
        EXPECT_EQ(s.style(n).paddingTop, expected) << type;
    }
}

// Fallbacks of undefined variables are followed for at most eight steps.
TEST(Cascade, AVarFallbackChainEndsAfterEightSteps) {
    // Builds nested fallbacks from the inside out: chain(2) is "var(--m1, var(--m2, 5px))". No --m
    // variable is defined, so reaching the 5px takes n steps: eight for a, which still arrives,
    // and nine for b, which doesn't.
    auto chain = [](int n) {
        std::string s = "5px";
        for (int i = n; i > 0; --i) s = "var(--m" + std::to_string(i) + ", " + s + ")";
        return s;
    };
    Styled s;
    s.sheet("a { padding-top: " + chain(8) + " } b { padding-top: " + chain(9) + " }");
    CssNode& a = s.add(nullptr, "a");
    EXPECT_EQ(s.style(a).paddingTop, 5.0f);
    CssNode& b = s.add(nullptr, "b");
    EXPECT_EQ(s.style(b).paddingTop, 0.0f); // applied as "unset"
}

TEST(Cascade, TransitionAndAnimationLists) {
    Styled s;
    s.sheet("a { transition-duration: 200ms } "
            "b { animation-name: none; animation-duration: 1s } "
            "c { transition: opacity 1s, color 2s }");
    CssNode& a = s.add(nullptr, "a");
    const ComputedStyle& as = s.style(a);
    // A duration alone still makes one transition entry, and the property it doesn't name defaults
    // to all. Times are kept in milliseconds, so 200ms is 200 and the 2s below is 2000.
    ASSERT_EQ(as.transitionCount, 1);
    EXPECT_EQ(as.transitions[0].property, qv::css::kPropertyAll);
    EXPECT_EQ(as.transitions[0].duration, 200);
    CssNode& b = s.add(nullptr, "b");
    // The name none leaves no animation, even though a duration is declared beside it.
    EXPECT_EQ(s.style(b).animationCount, 0);
    CssNode& c = s.add(nullptr, "c");
    const ComputedStyle& cs = s.style(c);
    ASSERT_EQ(cs.transitionCount, 2);
    EXPECT_EQ(cs.transitions[1].duration, 2000);
    EXPECT_EQ(cs.ownsTransitions, 0); // the shorthand's list is shared
}

// The shadow and border-image grammars read "inherit", "initial" and
// "unset" as words they have no use for: no shadow layers and no border
// image, whatever the parent has.
TEST(Cascade, ShadowsAndBorderImagesReadTheWideKeywordsAsWords) {
    Styled s;
    s.sheet(".p { box-shadow: 1px 2px red, inset 0 0 3px blue; border-image: url(frame.png) 30 } "
            ".p { text-shadow: 1px 1px red } .c { box-shadow: INHERIT; border-image: inherit } "
            ".c.t { text-shadow: inherit } .c.u { text-shadow: unset } .c.i { text-shadow: Initial } "
            ".c.n { text-shadow: none }");
    CssNode& p = s.add(nullptr, "w", {"p"});
    const ComputedStyle& ps = s.style(p);
    // These must hold before the children are looked at: if the parent had no shadows and no
    // border image, the zeros expected below would also come out of a plain inherit.
    ASSERT_EQ(ps.boxShadowCount, 2);
    ASSERT_EQ(ps.textShadowCount, 1);
    ASSERT_NE(ps.borderImage, nullptr);
    CssNode& c = s.add(&p, "w", {"c"});
    // The child is given the parent's record, so inherit has real values it could take. The
    // upper-case INHERIT must read the same as the lower-case word.
    const ComputedStyle& cs = s.style(c, 0, &ps);
    EXPECT_EQ(cs.boxShadowCount, 0);
    EXPECT_EQ(cs.borderImage, nullptr);
    CssNode& none = s.add(&p, "w", {"c", "n"});
    // text-shadow: none serves as the yardstick. The three keywords must match it in the set flag
    // as well as in the count, because a count of 0 alone would not tell a declared empty list
    // from an untouched property.
    const uint8_t noneSet = s.style(none, 0, &ps).textShadowSet;
    for (const char* cls : {"t", "u", "i"}) {
        CssNode& n = s.add(&p, "w", {"c", cls});
        const ComputedStyle& ns = s.style(n, 0, &ps);
        EXPECT_EQ(ns.textShadowCount, 0) << cls;
        EXPECT_EQ(ns.textShadowSet, noneSet) << cls << ": as text-shadow: none";
    }
}

// A background image of inherit takes the parent's first image only: the
// gradient and the extra layers are declared "none" beside it. initial
// clears all three.
TEST(Cascade, BackgroundImageInheritTakesTheFirstImageOnly) {
    Styled s;
    s.sheet(
        ".g { background-image: linear-gradient(red, blue) } .l { background-image: url(a.png), url(b.png) } "
        ".c { background-image: inherit } .c.i { background-image: initial }");
    // Two kinds of parent: g has a gradient, and l has two images, of which the second is kept as
    // an extra layer. Both must lose that part in a child that inherits.
    for (const char* parentClass : {"g", "l"}) {
        CssNode& p = s.add(nullptr, "w", {parentClass});
        const ComputedStyle& ps = s.style(p);
        // Makes sure the parent has something to drop; without it the zero checks on the child
        // would prove nothing.
        ASSERT_TRUE(ps.hasGradient || ps.backgroundLayerCount) << parentClass;
        CssNode& c = s.add(&p, "w", {"c"});
        const ComputedStyle& cs = s.style(c, 0, &ps);
        EXPECT_EQ(cs.backgroundImage, ps.backgroundImage) << parentClass;
        EXPECT_EQ(cs.hasGradient, 0) << parentClass;
        EXPECT_EQ(cs.gradientStops, nullptr) << parentClass;
        EXPECT_EQ(cs.backgroundLayerCount, 0) << parentClass;
        // This element also matches the .c rule, but the selector with two classes is more
        // specific, so initial wins over inherit.
        CssNode& i = s.add(&p, "w", {"c", "i"});
        const ComputedStyle& is = s.style(i, 0, &ps);
        EXPECT_EQ(is.backgroundImage, 0u) << parentClass;
        EXPECT_EQ(is.hasGradient, 0) << parentClass;
        EXPECT_EQ(is.backgroundLayerCount, 0) << parentClass;
    }
}

// transform: inherit stores "inherit" in the rotation only; the other
// channels take their defaults.
TEST(Cascade, TransformInheritTakesTheRotationOnly) {
    Styled s;
    s.sheet(
        ".p { transform: translate(10px, 5px) scale(2) rotate(30deg) skew(4deg) } .c { transform: inherit }");
    CssNode& p = s.add(nullptr, "w", {"p"});
    const ComputedStyle& ps = s.style(p);
    CssNode& c = s.add(&p, "w", {"c"});
    const ComputedStyle& cs = s.style(c, 0, &ps);
    // Same order as got: both translations, both scales, rotation, skew. The parent has 10, 5, 2,
    // 2, 30 and 4; only the 30 passes down, while scale falls back to 1 and the rest to 0.
    const float want[6] = {0, 0, 1, 1, 30, 0};
    const float got[6] = {cs.translateX, cs.translateY, cs.scaleX, cs.scaleY, cs.rotate, cs.skewX};
    for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(got[i], want[i]) << i;
}

// The CSS-wide keywords on properties with grammars of their own, as each
// grammar reads them: the font shorthand takes a whole inherit; the blend
// modes, will-change and content read the words as values of their own
// (code 0, no flag, no content); font-family, font-stretch and the font
// shorthand's initial and unset push nothing, so the child keeps its own.
TEST(Cascade, WideKeywordsOnPropertiesWithGrammarsOfTheirOwn) {
    qv::FontRegistry& registry = qv::processFontRegistry();
    // The family names have to be known to the registry so that the two resolve to different ids.
    // The paths point to no real file, as the test compares ids and style bits and draws no text.
    registry.addFont("Test Sans", 0, "/nonexistent/test-sans.ttf", 0);
    registry.addFont("Test Mono", 0, "/nonexistent/test-mono.ttf", 0);
    using Field = uint64_t (*)(const ComputedStyle&);
    // Each reader reduces one property to a single number, so that the table below can compare
    // parent, child and initial values in the same way for every property. The lambdas capture
    // nothing and so convert to plain function pointers.
    const Field blend = [](const ComputedStyle& c) -> uint64_t { return c.backgroundBlendModes; };
    const Field willChange = [](const ComputedStyle& c) -> uint64_t { return c.willChange; };
    // Packs three facts without overlap: the code point in the low 32 bits, the content flag in
    // bit 32, and in bit 33 whether an attribute is named. The parent with attr(title) has to
    // differ from the initial value just as one with a string does.
    const Field content = [](const ComputedStyle& c) {
        return uint64_t(c.contentCodepoint) | uint64_t(c.hasContent) << 32 |
               uint64_t(c.contentAttr != 0) << 33;
    };
    const Field family = [](const ComputedStyle& c) -> uint64_t { return c.fontFamily; };
    // The shift binds tighter than the mask, so this reads the four bits 7 to 10 of the packed
    // font fields.
    const Field stretch = [](const ComputedStyle& c) -> uint64_t { return c.fontBits >> 7 & 0xF; };
    // The family takes the low 16 bits and the packed font fields sit above them, so a change in
    // either shows in the one number.
    const Field font = [](const ComputedStyle& c) { return uint64_t(c.fontBits) << 16 | c.fontFamily; };
    // Whose value the keyword must end up with: the parent's, the property's initial one, or the
    // one the less specific .c rule gives the child. The last means the keyword declaration had no
    // effect.
    enum Want { kParent, kInitial, kOwn };
    const struct {
        const char* property;
        const char* parentValue;
        const char* childValue;
        const char* keyword;
        Want want;
        Field field;
    } cases[] = {
        {"background-blend-mode", "multiply, screen", "difference", "inherit", kInitial, blend},
        {"background-blend-mode", "multiply, screen", "difference", "initial", kInitial, blend},
        {"background-blend-mode", "multiply, screen", "difference", "UNSET", kInitial, blend},
        {"will-change", "transform", "opacity", "inherit", kInitial, willChange},
        {"will-change", "transform", "opacity", "initial", kInitial, willChange},
        {"will-change", "transform", "opacity", "unset", kInitial, willChange},
        {"content", "\"x\"", "\"y\"", "inherit", kInitial, content},
        {"content", "attr(title)", "\"y\"", "Inherit", kInitial, content},
        {"content", "\"x\"", "\"y\"", "initial", kInitial, content},
        {"content", "\"x\"", "\"y\"", "unset", kInitial, content},
        {"font-family", "\"Test Mono\"", "\"Test Sans\"", "inherit", kOwn, family},
        {"font-family", "\"Test Mono\"", "\"Test Sans\"", "initial", kOwn, family},
        {"font-stretch", "condensed", "expanded", "inherit", kOwn, stretch},
        {"font-stretch", "condensed", "expanded", "unset", kOwn, stretch},
        {"font", "italic 20px \"Test Mono\"", "bold 10px \"Test Sans\"", "inherit", kParent, font},
        {"font", "italic 20px \"Test Mono\"", "bold 10px \"Test Sans\"", "initial", kOwn, font},
        {"font", "italic 20px \"Test Mono\"", "bold 10px \"Test Sans\"", "unset", kOwn, font},
    };
    for (const auto& c : cases) {
        const std::string name = std::string(c.property) + ": " + c.keyword;
        // A new tree and context for every row, so rules from earlier rows, which use the same
        // class names, can't join the cascade.
        Styled s;
        // The keyword sits in a rule with two classes, so it outranks the child's ordinary value.
        // An element with class c alone shows that ordinary value, and one with c and k shows what
        // the keyword makes of it.
        s.sheet(std::string(".p { ") + c.property + ": " + c.parentValue + " } .c { " + c.property + ": " +
                c.childValue + " } .c.k { " + c.property + ": " + c.keyword + " }");
        CssNode& p = s.add(nullptr, "w", {"p"});
        const ComputedStyle& ps = s.style(p);
        CssNode& own = s.add(&p, "w", {"c"});
        const uint64_t ownValue = c.field(s.style(own, 0, &ps));
        CssNode& k = s.add(&p, "w", {"c", "k"});
        const uint64_t got = c.field(s.style(k, 0, &ps));
        const uint64_t parent = c.field(ps), initial = c.field(qv::css::kInitialComputedStyle);
        // The three possible outcomes must be told apart, or a row would pass for the wrong
        // reason. Parent and initial must differ in every row; the next two checks compare the
        // child's own value with whichever of them the row could confuse it with.
        EXPECT_NE(parent, initial) << name;
        if (c.want != kInitial) {
            EXPECT_NE(ownValue, parent) << name;
        }
        if (c.want != kParent) {
            EXPECT_NE(ownValue, initial) << name;
        }
        EXPECT_EQ(got, c.want == kParent ? parent : c.want == kInitial ? initial : ownValue) << name;
    }
}

TEST(Cascade, UnmatchedElementsGetInitialValuesAndSiblingsShare) {
    Styled s;
    s.sheet(".cell { margin: 2px } .cell:first-child { color: red }");
    CssNode& lone = s.add(nullptr, "x");
    // The :first-child rule also asks for the class, so an element without it matches nothing, and
    // its whole record must equal the initial one.
    EXPECT_TRUE(s.style(lone).equals(qv::css::kInitialComputedStyle));
    CssNode& row = s.add(nullptr, "row");
    CssNode* cells[4];
    // All four siblings are in the tree before the first is styled. Added and styled one at a
    // time, every cell would be the last child at the moment of its cascade, and the comparisons
    // below would mean something else.
    for (CssNode*& c : cells) c = &s.add(&row, "w", {"cell"});
    for (CssNode* c : cells) s.context.updateWidgetStyle(*c, nullptr);
    EXPECT_EQ(cells[1]->styleVariants, cells[2]->styleVariants);
    EXPECT_NE(cells[0]->styleVariants, cells[1]->styleVariants);
    // The last cell matches the same rules as the middle ones but still gets a node of its own.
    // With a positional rule in the sheet, just the two middle cells are alike enough to share.
    EXPECT_NE(cells[3]->styleVariants, cells[2]->styleVariants);
    EXPECT_EQ(cells[0]->styleVariants->baseVariant()->color, 0xFF0000FFu);
    EXPECT_EQ(cells[1]->styleVariants->baseVariant()->marginLeft, 2.0f);
}

// A subtree restyle empties the sharing table: the restyled element gets a
// node cascaded anew instead of the shared one its sibling still holds, and
// the old node is no longer shared (only the sibling keeps it).
TEST(Cascade, ARestyledSubtreeIsCascadedAnewNotHandedTheSharedNode) {
    Styled s;
    s.sheet(".cell { margin: 2px }");
    CssNode& row = s.add(nullptr, "row");
    CssNode& a = s.add(&row, "w", {"cell"});
    CssNode& b = s.add(&row, "w", {"cell"});
    s.context.updateWidgetStyle(row, nullptr);
    s.context.updateWidgetStyle(a, nullptr);
    s.context.updateWidgetStyle(b, nullptr);
    // The element holds the set through its base type; the flags and the reference count need the
    // engine's own type.
    const auto* shared = dynamic_cast<const qv::css::EngineVariantSet*>(b.styleVariants);
    ASSERT_NE(shared, nullptr);
    // No rule here tests the position, so the first and the last child do share one node.
    ASSERT_EQ(a.styleVariants, shared);
    EXPECT_TRUE(shared->diffFlags & qv::css::EngineVariantSet::kShared);
    EXPECT_EQ(shared->refCount, 3) << "a, b and the sharing table";
    s.context.restyleSubtree(a);
    // The restyle takes the node away from the element at once, and the table gives up its
    // reference too: 3 - 1 - 1 leaves the one of b. A new node appears only with the next update.
    EXPECT_EQ(a.styleVariants, nullptr);
    EXPECT_FALSE(shared->diffFlags & qv::css::EngineVariantSet::kShared);
    EXPECT_EQ(shared->refCount, 1) << "only b holds the old node";
    s.context.updateWidgetStyle(a, nullptr);
    // b keeps the old node alive, so its slot can't be handed out again, and a different pointer
    // really means a new cascade.
    EXPECT_NE(a.styleVariants, shared);
    EXPECT_EQ(a.styleVariants->baseVariant()->marginLeft, 2.0f);
}

TEST(Cascade, StateRulesBecomeVariants) {
    Styled s;
    s.sheet(".row:hover > .cell { background-color: #fff } .cell:hover { border: 1px solid blue }");
    CssNode& row = s.add(nullptr, "row", {"row"});
    CssNode& cell = s.add(&row, "w", {"cell"});
    s.context.updateWidgetStyle(cell, nullptr);
    const qv::StyleVariantSet* set = cell.styleVariants;
    // Two different bits for hover: 0x8000 stands for the hovered ancestor and 0x4000 for the
    // element's own hover. They can be set apart or together, and each adds its own declarations.
    EXPECT_EQ(set->stateMask(), 0x8000u | 0x4000u);
    EXPECT_EQ(set->computedStyleFor(0)->backgroundColor, 0u);
    EXPECT_EQ(set->computedStyleFor(0x8000)->backgroundColor, 0xFFFFFFFFu);
    EXPECT_EQ(set->computedStyleFor(0x8000)->borderTopWidth, 0.0f);
    const ComputedStyle* hovered = set->computedStyleFor(0x4000 | 0x8000);
    EXPECT_EQ(hovered->borderTopWidth, 1.0f);
    EXPECT_EQ(hovered->borderTopColor, 0xFFFF0000u);
    // The flag speaks for the whole set: it is raised because the hover variant has a border,
    // although the variant for 0x8000 alone has none.
    EXPECT_TRUE(set->has(qv::StyleVariantSet::kHasBorderWidths));
}

// Variants whose cascades come out equal hold one record, whichever
// earlier variant it was first made for.
TEST(Cascade, EqualVariantsShareOneRecord) {
    Styled s;
    s.sheet("w { color: red } w:hover { color: blue } w:focus { color: blue }");
    CssNode& w = s.add(nullptr, "w");
    s.context.updateWidgetStyle(w, nullptr);
    const qv::StyleVariantSet* set = w.styleVariants;
    // Hover and focus give four combinations of bits. Without any the colour is red, and with one
    // or both it is blue, so four lookups end in two records, which the count at the end confirms.
    ASSERT_EQ(set->stateMask(), 0x4000u | 0x4u);
    const ComputedStyle* focused = set->computedStyleFor(0x4);
    EXPECT_EQ(focused->color, 0xFFFF0000u);
    EXPECT_NE(set->computedStyleFor(0), focused);
    EXPECT_EQ(set->computedStyleFor(0x4000), focused);
    EXPECT_EQ(set->computedStyleFor(0x4004), focused);
    EXPECT_EQ(s.context.liveStyleRecords(), 2u);
}

TEST(Cascade, SiblingStatesMarkSourceAndTarget) {
    Styled s;
    // The first element plays a and c, the second b and d, so both sibling combinators apply to
    // one pair, and each mask collects a bit from each rule.
    s.sheet(".a:hover + .b { color: red } .c:focus ~ .d { color: blue }");
    CssNode& p = s.add(nullptr, "p");
    CssNode& a = s.add(&p, "w", {"a", "c"});
    CssNode& b = s.add(&p, "w", {"b", "d"});
    s.context.updateWidgetStyle(a, nullptr);
    s.context.updateWidgetStyle(b, nullptr);
    EXPECT_EQ(a.styleVariants->siblingStateMask(), 0x4000u | 0x4u);
    // Both flags come from the ~ rule: the source has to know that siblings beyond the next one
    // may change with it, and the target that any earlier sibling may affect it.
    EXPECT_TRUE(a.styleVariants->has(qv::StyleVariantSet::kGeneralSiblingRules));
    EXPECT_EQ(b.styleVariants->siblingTakenMask, 0x4000u | 0x4u);
    EXPECT_TRUE(b.styleVariants->has(qv::StyleVariantSet::kDependsOnAllPreceding));
    // The target is asked with the same bit that marks its sibling's hover. Without it the colour
    // stays at the initial black.
    EXPECT_EQ(b.styleVariants->computedStyleFor(0x4000)->color, 0xFF0000FFu);
    EXPECT_EQ(b.styleVariants->computedStyleFor(0)->color, 0xFF000000u);
}

// A state the widget's own rules ask of it is not one it takes from its
// sibling only: with ".b:hover" beside ".a:hover + .b", hovering .b alone
// still gives .b its hover variant.
TEST(Cascade, SiblingOnlyStatesLeaveTheSubjectsOwn) {
    Styled s;
    s.sheet(
        ".b:hover { color: blue } .a:hover + .b { padding-left: 3px } .a:focus + .b { padding-top: 2px }");
    CssNode& p = s.add(nullptr, "p");
    // This sibling is never styled itself, but it has to be in the tree, since the + rules match b
    // through it.
    s.add(&p, "w", {"a"});
    CssNode& b = s.add(&p, "w", {"b"});
    s.context.updateWidgetStyle(b, nullptr);
    EXPECT_EQ(b.styleVariants->siblingTakenMask, 0x4u) << "focus only comes from the sibling";
    EXPECT_EQ(b.styleVariants->computedStyleFor(0x4000)->color, 0xFFFF0000u);
}

TEST(Cascade, AHoverRuleMatchedSixtyFifthStillApplies) {
    std::string text;
    // Gives w 64 matching rules of equal specificity, so the last one, 63px, decides the padding.
    // The hover rule then comes as the 65th match, one more than a 64-bit set of matches could
    // hold.
    for (int i = 0; i < 64; ++i) text += "w { padding-left: " + std::to_string(i) + "px } ";
    text += "w:hover { color: red }";
    Styled s;
    s.sheet(text);
    CssNode& w = s.add(nullptr, "w");
    EXPECT_EQ(s.style(w).paddingLeft, 63.0f);
    EXPECT_EQ(s.style(w, 0x4000).color, 0xFF0000FFu);
    EXPECT_EQ(s.style(w, 0).color, 0xFF000000u);
}

// Keeps the text of the records it receives. The lines are copies, so they can be checked after
// the record passed to write() is gone.
struct WarningSink : jx::LogSink {
    WarningSink() : jx::LogSink(jx::kLogTrace) {}
    std::vector<std::string> lines;
    void write(const jx::LogRecord& r) override { lines.emplace_back(r.text.sv()); }
};

TEST(Cascade, AFullStoreFallsBackToInitialValuesAndAsksForCompaction) {
    WarningSink sink;
    jx::Logger logger(jx::ImmutableString("test"), jx::kLogTrace);
    logger.addSink(&sink, false);
    // The style engine reports to the logger of the current thread, so this must be in place
    // before the store fills up.
    qv::setThreadLogger(&logger);
    Styled s;
    s.sheet(".a { color: red } .b { color: blue }");
    // One entry is all that fits: the first element takes it, and the next one that needs a node
    // or record of its own finds the store full.
    s.context.limitStoresForTesting(1);
    // The warning is given once per process, and an earlier test may have used it up. Rearming
    // makes the count below independent of the order in which tests run.
    EngineStyleContext::rearmStoreFullWarningForTesting();
    CssNode& a = s.add(nullptr, "w", {"a"});
    EXPECT_EQ(s.style(a).color, 0xFF0000FFu);
    CssNode& b = s.add(nullptr, "w", {"b"});
    EXPECT_TRUE(s.style(b).equals(qv::css::kInitialComputedStyle));
    // An element that gets no node still has a valid set: it points to the context's fallback
    // node, so callers can read a style without testing for null.
    EXPECT_EQ(b.styleVariants, s.context.fallbackNode());
    EXPECT_TRUE(s.context.needsCompaction());
    const std::string warning =
        "CSS: style store full; styles fall back to initial values until the next generation";
    EXPECT_EQ(std::count(sink.lines.begin(), sink.lines.end(), warning), 1);
    CssNode& c = s.add(nullptr, "w", {"b"});
    s.style(c);
    EXPECT_EQ(std::count(sink.lines.begin(), sink.lines.end(), warning), 1); // once per process
    // Logger and sink are locals of this test, so the thread must let go of the logger, and the
    // logger of the sink, before they are destroyed.
    qv::setThreadLogger(nullptr);
    logger.removeSink(&sink);
}

TEST(Cascade, TheDarkSchemeRestylesAtTheNextPass) {
    Styled s;
    s.sheet(".cell { color: #336699 } @media (prefers-color-scheme: dark) { .cell { color: white } }");
    CssNode& c = s.add(nullptr, "w", {"cell"});
    EXPECT_EQ(s.style(c).color, 0xFF996633u);
    // The value 2 selects the dark scheme. No restyle is asked for: the next update has to notice
    // the change by itself, and the media rule then wins as the later of two equally specific
    // ones.
    s.context.setColorScheme(2);
    EXPECT_EQ(s.style(c).color, 0xFFFFFFFFu);
}

TEST(CascadeStores, ElementsTakeTheirNodesAndRecordsFromTheHandleStores) {
    Styled s;
    s.sheet("w { color: red } w:hover { color: blue } w::before { content: 'x' }");
    CssNode& w = s.add(nullptr, "w");
    s.style(w);
    // One element leads to two nodes, its own and the one for ::before, and to three records: red,
    // blue on hover, and the style of the pseudo-element. Handles and pool indexes other than
    // 0xFFFF show that they came from the stores.
    auto* node = dynamic_cast<qv::css::EngineVariantSet*>(w.styleVariants);
    ASSERT_NE(node, nullptr);
    EXPECT_NE(node->handle, 0xFFFF);
    EXPECT_EQ(node->context, &s.context);
    EXPECT_EQ(node->creationGeneration, s.context.generation);
    ASSERT_NE(node->beforeSet, nullptr);
    EXPECT_NE(node->beforeSet->handle, 0xFFFF);
    EXPECT_NE(node->variants[0]->poolIndex, 0xFFFF);
    EXPECT_EQ(s.context.liveStyleNodes(), 2u);   // the element's and its ::before
    EXPECT_EQ(s.context.liveStyleRecords(), 3u); // two states, and the pseudo-element's
    EXPECT_EQ(s.context.styleRecordCount, 3u);   // what the compaction threshold follows
    EXPECT_EQ(s.context.styleNodeCount, 2u);
    // A node of another context is left alone.
    EngineStyleContext other;
    other.releaseStyleNode(node);
    EXPECT_EQ(s.context.liveStyleNodes(), 2u);
    // The element's release and the sharing table's give everything back.
    s.context.releaseWidgetStyle(w);
    s.context.clearStyleCaches(true);
    EXPECT_EQ(s.context.liveStyleNodes(), 0u);
    EXPECT_EQ(s.context.liveStyleRecords(), 0u);
}

// A rejected :nth-child() argument leaves the rest of the selector: the
// rule applies to every element the rest matches.
TEST(Cascade, AnInvalidNthChildArgumentLeavesTheRestOfTheSelector) {
    Styled s;
    // "2n+" and "x" are no valid arguments. The first rule then acts as a plain w, the second as a
    // selector for any element. The third is valid and must still pick out the second child.
    s.sheet("w:nth-child(2n+) { color: #ff0000 } :nth-last-child(x) { outline-width: 3px } "
            "w:nth-child(2) { background-color: #00ff00 }");
    CssNode& root = s.add(nullptr, "r");
    CssNode& first = s.add(&root, "w");
    CssNode& second = s.add(&root, "w");
    for (CssNode* n : {&first, &second}) {
        EXPECT_EQ(s.style(*n).color, 0xFF0000FFu);
        // An outline width is kept without an outline style, unlike a border width.
        EXPECT_FLOAT_EQ(s.style(*n).outlineWidth, 3.0f);
    }
    EXPECT_EQ(s.style(first).backgroundColor, 0u) << "a valid test still tests";
    EXPECT_EQ(s.style(second).backgroundColor, 0xFF00FF00u);
}

TEST(CascadeStores, ShutdownEmptiesBothStoresInPlace) {
    Styled s;
    s.sheet("w { color: red } w:hover { color: blue } w::before { content: 'x' }");
    std::vector<CssNode*> elements;
    for (const char* cls : {"a", "b", "c"}) elements.push_back(&s.add(nullptr, "w", {cls}));
    for (CssNode* e : elements) s.style(*e);
    ASSERT_GT(s.context.liveStyleNodes(), 0u);
    ASSERT_GT(s.context.liveStyleRecords(), 0u);
    // Kept across the shutdown on purpose. Shutdown clears the slots where they are and leaves
    // their memory in place, which is what allows the reads through this pointer below.
    auto* stale = dynamic_cast<qv::css::EngineVariantSet*>(elements[0]->styleVariants);
    ASSERT_NE(stale, nullptr);
    s.context.shutdown();
    EXPECT_EQ(s.context.liveStyleNodes(), 0u);
    EXPECT_EQ(s.context.liveStyleRecords(), 0u);
    EXPECT_EQ(s.context.styleRecordCount, 0u);
    EXPECT_EQ(s.context.styleNodeCount, 0u);
    // The slots were cleared: an element still pointing at its old node
    // gives nothing back twice.
    EXPECT_EQ(stale->context, nullptr);
    EXPECT_EQ(stale->refCount, 0);
    s.context.releaseWidgetStyle(*elements[0]);
    EXPECT_EQ(s.context.liveStyleNodes(), 0u);
    // Handles are handed out from the first one again.
    auto* node = s.context.allocateStyleNode();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->handle, 0);
    ComputedStyle* record = s.context.allocateComputedStyle();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->poolIndex, 0);
    // Taken straight from the stores and held by no element, so both are given back by hand,
    // through their index.
    s.context.freeStyleNode(node->handle);
    s.context.freeComputedStyle(record->poolIndex);
    // The fixture's destructor releases the style of every node. These elements may still point at
    // slots emptied by the shutdown and handed out since, so the pointers are dropped first.
    for (CssNode* e : elements) e->styleVariants = nullptr;
}

TEST(CascadeStores, AFreedHandleComesBackAndRecordsNeverMove) {
    EngineStyleContext c;
    std::vector<ComputedStyle*> records;
    for (int i = 0; i < 700; ++i) { // over three segments
        records.push_back(c.allocateComputedStyle());
        ASSERT_NE(records.back(), nullptr);
        records.back()->color = uint32_t(i);
    }
    for (int i = 0; i < 700; ++i) {
        // Indexes are handed out in order from 0, and the colour written at allocation is still
        // there after the store has grown. Elements hold bare pointers to records, so a move
        // during growth would leave them dangling.
        EXPECT_EQ(records[size_t(i)]->poolIndex, i);
        EXPECT_EQ(records[size_t(i)]->color, uint32_t(i)); // growth moved nothing
    }
    c.freeComputedStyle(300);
    ComputedStyle* again = c.allocateComputedStyle();
    EXPECT_EQ(again, records[300]);
    EXPECT_EQ(again->poolIndex, 300);
    // The slot last held colour 300; a reused record must not carry over anything from its former
    // owner.
    EXPECT_TRUE(again->equals(qv::css::kInitialComputedStyle)); // cleared
    auto* node = c.allocateStyleNode();
    ASSERT_NE(node, nullptr);
    const uint16_t handle = node->handle;
    // With a count of 1, a single release is the last one and frees the slot. The 9 is a mark that
    // has to be gone when the same slot comes back.
    node->refCount = 1;
    node->chainState = 9;
    c.releaseStyleNode(node);
    EXPECT_EQ(c.liveStyleNodes(), 0u);
    auto* next = c.allocateStyleNode();
    EXPECT_EQ(next, node);
    EXPECT_EQ(next->handle, handle);
    EXPECT_EQ(next->chainState, 0u);
    EXPECT_EQ(next->context, &c);
    c.freeStyleNode(handle);
    c.freeStyleNode(handle); // twice: nothing more
    EXPECT_EQ(c.liveStyleNodes(), 0u);
    // 700 records are live, as number 300 was freed and taken again. A limit of 701 leaves room
    // for one more, and the request after it gets null.
    c.limitStoresForTesting(701);
    EXPECT_NE(c.allocateComputedStyle(), nullptr);
    EXPECT_EQ(c.allocateComputedStyle(), nullptr); // full
}

} // namespace
