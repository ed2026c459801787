/*
 * Checks how matched variant sets turn into padding, text values, fonts, repaint marks and layout
 * requests on a small widget tree. The fixture builds a chain of three probes, root over a over b,
 * on a fake context that hands each node the set assigned to it and logs the match. Tests
 * typically resolve once to settle the tree, clear the marks, change one thing, and then read
 * which widgets were matched or marked again. Looks and contexts live on the stack while widgets
 * keep raw pointers to them, so those pointers are cleared before their targets go.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "style_fakes.h"
#include "test_widgets.h"
#include "ui/style/css_animation_state.h"
#include "ui/style/font_feature_table.h"

using namespace qv;
using namespace qv::test;

namespace {

// Hears the text values and style changes the style pass hands it.
struct Probe : QVWidget {
    // Starting at -1 lets a hook that was never called be told apart from one that was handed 0.
    float letterSpacing = -1, lineHeight = -1;
    int textTransform = -1, faceHandle = -1;
    int styleChanges = 0;
    std::vector<jx::Rect> contentChanges;
    void setLetterSpacing(float v) override { letterSpacing = v; }
    void setLineHeight(float v) override { lineHeight = v; }
    void setTextTransform(uint8_t transform, uint16_t handle) override {
        textTransform = transform, faceHandle = handle;
    }
    bool onComputedStyleChanged(const css::ComputedStyle*) override {
        ++styleChanges;
        return false;
    }
    void onContentRectChanged(const jx::Rect& old) override { contentChanges.push_back(old); }
};

// The context is declared before the root and so outlives it. The heap children a and b are handed
// to the tree and are not deleted here.
class StylePassTest : public WidgetTest {
protected:
    FakeStyleContext context;
    Probe root;
    Probe* a = new Probe;
    Probe* b = new Probe;
    StylePassTest() {
        root.insertChild(a, 0, nullptr, 0);
        a->insertChild(b, 0, nullptr, 0);
        // The lambda captures nothing, so it reaches the context through a static that each new
        // fixture points at its own.
        static FakeStyleContext* current = nullptr;
        current = &context;
        QVWidget::defaultStyleContextSource = [] { return static_cast<StyleContext*>(current); };
    }
    ~StylePassTest() override {
        // A source left installed would hand later widgets a context that no longer exists. This
        // body runs before the members are destroyed, so the tree still stands when its style
        // pointers are cleared.
        QVWidget::defaultStyleContextSource = nullptr;
        unstyle(root);
    }
    // Wipes the repaint, cached-size and layout marks and the match log, so that what a test reads
    // next comes from its next step. Style and font marks stay as they are, and so do the probes'
    // own counters.
    void clearMarks() {
        for (QVWidget* w :
             {static_cast<QVWidget*>(&root), static_cast<QVWidget*>(a), static_cast<QVWidget*>(b)}) {
            w->flags &= ~(QVWidget::kDirty | QVWidget::kDirtyDescendant | QVWidget::kSizeCacheValid);
            w->flags2 &= ~QVWidget::kPendingLayoutMask;
        }
        context.matched.clear();
        context.inherited.clear();
    }
};

} // namespace

TEST_F(StylePassTest, RootTakesTheDefaultContextAndChildrenInheritItsValues) {
    OneLook rootLook, childLook;
    rootLook.style.letterSpacing = 2;
    rootLook.style.letterSpacingSet = 1;
    // Font sizes are held in quarters of a pixel: 64 quarters are 16 px.
    rootLook.style.fontBits = 64u << jx::FontDescription::kSizeShift;
    childLook.style.lineHeight = 30;
    childLook.style.lineHeightSet = 1;
    context.give(root, &rootLook);
    context.give(*b, &childLook);

    EXPECT_TRUE(root.resolveStyle());
    EXPECT_EQ(root.styleNode.styleContext, &context);
    EXPECT_EQ(context.refCount(), 1); // the parentless root holds a reference
    EXPECT_EQ(a->styleNode.styleContext, &context);
    // Parents are matched before their children, as each child needs the style it inherits from
    // above.
    ASSERT_EQ(context.matched.size(), 3u);
    EXPECT_EQ(context.matched[0], &root);
    EXPECT_EQ(context.matched[2], b);
    // A widget without a style of its own passes the inherited one on.
    EXPECT_EQ(context.inherited[1], &rootLook.style);
    EXPECT_EQ(context.inherited[2], &rootLook.style);
    EXPECT_EQ(a->letterSpacing, 2.0f);
    EXPECT_EQ(b->letterSpacing, 2.0f);
    EXPECT_EQ(b->lineHeight, 30.0f);
    EXPECT_EQ(a->styleNode.textStyleId, root.styleNode.textStyleId); // shared record
    // b sets a line height, so it gets a text record of its own, which still carries the inherited
    // letter spacing of 2.
    EXPECT_NE(b->styleNode.textStyleId, root.styleNode.textStyleId);
    EXPECT_EQ(context.textValuesOf(b->styleNode.textStyleId).lineHeight, 30.0f);
    EXPECT_EQ(b->styleFont.sizeQuarters(), 64u);
    EXPECT_EQ(root.getComputedStyle(), &rootLook.style);

    // A clean tree costs nothing; one dirty leaf re-matches alone.
    clearMarks();
    // The result tells whether there was any work; with no mark set, the context is not asked at
    // all.
    EXPECT_FALSE(root.resolveStyle());
    EXPECT_TRUE(context.matched.empty());
    a->invalidateStyle();
    // Starting the update at a still finds the style to inherit from the root above, and b is left
    // alone because nothing made it stale.
    a->updateStylesNow();
    ASSERT_EQ(context.matched.size(), 1u);
    EXPECT_EQ(context.matched[0], a);
    EXPECT_EQ(context.inherited[0], &rootLook.style);

    // A new generation re-matches everything; a stale set is never read.
    context.bumpGeneration();
    // The set matched under the old generation is still attached to the node, but it is withheld
    // until the node has been matched again.
    EXPECT_EQ(root.getComputedStyle(), nullptr);
    clearMarks();
    root.resolveStyle();
    EXPECT_EQ(context.matched.size(), 3u);
}

// The face handle is the chosen style's own font feature list, interned:
// its lookup answers that list and count; a style naming none, or no
// style, gives 0 while the text transform is inherited; the handle follows
// the state's variant, and goes stale with the list's sheet.
TEST_F(StylePassTest, TheChosenStylesFeatureListReachesTheTextHooksAsAFaceHandle) {
    // Lookups answer the address of the list itself, so the arrays are static and stay in place
    // while the shared table knows them.
    static const css::FontFeatureRecord liga[2] = {{0x6C696761, 1}, {0x746E756D, 1}},
                                        dlig[1] = {{0x646C6967, 1}};
    auto give = [](css::ComputedStyle& s, const css::FontFeatureRecord* list, uint8_t count) {
        // The style holds the list as a 64-bit integer rather than a pointer, with the count
        // beside it.
        s.fontFeatures = uint64_t(reinterpret_cast<uintptr_t>(list));
        s.fontFeatureCount = count;
    };
    auto lookup = [](int handle) { return css::FontFeatureTable::shared().lookup(uint16_t(handle)); };
    OneLook rootLook, plain;
    rootLook.style.textTransform = 38;
    rootLook.style.textTransformSet = 1;
    give(rootLook.style, liga, 2);
    // Only the resting look names a list, so switching on bit 0x400 must take the handle back to
    // 0.
    TwoLooks looks(0x400);
    give(looks.rest, dlig, 1);
    context.give(root, &rootLook);
    context.give(*a, &plain);
    context.give(*b, &looks);
    root.resolveStyle();

    ASSERT_NE(root.faceHandle, 0);
    EXPECT_EQ(root.textTransform, 38);
    EXPECT_EQ(lookup(root.faceHandle), std::make_pair(&liga[0], uint8_t(2)));
    EXPECT_EQ(a->textTransform, 38) << "the transform is inherited";
    EXPECT_EQ(a->faceHandle, 0) << "the features are the style's own";
    ASSERT_NE(b->faceHandle, 0);
    EXPECT_NE(b->faceHandle, root.faceHandle);
    EXPECT_EQ(lookup(b->faceHandle), std::make_pair(&dlig[0], uint8_t(1)));

    b->setStateBits(0x400, true);
    b->invalidateStyle();
    b->updateStylesNow();
    EXPECT_EQ(b->faceHandle, 0) << "the selected look names no features";

    const int rootHandle = root.faceHandle;
    // The range is half open: its end is one past the last record. The old handle number remains
    // in the probe, but its lookup now answers null and a count of 0.
    css::FontFeatureTable::shared().forgetRange(liga, liga + 2);
    css::FontFeatureTable::shared().forgetRange(dlig, dlig + 1);
    EXPECT_EQ(lookup(rootHandle),
              std::make_pair(static_cast<const css::FontFeatureRecord*>(nullptr), uint8_t(0)));
    EXPECT_EQ(lookup(0).second, 0);
}

TEST_F(StylePassTest, OwnRematchAppliesPaddingAndAsksForLayoutOnlyForLayoutValues) {
    OneLook first, colourOnly, before;
    first.style.paddingLeft = 4;
    first.style.paddingRight = 2;
    before.style.width = 10;
    first.before = &before;
    // Copying the whole style first leaves colour as the only difference, so the second match has
    // no reason to ask for layout.
    colourOnly.style = first.style;
    colourOnly.style.color = 0xFF0000FFu;
    colourOnly.before = &before;
    a->scale = 1.5f;
    context.give(*a, &first);
    root.resolveStyle();
    // Style lengths are scaled by 1.5: the left padding of 4 becomes 6, the right padding of 2
    // becomes 3, and the ::before width of 10 becomes 15. The left edge therefore totals 21, while
    // stylePaddingLeft keeps the part without ::before.
    EXPECT_EQ(a->stylePaddingLeft, 6);
    EXPECT_EQ(a->padding[0], 6 + 15); // the ::before in-flow width comes on the left
    EXPECT_EQ(a->padding[2], 3);
    EXPECT_EQ(a->pendingLayoutLevel(), 3);
    EXPECT_EQ(a->styleChanges, 1);
    EXPECT_EQ(a->contentChanges.size(), 1u);

    clearMarks();
    context.give(*a, &colourOnly);
    a->invalidateStyle();
    a->updateStylesNow();
    // A colour change needs a repaint and still reaches the style hook, but the pending layout
    // level stays at 0.
    EXPECT_TRUE(a->flags & QVWidget::kDirty);
    EXPECT_TRUE(a->flags2 & QVWidget::kStyleChangedSincePaint);
    EXPECT_EQ(a->pendingLayoutLevel(), 0);
    EXPECT_EQ(a->styleChanges, 2);

    // Becoming absolutely placed asks the parent to lay out again.
    clearMarks();
    OneLook placed;
    placed.style.position = css::kPositionAbsolute;
    context.give(*a, &placed);
    a->setPadding(1, 1, 1, 1); // explicit padding is kept
    // Marks are cleared once more so that those read below come from the style pass and not from
    // setPadding.
    clearMarks();
    a->invalidateStyle();
    a->updateStylesNow();
    EXPECT_TRUE(a->styleFlags & QVWidget::kOutOfFlow);
    // The request goes to the parent, because taking a child out of the flow changes how the
    // parent arranges the rest.
    EXPECT_EQ(root.pendingLayoutLevel(), 3);
    EXPECT_EQ(a->padding[0], 1);
}

TEST_F(StylePassTest, ClassChangesOfAParentRematchChildrenThatDependOnIt) {
    OneLook look;
    context.give(*a, &look);
    root.resolveStyle();
    clearMarks();
    context.ancestorClassBloom = ~uint64_t(0); // every class may be named in ancestor parts
    // Set by hand, since the fake context matches no selectors and would not find this dependency
    // itself.
    b->styleFlags |= QVWidget::kDependsOnAncestors;
    a->addClass("wide");
    EXPECT_TRUE(a->flags & QVWidget::kRestyleChildren);
    root.resolveStyle();
    // The root is not matched again: adding the class reaches a, and from there the child that
    // depends on it.
    ASSERT_EQ(context.matched.size(), 2u);
    EXPECT_EQ(context.matched[0], a);
    EXPECT_EQ(context.matched[1], b);
    EXPECT_GT(context.matchCacheResets, 0u);
}

// ---- state changes ----

namespace {

// One row of the table below. The last four fields are what must hold right after the state bit is
// set, before another style pass runs; padding is the left edge at that moment.
struct StateCase {
    const char* name;
    uint32_t relevant; // the bit the set's rules look at
    uint32_t change;   // the bit set on the widget
    float pressedPadding;
    uint8_t transition; // property of a transition on the pressed look, 0xFF none
    uint32_t marks;
    bool dirty, layout, restyled;
    int16_t padding;
};

} // namespace

TEST_F(StylePassTest, StateChangesRepaintLayOutAndRestyleAsTheVariantsSay) {
    const uint8_t none = 0xFF;
    // The first row sets a bit outside the relevant mask, so the resting look stays and padding
    // remains 0, though a repaint is still asked for. In the fourth row padding is due to run from
    // 0 to 5, so it still reads 0 at the moment of the change even though layout is requested.
    const StateCase cases[] = {
        {"no rule reads the bit", 0x400, 0x1000, 5, none, 0, true, false, false, 0},
        {"colour only", 0x400, 0x400, 0, none, 0, true, false, false, 0},
        {"padding differs", 0x400, 0x400, 5, none, 0, true, true, false, 5},
        {"padding transitions", 0x400, 0x400, 5, css::kPropPaddingLeft, 0, true, true, false, 0},
        {"full restyle", 0x400, 0x400, 0, none, StyleVariantSet::kRestyleOnStateChange, true, false, true, 0},
    };
    for (const StateCase& c : cases) {
        SCOPED_TRACE(c.name);
        Probe w;
        FakeStyleContext own;
        TwoLooks looks(c.relevant);
        looks.on.paddingLeft = c.pressedPadding;
        looks.on.color = 0xFF00FF00u;
        css::TransitionEntry transition;
        transition.property = c.transition;
        // The transition sits on the look being entered; the resting look has none.
        if (c.transition != none) {
            looks.on.transitions = &transition;
            looks.on.transitionCount = 1;
        }
        looks.marks = c.marks;
        own.give(w, &looks);
        w.styleNode.styleContext = &own;
        w.resolveStyle();
        // The first resolve leaves marks of its own, which would hide what the state change does.
        w.flags &= ~(QVWidget::kDirty | QVWidget::kStyleDirty);
        w.flags2 &= ~QVWidget::kPendingLayoutMask;
        w.setStateBits(c.change, true);
        EXPECT_EQ((w.flags & QVWidget::kDirty) != 0, c.dirty);
        EXPECT_EQ(w.pendingLayoutLevel() == 3, c.layout);
        EXPECT_EQ((w.flags & QVWidget::kStyleDirty) != 0, c.restyled);
        EXPECT_EQ(w.padding[0], c.padding);
        // The context was declared after the widget and is destroyed before it, so the widget must
        // let go of it here.
        unstyle(w);
    }
}

// The first widget's set says which of its state bits siblings read, and the readers' sets say
// that they depend on what precedes them. Without general sibling rules only the next sibling is
// reached; with them, the one after it is marked as well.
TEST_F(StylePassTest, StateOfAWidgetRestylesTheSiblingsThatReadIt) {
    for (const bool general : {false, true}) {
        QVWidget parent;
        auto* first = new QVWidget;
        auto* second = new QVWidget;
        auto* third = new QVWidget;
        // Leaves the children in the order first, second, third, which the sibling checks rely on.
        for (QVWidget* w : {first, second, third}) parent.insertChild(w, 0, nullptr, 0);
        TwoLooks firstLooks(0x400);
        firstLooks.siblingStateBits = 0x400;
        if (general) firstLooks.marks |= StyleVariantSet::kGeneralSiblingRules;
        TwoLooks readerLooks(0x1000);
        readerLooks.marks = StyleVariantSet::kDependsOnAllPreceding;
        // The readers' two looks differ in padding, and the marked sibling is expected to be laid
        // out again as well as repainted. Its own state never changes in this test.
        readerLooks.on.paddingLeft = 9;
        FakeStyleContext own;
        own.give(*first, &firstLooks);
        own.give(*second, &readerLooks);
        own.give(*third, &readerLooks);
        parent.styleNode.styleContext = &own;
        parent.resolveStyle();
        for (QVWidget* w : {first, second, third}) {
            w->flags &= ~QVWidget::kDirty;
            w->flags2 &= ~QVWidget::kPendingLayoutMask;
        }
        first->setStateBits(0x400, true);
        EXPECT_TRUE(second->flags & QVWidget::kDirty);
        EXPECT_EQ(second->pendingLayoutLevel(), 3);
        EXPECT_EQ((third->flags & QVWidget::kDirty) != 0, general);
        // The widgets were declared before the looks and the context, so they outlive both and
        // must drop their pointers.
        unstyle(parent);
    }
}

// The pointer rests on b, yet the widget whose hover state matters is its parent a, which belongs
// to the same hover chain. The new widget is a's next sibling and must react when the chain is
// entered and again when it is left.
TEST_F(StylePassTest, LeavingTheHoverChainRestylesTheSiblingsThatReadHover) {
    TwoLooks hoverLooks(QVWidget::kStateHovered);
    hoverLooks.siblingStateBits = QVWidget::kStateHovered;
    TwoLooks reader(0x1000);
    reader.marks = StyleVariantSet::kDependsOnPreviousSibling;
    auto* next = new QVWidget;
    root.insertChild(next, 0, nullptr, 0);
    context.give(*a, &hoverLooks);
    context.give(*next, &reader);
    root.resolveStyle();
    root.setRect({0, 0, 100, 100});
    for (QVWidget* w : {static_cast<QVWidget*>(a), static_cast<QVWidget*>(b), next})
        w->setRect({0, 0, 50, 50});
    QVWidget::setHoveredWidget(b, false);
    EXPECT_TRUE(next->flags & QVWidget::kDirty);
    // Cleared in between so that the second check proves leaving the chain and not merely entering
    // it.
    next->flags &= ~QVWidget::kDirty;
    QVWidget::setHoveredWidget(nullptr, false);
    EXPECT_TRUE(next->flags & QVWidget::kDirty);
}

// ---- classes and ids ----

TEST_F(StylePassTest, ClassAndIdChangesConsultTheContextMasks) {
    // Without a context the masks err towards restyling.
    QVWidget bare;
    EXPECT_TRUE(bare.classInDescendantRules("x"));
    // These two queries answer no when there is no context, unlike the other three.
    EXPECT_FALSE(bare.classInRuleSetB("x"));
    EXPECT_FALSE(bare.classInRuleSetC("x"));
    EXPECT_TRUE(bare.classInRuleSetD("x"));
    EXPECT_TRUE(bare.styleContextFlag("x"));

    root.resolveStyle();
    const QVID first("first"), combined("combined"), named("named");
    // A class is reduced to the low six bits of its id, one bit of a 64-bit mask. Classes with
    // equal low bits cannot be told apart, so a mask may report too much but never misses a class
    // it holds. The checks below need these two names to land on different bits.
    context.structuralSubjectClasses = uint64_t(1) << (first.value & 63);
    context.combinedSubjectClasses = uint64_t(1) << (combined.value & 63);
    b->addClass(first);
    EXPECT_TRUE(b->styleFlags & QVWidget::kStyleDependsOnSiblings);
    EXPECT_FALSE(b->styleFlags & QVWidget::kDependsOnAncestors);
    b->addClass(combined);
    EXPECT_TRUE(b->styleFlags & QVWidget::kDependsOnAncestors);
    // The dependency flags follow the classes the widget still has, so removing the class takes
    // its flag away.
    b->removeClass(first);
    EXPECT_FALSE(b->styleFlags & QVWidget::kStyleDependsOnSiblings);

    // Sibling rules: the following siblings they may select get marked.
    auto* s1 = new QVWidget;
    auto* s2 = new QVWidget;
    a->insertChild(s1, 0, nullptr, 0);
    a->insertChild(s2, 0, nullptr, 0);
    root.resolveStyle();
    s2->setCssClass(jx::ImmutableString("target"));
    // Setting the class marks s2 itself, so the tree is settled before the sibling masks are
    // filled in.
    root.resolveStyle();
    context.subjectAfterSibling = 1;
    context.siblingSubjectClasses = uint64_t(1) << (QVID("target").value & 63);
    for (const bool general : {false, true}) {
        // With false only the sibling right after b is considered; that is s1, which has no class
        // and is not selected. With true the search goes on to s2, whose class bit is in the mask.
        context.subjectAfterLaterSibling = general;
        root.resolveStyle();
        // Each round uses a different id, so the second call is a real change too.
        b->setId(general ? named : QVID("other"));
        EXPECT_EQ(b->styleNode.cssId, b->id);
        EXPECT_FALSE(s1->flags & QVWidget::kStyleDirty); // not selected
        EXPECT_EQ((s2->flags & QVWidget::kStyleDirty) != 0, general) << general;
    }
}

// ---- fonts ----

TEST_F(StylePassTest, OwnFontReachesDescendantsUpToANoInheritWidget) {
    // The tree becomes a over b and gone, b over shielded, and shielded over below. A font set on
    // a should reach b, stop at shielded and so never arrive at below.
    auto* shielded = new Probe;
    auto* below = new Probe;
    auto* gone = new Probe;
    b->insertChild(shielded, 0, nullptr, 0);
    shielded->insertChild(below, 0, nullptr, 0);
    a->insertChild(gone, 0, nullptr, 0);
    gone->setVisibility(QVWidget::kGone);
    shielded->flags2 |= QVWidget::kNoInheritFont;
    jx::FontDescription big;
    big.setSizeQuarters(80);
    big.familyId = 3;
    EXPECT_TRUE(a->setFontDescription(big));
    // The inheritance mark is set on the way down at once, before any font has been resolved.
    EXPECT_TRUE(b->flags2 & QVWidget::kInheritsAncestorFont);
    EXPECT_FALSE(below->flags2 & QVWidget::kInheritsAncestorFont);
    a->resolveFont();
    EXPECT_EQ(b->resolvedFont.sizeQuarters(), 80u);
    EXPECT_NE(below->resolvedFont.sizeQuarters(), 80u);
    EXPECT_FALSE(gone->flags & QVWidget::kFontResolved); // left until it is shown and asks
    // The same description again changes nothing.
    const uint32_t before = b->flags;
    a->setFontDescription(big);
    // Comparing the whole flag word shows that b was not made stale for nothing.
    EXPECT_EQ(b->flags, before);
    // Clearing it lets the descendants inherit from further up again.
    jx::FontDescription rootFont;
    rootFont.setSizeQuarters(40);
    rootFont.familyId = 2;
    root.setFontDescription(rootFont);
    // An unset description means that a has no font of its own, so b now receives the root's 40
    // quarters through it.
    a->setFontDescription(jx::FontDescription{});
    root.resolveFont();
    EXPECT_EQ(b->resolvedFont.sizeQuarters(), 40u);
    EXPECT_TRUE(b->flags2 & QVWidget::kInheritsAncestorFont);
}

TEST_F(StylePassTest, AStyleFontChangeReachesTheNextFontResolution) {
    OneLook look;
    look.style.fontBits = 56u << jx::FontDescription::kSizeShift;
    look.style.fontFamily = 4;
    context.give(*a, &look);
    // Fonts are resolved before styles here, so that b starts out resolved and the style change
    // can be seen to make it stale.
    root.resolveFont();
    root.resolveStyle();
    EXPECT_FALSE(b->flags & QVWidget::kFontResolved);
    // The root is marked as well, because a font pass starting there needs this mark to find its
    // way down to the widgets that changed.
    EXPECT_TRUE(root.flags & QVWidget::kFontDirtyDescendant);
    root.resolveFont();
    // b has no look of its own; it takes the 56 quarters, 14 px, from the style font of a.
    EXPECT_EQ(b->resolvedFont.sizeQuarters(), 56u);
}

// ---- style context values ----

TEST_F(StylePassTest, CustomPropertiesAndInheritedColours) {
    QVWidget bare;
    // Without a context the fallback comes back unchanged.
    EXPECT_EQ(bare.getStyleLength("--edit-selection-bg", 7u), 7u);
    root.resolveStyle();
    float half = 0.5f;
    uint32_t bits;
    // Custom properties keep a float as its raw 32 bits; memcpy yields them without reading the
    // object through another type.
    std::memcpy(&bits, &half, sizeof bits);
    context.variables.add(QVID("--edit-selection-bg").value, css::StyleValue::color(0xFF112233u));
    context.variables.add(QVID("--ratio").value, {css::kValueFloat, 0, 0, bits});
    context.variables.add(QVID("--count").value, css::StyleValue::integer(-3));
    EXPECT_EQ(b->getStyleLength("--edit-selection-bg", 7u), 0xFF112233u);
    EXPECT_EQ(b->getStyleLength("--ratio", 7u), 7u); // not a colour
    // Numbers may be stored as floats or integers, -3 giving -3.0. A colour or an unknown name
    // gives the fallback.
    EXPECT_EQ(b->getStyleNumberByName("--ratio", 1), 0.5f);
    EXPECT_EQ(b->getStyleNumberByName("--count", 1), -3.0f);
    EXPECT_EQ(b->getStyleNumberByName("--edit-selection-bg", 1), 1.0f);
    EXPECT_EQ(b->getStyleNumberByName("--missing", 1), 1.0f);

    OneLook clear, caret;
    clear.style.caretColor = 0x00FFFFFFu; // fully transparent: skipped
    caret.style.caretColor = 0x80102030u;
    caret.style.placeholderColor = 0xFF405060u;
    context.give(*b, &clear);
    context.give(root, &caret);
    // The sets were assigned after the last pass, so a new generation is needed for the nodes to
    // be matched with them.
    context.bumpGeneration();
    root.resolveStyle();
    // The search climbs from b past its fully transparent colour and past a, which has no set, to
    // the root. An alpha of 0x80 is enough to be taken.
    EXPECT_EQ(b->findInheritedStyleColor(css::kPropCaretColor), 0x80102030u);
    EXPECT_EQ(b->findInheritedStyleColor(css::kPropPlaceholderColor), 0xFF405060u);
    // A widget with no style anywhere above it answers 0.
    EXPECT_EQ(bare.findInheritedStyleColor(css::kPropCaretColor), 0u);
}

namespace {

// A state in which nothing ever runs; the tests only need distinct objects whose addresses can be
// compared.
struct NoTransition : CSSTransitionState {
    bool hasStateVariant(uint8_t) const override { return false; }
    void applyTo(css::ComputedStyle&, uint8_t) const override {}
    bool hasRunning() const override { return false; }
};

// A store of two states.
struct TwoSlotStore : CSSTransitionStateStore {
    // Gives out the lowest free slot and answers kNone once both are taken, which makes a full
    // store easy to reach. A handle that is out of range or not in use has no state. Releasing
    // frees the slot for the next caller, and every release call is counted.
    NoTransition states[2];
    bool used[2] = {false, false};
    int releases = 0;
    uint16_t allocateFor(QVWidget*) override {
        for (uint16_t i = 0; i < 2; ++i)
            if (!used[i]) {
                used[i] = true;
                return i;
            }
        return kNone;
    }
    CSSTransitionState* stateOf(uint16_t h) override { return h < 2 && used[h] ? &states[h] : nullptr; }
    void releaseHandle(uint16_t h) override {
        if (h < 2) used[h] = false;
        ++releases;
    }
};

} // namespace

TEST_F(StylePassTest, TransitionHandlesLiveFromFirstUseToRelease) {
    QVWidget bare;
    EXPECT_EQ(bare.getOrCreateTransitionState(), nullptr); // no store installed
    // The mark is set even though no state could be made, so release must clear it also for a
    // widget without a handle.
    EXPECT_TRUE(bare.flags & QVWidget::kHasTransitionState);
    bare.releaseTransitionState();

    TwoSlotStore store;
    CSSTransitionStateStore::installed() = &store;
    CSSTransitionState* first = root.getOrCreateTransitionState();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(root.getOrCreateTransitionState(), first); // allocated once
    EXPECT_NE(a->getOrCreateTransitionState(), nullptr);
    // A full store: the mark is set, the handle stays none, no state.
    EXPECT_EQ(b->getOrCreateTransitionState(), nullptr);
    EXPECT_TRUE(b->flags & QVWidget::kHasTransitionState);
    EXPECT_EQ(b->transitionHandle, kNoHandle);
    // Releases the whole subtree. Only root and a hold handles, so the store hears two releases,
    // while b merely loses its mark.
    root.releaseTransitionStates();
    EXPECT_EQ(store.releases, 2);
    for (QVWidget* w :
         {static_cast<QVWidget*>(&root), static_cast<QVWidget*>(a), static_cast<QVWidget*>(b)}) {
        EXPECT_EQ(w->transitionHandle, kNoHandle);
        EXPECT_FALSE(w->flags & QVWidget::kHasTransitionState);
    }
    // The store ends with this test but the fixture's widgets are destroyed later, so the global
    // pointer must not be left on it.
    CSSTransitionStateStore::installed() = nullptr;
}

// Moves a with its child b under a parent that uses another context. a must give its styles back
// to the old context and take the new one, while b, flagged as having its own context, keeps what
// it has.
TEST_F(StylePassTest, AnotherContextReleasesTheSubtreesStylesButNotAnOwnContext) {
    OneLook look;
    context.give(*a, &look);
    context.give(*b, &look);
    root.resolveStyle();
    ASSERT_EQ(a->getComputedStyle(), &look.style);
    FakeStyleContext other;
    Probe owner;
    b->flags2 |= QVWidget::kOwnStyleContext;
    root.removeChild(a, 0);
    owner.styleNode.styleContext = &other;
    owner.insertChild(a, 0, nullptr, 0);
    EXPECT_EQ(context.released, 1); // a's; b roots its own context
    EXPECT_EQ(a->styleNode.styleContext, &other);
    EXPECT_EQ(a->styleNode.styleVariants, nullptr);
    EXPECT_TRUE(a->flags & QVWidget::kStyleDirty);
    EXPECT_EQ(b->styleNode.styleContext, &context);
    // A node counts as a style root when it has its own context, like b, or when it has no parent,
    // like owner; a is neither.
    EXPECT_TRUE(CssNode::isStyleRoot(b->styleNode));
    EXPECT_FALSE(CssNode::isStyleRoot(a->styleNode));
    EXPECT_TRUE(CssNode::isStyleRoot(owner.styleNode));
    // a goes back under the root before owner is destroyed, because the fixture goes on using it
    // and its child.
    owner.removeChild(a, 0);
    root.insertChild(a, 0, nullptr, 0);
    unstyle(owner);
}

TEST_F(StylePassTest, ShowingATreeResolvesItsStaleFonts) {
    jx::FontDescription font;
    font.setSizeQuarters(60);
    font.familyId = 1;
    root.setFontDescription(font);
    EXPECT_FALSE(b->flags & QVWidget::kFontResolved);
    // A distinctive scale in the creation scope shows whether the font pass, which may change the
    // scope as it works, puts the caller's values back.
    ctx().scopeScale = 1.25f;
    QVWidget::settleBeforeShow(&root, nullptr, false);
    EXPECT_TRUE(b->flags & QVWidget::kFontResolved);
    EXPECT_EQ(b->resolvedFont.sizeQuarters(), 60u);
    // The creation scope is the caller's again afterwards.
    EXPECT_EQ(ctx().scopeScale, 1.25f);
    EXPECT_TRUE(ctx().scopeFont.isUnset());
    root.setFontDescription(jx::FontDescription{});
    root.resolveFont();
    EXPECT_EQ(ctx().scopeScale, 1.25f);
    // A class change through the node re-reads the flags and restyles.
    root.resolveStyle();
    // Works from the style node alone and reaches the widget that owns it.
    CssNode::restyleOwner(b->styleNode);
    EXPECT_TRUE(b->flags & QVWidget::kStyleDirty);
}

// A widget may carry classes from its class text, split at the space, and classes added one at a
// time; reuse must drop both kinds. Its transition slot must go back to the store, or the next
// user would take over the old state.
TEST_F(StylePassTest, ARecycledWidgetLosesItsClassesAndTransitionsAndIsRestyled) {
    TwoSlotStore store;
    CSSTransitionStateStore::installed() = &store;
    root.resolveStyle();
    b->setCssClass(jx::ImmutableString("row odd"));
    b->addClass("picked");
    b->getOrCreateTransitionState();
    // Settles the style first, so that the dirty mark checked below can only come from the reset.
    root.resolveStyle();
    QVWidget::resetForReuse(b);
    EXPECT_FALSE(b->hasClass("odd"));
    EXPECT_FALSE(b->hasClass("picked"));
    EXPECT_TRUE(b->cssClassText.sv().empty());
    EXPECT_EQ(b->transitionHandle, kNoHandle);
    EXPECT_EQ(store.releases, 1);
    EXPECT_TRUE(b->flags & QVWidget::kStyleDirty);
    CSSTransitionStateStore::installed() = nullptr;
}

namespace {

// Remembers the key it was asked for and answers the address of a member, so that a test can check
// both the request and the pointer handed back.
struct ImageContext : FakeStyleContext {
    int entry = 0;
    uint32_t asked = 0;
    const void* imageEntryFor(uint32_t key) override {
        asked = key;
        return &entry;
    }
};

} // namespace

TEST_F(StylePassTest, StyleImageAndGapsComeFromTheRightVariant) {
    ImageContext images;
    Probe w;
    TwoLooks looks(QVWidget::kStateFocused);
    looks.on.backgroundImage = 77;
    looks.rest.columnGapSet = looks.on.columnGapSet = true;
    looks.rest.columnGap = 4;
    looks.on.columnGap = 9;
    images.give(w, &looks);
    w.styleNode.styleContext = &images;
    w.resolveStyle();
    // In this test the call answers the context's entry for the background image of the chosen
    // look, or null when that look names none.
    EXPECT_EQ(w.getComputedFont(), nullptr); // the base look names no image
    // Focus is set only in the global context and not through the widget's state bits, and the
    // focused look is still chosen.
    ctx().focused = &w;
    EXPECT_EQ(w.getComputedFont(), &images.entry);
    EXPECT_EQ(images.asked, 77u);
    // Gaps read the base look unless the set says layout values follow the state.
    EXPECT_EQ(w.getStyleColumnGap(), 4);
    looks.marks |= StyleVariantSet::kLayoutStateDependent;
    EXPECT_EQ(w.getStyleColumnGap(), 9);
    // The widget is about to go out of scope, and the global focus must not go on pointing at it.
    ctx().focused = nullptr;
    unstyle(w);
}

TEST_F(StylePassTest, ANewScaleAppliesTheStylePaddingAgainUnlessThePaddingIsOwn) {
    OneLook look;
    look.style.paddingLeft = 4;
    look.style.paddingTop = 2;
    look.style.paddingRight = 6;
    look.style.paddingBottom = 1;
    context.give(*a, &look);
    context.give(*b, &look);
    root.resolveStyle();
    ASSERT_EQ(a->padding[0], 4);
    // Padding set explicitly belongs to the widget from then on, so neither the style nor a new
    // scale replaces it.
    b->setPadding(3, 3, 3, 3);
    root.setScale(1.5f, false);
    // At scale 1.5 the style values 4, 2, 6 and 1 become 6, 3, 9 and 1.5, the last of which is
    // rounded to 2.
    const int16_t scaled[4] = {6, 3, 9, 2}; // halves round away from zero
    const int16_t own[4] = {3, 3, 3, 3};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(a->padding[i], scaled[i]) << "edge " << i;
        EXPECT_EQ(b->padding[i], own[i]) << "edge " << i;
    }
    // The content rectangle moved with the padding, and the widget heard it.
    ASSERT_FALSE(a->contentChanges.empty());
    // The hook is handed the old rectangle: its x of 4 is the left padding before the scale
    // changed.
    EXPECT_EQ(a->contentChanges.back().x, 4);
}

TEST_F(StylePassTest, PlacingByGravityKeepsTheChildsMarginsAndBordersOutside) {
    OneLook look;
    look.style.marginLeft = 3;
    look.style.marginTop = 2;
    look.style.marginRight = 5;
    look.style.marginBottom = 1;
    look.style.borderLeftWidth = 1;
    look.style.width = 20;
    look.style.height = 10;
    context.give(*b, &look);
    root.resolveStyle();
    a->setRect({0, 0, 100, 50});
    // Stretched both ways: the content rectangle less the insets.
    b->setGravity(QVWidget::kGravityLeft | QVWidget::kGravityRight | QVWidget::kGravityTop |
                  QVWidget::kGravityBottom);
    a->placeChildByGravity(b, nullptr);
    // The left inset is margin 3 plus border 1, so x is 4, and the top margin gives y 2. The width
    // loses 4 and the right margin 5, leaving 91; the height loses 2 and 1, leaving 47.
    EXPECT_EQ(b->getRect(), (jx::Rect{4, 2, 100 - 9, 50 - 3}));
    // Anchored right and bottom at its preferred size, which holds the insets.
    b->setGravity(QVWidget::kGravityRight | QVWidget::kGravityBottom);
    a->placeChildByGravity(b, nullptr);
    // Only the margins on the anchored edges move the child: x is 100 - 20 - 5 = 75 and y is 50 -
    // 10 - 1 = 39.
    EXPECT_EQ(b->getRect(), (jx::Rect{100 - 20 - 5, 50 - 10 - 1, 20, 10}));
}

TEST_F(StylePassTest, MeasuringResolvesAStaleStyleFirst) {
    OneLook narrow, wide;
    narrow.style.paddingLeft = narrow.style.paddingRight = 4;
    wide.style.paddingLeft = wide.style.paddingRight = 10;
    const struct {
        const char* what;
        bool newGeneration; // else the parent restyles its children
    } cases[] = {{"a new generation", true}, {"the parent restyles its children", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each round starts from the narrow look again, as the previous one ended with the wide
        // look.
        context.give(*b, &narrow);
        b->invalidateStyle();
        root.resolveStyle();
        PreferredSize size;
        b->calculateLayoutConstraints(size, AvailableSize{});
        // The probe has no content, so its preferred width is just its padding: 4 + 4 here and 10
        // + 10 after the change.
        ASSERT_EQ(size.prefWidth, 8);
        context.give(*b, &wide);
        if (c.newGeneration) {
            context.bumpGeneration();
        } else {
            a->invalidateStyle();
            a->flags |= QVWidget::kRestyleChildren;
        }
        // Both cases make b stale without marking b itself, so measuring has to look at the
        // generation and at the parent too.
        ASSERT_FALSE(b->flags & QVWidget::kStyleDirty);
        // Drops the cached size; otherwise the old width could be returned without the style being
        // looked at.
        b->invalidateLayout(3, false);
        b->calculateLayoutConstraints(size, AvailableSize{});
        EXPECT_EQ(size.prefWidth, 20);
    }
}

TEST_F(StylePassTest, MeasuringBringsStaleFontsUpToDateFromAResolvedAncestor) {
    root.resolveStyle();
    jx::FontDescription big;
    big.setSizeQuarters(80);
    root.setFontDescription(big);
    root.resolveFont();
    ASSERT_EQ(b->resolvedFont.sizeQuarters(), 80u);
    // The middle widget's font changes: measuring the child below it takes
    // the new font, resolved from the middle widget down.
    jx::FontDescription small;
    small.setSizeQuarters(40);
    a->setFontDescription(small);
    // The root is still resolved while a is not, so there is a settled ancestor from which the
    // fonts can be brought up to date.
    ASSERT_FALSE(a->flags & QVWidget::kFontResolved);
    PreferredSize size;
    b->invalidateLayout(3, false);
    b->calculateLayoutConstraints(size, AvailableSize{});
    EXPECT_EQ(a->resolvedFont.sizeQuarters(), 40u);
    EXPECT_EQ(b->resolvedFont.sizeQuarters(), 40u) << "not the middle widget's stale font";
    // A tree stale up to its root waits for the frame's font pass.
    root.setFontDescription(small);
    b->invalidateFont();
    ASSERT_FALSE(root.flags & QVWidget::kFontResolved);
    b->invalidateLayout(3, false);
    b->calculateLayoutConstraints(size, AvailableSize{});
    // Measuring leaves the root unresolved because no ancestor above it has a settled font to
    // start from. The explicit pass afterwards gives b the 40 quarters.
    EXPECT_FALSE(root.flags & QVWidget::kFontResolved);
    root.resolveFont();
    EXPECT_EQ(b->resolvedFont.sizeQuarters(), 40u);
}

// A widget that does not inherit fonts fills the gaps in its font from the context's defaults, and
// any other widget from the inherited description. Either way the size is then multiplied by the
// widget's scale.
TEST_F(StylePassTest, ANoInheritWidgetCompletesItsFontFromTheContextsDefault) {
    css::StyleDefaults defaults;
    defaults.defaultFont.setSizeQuarters(48); // 12 px
    defaults.defaultFont.familyId = 7;
    context.defaults = &defaults;
    b->styleNode.styleContext = &context; // no style of its own: no styleFont
    jx::FontDescription inherited;
    inherited.setSizeQuarters(80);
    inherited.familyId = 3;
    const struct {
        bool noInherit;
        uint16_t family;
        uint32_t quarters;
    } cases[] = {{true, 7, 72}, {false, 3, 120}}; // both at scale 1.5
    b->scale = 1.5f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.noInherit);
        b->flags2 =
            c.noInherit ? (b->flags2 | QVWidget::kNoInheritFont) : (b->flags2 & ~QVWidget::kNoInheritFont);
        jx::FontDescription out;
        b->resolveFontDescription(out, inherited, jx::FontDescription{});
        EXPECT_EQ(out.familyId, c.family);
        EXPECT_EQ(out.sizeQuarters(), c.quarters);
    }
    // The defaults are local to this test while the fixture's context lives on, so the pointer is
    // taken back.
    context.defaults = nullptr;
}
