// The style-context holder on a plain style-root widget: own and adopted
// contexts, detach, theme settings once per generation, inheriting from a
// parent context, and reference counts that come back where they were.
#include "ui/css/style_context_holder.h"

#include <gtest/gtest.h>

#include <string>

#include "base/text_id.h"
#include "ui/core/widget.h"
#include "ui/css/css_parser.h"
#include "ui/css/style_sheet.h"

namespace {

using qv::QVWidget;
using qv::css::EngineStyleContext;
using qv::css::StyleContextHolder;

// The four-level tree the tests share. parent is a member and the three below it come from new
// without a delete here, so a test must not delete them itself. Because a test declares its
// Subtree first, it is destroyed last, after that test's holder and contexts.
struct Subtree {
    QVWidget parent;
    QVWidget* root = new QVWidget;
    QVWidget* child = new QVWidget;
    QVWidget* grandchild = new QVWidget;
    Subtree() {
        // The flag goes on before the insert, so root is already marked as a style root when it
        // enters the tree.
        root->flags2 |= QVWidget::kOwnStyleContext;
        parent.insertChild(root, 0, nullptr, 0);
        root->insertChild(child, 0, nullptr, 0);
        child->insertChild(grandchild, 0, nullptr, 0);
    }
    ~Subtree() {
        // A destructor body runs before the members are destroyed, so the widgets are all still
        // alive here and lose their variant pointers before parent's own destructor starts. A
        // variant set that is a local of the test is already gone by then.
        for (QVWidget* w : {&parent, root, child, grandchild}) w->styleNode.styleVariants = nullptr;
    }
};

TEST(StyleContextHolder, AnAdoptedContextFreezesTheHolderUntilDetach) {
    Subtree t;
    EngineStyleContext adopted;
    StyleContextHolder h;
    h.setContext(*t.root, &adopted);
    EXPECT_EQ(adopted.refCount(), 2); // the holder's and the root widget's
    // The pointer reaches the grandchild while the count stays at 2, so descendants hold the
    // context without counting a reference.
    EXPECT_EQ(t.grandchild->styleNode.styleContext, &adopted);
    EXPECT_TRUE(h.explicitContext);
    // The flag is flipped by hand so that a second setContext that wrote it again would show up.
    h.explicitContext = false;
    h.setContext(*t.root, &adopted); // already held: not even the flag changes
    EXPECT_FALSE(h.explicitContext);
    EXPECT_EQ(adopted.refCount(), 2);
    h.explicitContext = true;
    // This sets up a conflict: the holder is asked to inherit, and the parent has a context to
    // inherit from, but the adopted context takes precedence. refresh must not link it to the
    // parent, and updateThemeSettings must leave the seen generation at -1.
    h.inheritParentSheets = true;
    EngineStyleContext parentContext;
    t.parent.bindStyleContext(&parentContext);
    h.refresh(*t.root);
    EXPECT_EQ(adopted.parentContext(), nullptr);
    h.updateThemeSettings(*t.root);
    EXPECT_EQ(h.seenThemeGeneration, -1);
    // Both references go at once, 2 to 0, and the explicit flag is cleared with them.
    h.detach(*t.root);
    EXPECT_EQ(adopted.refCount(), 0);
    EXPECT_EQ(h.context, nullptr);
    EXPECT_FALSE(h.explicitContext);
    h.detach(*t.root); // empty: nothing
    EXPECT_EQ(h.seenThemeGeneration, -1);
    // parentContext is declared after the subtree and so is destroyed before it; unbinding first
    // keeps the parent widget from pointing at a dead context.
    t.parent.bindStyleContext(nullptr);
    EXPECT_EQ(parentContext.refCount(), 0);
}

TEST(StyleContextHolder, BindingAndDetachingKeepEveryReferenceCount) {
    Subtree t;
    EngineStyleContext outer, inner;
    t.parent.bindStyleContext(&outer);
    for (QVWidget* w : {t.root, t.child, t.grandchild}) w->resolveStyle();
    // The baseline is taken after the subtree has resolved against outer, so the later comparison
    // holds however many references that took.
    const int32_t outerCount = outer.refCount();
    StyleContextHolder h;
    h.setContext(*t.root, &inner);
    EXPECT_EQ(t.child->styleNode.styleContext, &inner);
    h.detach(*t.root);
    EXPECT_EQ(inner.refCount(), 0);
    EXPECT_EQ(t.child->styleNode.styleContext, nullptr);
    // detach left the child's context pointer null, so root has to resolve again to pick up outer
    // before the counts can be compared.
    t.root->resolveStyle();
    EXPECT_EQ(outer.refCount(), outerCount);
    // Root and parent are each unbound before outer is expected at 0.
    t.root->bindStyleContext(nullptr);
    t.parent.bindStyleContext(nullptr);
    EXPECT_EQ(outer.refCount(), 0);
}

TEST(StyleContextHolder, AnOwnContextCopiesTheMetricsOnceAndTakesTwoReferences) {
    Subtree t;
    EngineStyleContext outer;
    outer.lengthBasis.baseFontSize = 12;
    t.parent.bindStyleContext(&outer);
    StyleContextHolder h;
    h.ensureOwnContext(*t.root);
    ASSERT_NE(h.context, nullptr);
    // One reference is the holder's and the other is the root widget's, as with an adopted
    // context.
    EXPECT_EQ(h.context->refCount(), 2);
    EXPECT_EQ(h.context->lengthBasis.baseFontSize, 12.0f);
    EXPECT_EQ(t.grandchild->styleNode.styleContext, h.context);
    qv::StyleContext* own = h.context;
    // Changing outer afterwards tells a copy from a live link: the second ensureOwnContext must
    // return the same context, still with 12 and not 20.
    outer.lengthBasis.baseFontSize = 20;
    h.ensureOwnContext(*t.root);
    EXPECT_EQ(h.context, own);
    EXPECT_EQ(own->lengthBasis.baseFontSize, 12.0f);
    h.detach(*t.root); // the last references: the context goes
    t.parent.bindStyleContext(nullptr);
}

TEST(StyleContextHolder, ThemeSettingsAreCopiedOncePerGeneration) {
    Subtree t;
    StyleContextHolder h;
    h.ensureOwnContext(*t.root);
    auto* own = static_cast<EngineStyleContext*>(h.context);
    std::string text = ":root { --focus-border: #ff0000 }";
    auto* sheet = new qv::css::StyleSheet;
    qv::css::parseStyleSheetText(text.data(), text.size(), *sheet, nullptr, nullptr, nullptr, false, nullptr);
    // The sheet comes from new and is passed with true, and the test does not delete it. The stack
    // sheet in the inheriting test goes in with false.
    h.addSheet(*t.root, sheet, 1, true);
    // Slot 0 points at the set's own style member, so editing look.style changes what the root
    // widget shows. Copying a Look would leave the copy's slot aimed at the original's style.
    struct Look : qv::StyleVariantSet {
        qv::css::ComputedStyle style;
        Look() { variants[0] = &style; }
    } look;
    look.style.color = 0xFF010203u;
    look.style.colorSpecified = 1;
    look.style.fontBits = 56u << 11;
    t.root->styleNode.styleVariants = &look;
    h.updateThemeSettings(*t.root);
    EXPECT_EQ(own->theme.defaultTextColor, 0xFF010203u);
    EXPECT_EQ(own->theme.defaultFont, 56u << 11);
    // Colours keep red in the lowest byte and alpha in the highest, so #ff0000 reads back as
    // 0xFF0000FF.
    EXPECT_EQ(own->theme.focusBorderColor, 0xFF0000FFu);
    // The style changes but the generation does not, so the next update must keep the old colour;
    // after the bump the same call picks up 0xFF999999.
    look.style.color = 0xFF999999u;
    h.updateThemeSettings(*t.root);
    EXPECT_EQ(own->theme.defaultTextColor, 0xFF010203u);
    own->bumpGeneration();
    h.updateThemeSettings(*t.root);
    EXPECT_EQ(own->theme.defaultTextColor, 0xFF999999u);
    // look is declared after the subtree and is destroyed first, so the widget must let go of it
    // before the test ends.
    t.root->styleNode.styleVariants = nullptr;
    h.detach(*t.root);
}

TEST(StyleContextHolder, AnInheritingHolderMirrorsItsParentContext) {
    Subtree t;
    EngineStyleContext outer;
    std::string text = ":root { --a: red }";
    qv::css::StyleSheet sheet;
    qv::css::parseStyleSheetText(text.data(), text.size(), sheet, nullptr, nullptr, nullptr, false, nullptr);
    outer.attachSheet(&sheet, 1, false);
    outer.setColorScheme(2);
    t.parent.bindStyleContext(&outer);
    StyleContextHolder h;
    h.inheritParentSheets = true;
    // No ensureOwnContext call comes first: refresh creates the context itself, links it to outer
    // and takes over the colour scheme and sheets.
    h.refresh(*t.root);
    auto* own = static_cast<EngineStyleContext*>(h.context);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->parentContext(), &outer);
    EXPECT_EQ(own->media.colorScheme, 2);
    EXPECT_EQ(qv::StyleContext::lookupVariableColor(own, QVID("--a").value, 0), 0xFF0000FFu);
    const uint32_t g = own->generation;
    h.refresh(*t.root); // up to date
    EXPECT_EQ(own->generation, g);
    // Turning inheritance off keeps the holder's context, which own still points to, but the next
    // refresh cuts the parent link, drops the mirrored sheets and puts the seen parent generation
    // back to 0.
    h.inheritParentSheets = false;
    h.refresh(*t.root);
    EXPECT_EQ(own->parentContext(), nullptr);
    EXPECT_TRUE(own->sheetList().empty());
    EXPECT_EQ(h.seenParentGeneration, 0u);
    h.detach(*t.root);
    t.parent.bindStyleContext(nullptr);
    EXPECT_EQ(outer.refCount(), 0);
}

} // namespace
