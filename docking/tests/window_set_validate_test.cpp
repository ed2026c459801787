// The shape rules of window sets, one broken rule at a time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "docking/tests/window_set_fixture.h"
#include "docking/window_set.h"

namespace {

using qv::WindowSet;
using Kind = qv::WindowSetNode::Kind;

// What a case does to the built set before it is checked.
enum Tweak { kAsBuilt, kRootNotRoot, kForgetDock, kForgetMain, kSecondDock, kOtherMain };

// Pairs a shape with the single message that validateWindowSet must log for it, and runs the pairs
// through two tests. build() turns the shape into a set and then applies the tweak, which makes
// states a shape string cannot express, such as a handle that disagrees with the tree. The first
// test checks result and message, the second that the result is the same when the logger stays
// quiet.
struct Case {
    const char* shape;
    Tweak tweak;
    const char* message; // null: valid
};

// A shape should break just one rule, since the test accepts one line per case. Side gravities are
// 15 without the bit of the opposite side: left 13, right 14, top 7, bottom 11. In
// "D(L(M,L{g13}))" the layout follows the centre on axis 0, so it is the right side and needs 14;
// its 13 is reported as (left top bottom).
const Case kCases[] = {
    {"D(M(W))", kRootNotRoot, "Root is not root"},
    {"W,C(W)", kAsBuilt, "No DockContainer found"},
    {"D(M)", kForgetDock, "WindowSet has a DockContainer but DockContainer not set"},
    {"D(M),D", kSecondDock, "DockContainer found != DockContainer set"},
    {"D(M,W)", kAsBuilt, "DockContainer may only have one child"},
    {"D", kAsBuilt, "No DockContainerMain"},
    {"D(M)", kForgetMain, "WindowSet has a DockContainerMain but DockContainerMain not set"},
    {"D(M),C(M)", kOtherMain, "DockContainerMain found != DockContainerMain set"},
    {"D(M),D", kAsBuilt, "Multiple DockContainers"},
    {"D(M),W(W)", kAsBuilt, "Nodes of Kind::Window cannot have children"},
    {"D(M),C(L)", kAsBuilt, "Layout node inside content layout needs to autodelete with one child."},
    {"D(M),T", kAsBuilt, "Illegal node type as child of root: Tabs"},
    {"D(T(M))", kAsBuilt,
     "Illegal Node Type Tabs. Nodes between dock container and dock container must be of Kind::Layout,"},
    {"D(L(L,L,L(M),L))", kAsBuilt,
     "Nodes between dock container and dock container root may only have 1 to 3 children"},
    {"D(L(L(M),L{g14},L{g14}))", kAsBuilt,
     "Nodes between dock container and dock container root need to be in the center"},
    {"D(L(L{g13},L{g13},M))", kAsBuilt, "Side layout (left) has to be first"},
    {"D(L{a1}(L{g7},L{g7},M))", kAsBuilt, "Side layout (top) has to be first"},
    {"D(L(M,L{g14},L{g14}))", kAsBuilt, "Side layout (right) has to be last"},
    {"D(L{a1}(M,L{g11},L{g11}))", kAsBuilt, "Side layout (bottom) has to be last"},
    {"D(L(L,M))", kAsBuilt, "Side layout (left) has wrong gravity (all). Should be (left top bottom)"},
    {"D(L{a1}(L,M))", kAsBuilt, "Side layout (top) has wrong gravity (all). Should be (left right top)"},
    {"D(L(M,L{g13}))", kAsBuilt,
     "Side layout (right) has wrong gravity (left top bottom). Should be (right top bottom)"},
    {"D(L{a1}(M,L))", kAsBuilt,
     "Side layout (bottom) has wrong gravity (all). Should be (left right bottom)"},
    {"D(L(L{g13}(C),M))", kAsBuilt, "Illegal node kind inside content layout."},
    {"D(M(W(W)))", kAsBuilt, "Nodes of Kind::Window cannot have children."},
    {"D(M(T(W,W(W))))", kAsBuilt, "Windows cannot have children."},
    {"D(M(T(L)))", kAsBuilt, "Illegal node kind in tab container"},
    {"D(M(L{g13,d2}))", kAsBuilt, "Wrong gravity inside content layout."},
    {"D(M(L))", kAsBuilt, "Layout node inside content layout needs to autodelete with one child."},
    {"D(M(C))", kAsBuilt, "Illegal node kind inside content layout."},
    {"D(M(L{d2}(L{d2}(M))))", kAsBuilt, "Illegal node kind inside content layout."},
    {"D(M),C(L{d2}(M))", kAsBuilt, "Illegal node kind inside content layout."},
    // Valid shapes.
    {"D(M(W))", kAsBuilt, nullptr},
    {"D(M)", kAsBuilt, nullptr},
    {"D(M(T))", kAsBuilt, nullptr},
    {"D(L(L{g13}(W),L(M(L{d2}(W,T(W)))),L{g14}(T(W)))),W,C(L{d2}(W))", kAsBuilt, nullptr},
    {"D(L{a1}(L{g7},M,L{g11}))", kAsBuilt, nullptr},
    {"D(L{a2}(L,M,L))", kAsBuilt, nullptr},
};

// The tweak comes after the build because it works on handles and nodes that exist only then.
void build(WindowSet& set, const Case& c) {
    qv::test::SetBuilder(set).build(c.shape);
    switch (c.tweak) {
    case kRootNotRoot:
        // Only the kind changes; the links stay, so the children below the root are still well
        // formed.
        set.node(set.root()).kind = Kind::Window;
        break;
    case kForgetDock:
        // The DockContainer node stays in the tree, so the complaint is about the missing handle
        // and not about a missing node.
        set.dockContainerHandle = WindowSet::kNone;
        break;
    case kForgetMain:
        set.dockContainerMainHandle = WindowSet::kNone;
        break;
    case kSecondDock:
        // For "D(M),D" this points the handle at the second container, so the first one found does
        // not match it. The same shape without the tweak gives "Multiple DockContainers" instead.
        set.dockContainerHandle = set.lastChild(set.root());
        break;
    case kOtherMain:
        // For "D(M),C(M)" this is the M inside the floating C, while the one under the dock
        // container is the one found.
        set.dockContainerMainHandle = set.firstChild(set.lastChild(set.root()));
        break;
    case kAsBuilt:
        break;
    }
}

// The whole table runs once with a name and once without, as the prefix differs: "[WindowSet
// Editing] " against "[WindowSet] ".
TEST(WindowSetValidation, EachBrokenRuleGivesItsOneLine) {
    for (const char* name : {"Editing", ""}) {
        const std::string prefix = *name ? "[WindowSet Editing] " : "[WindowSet] ";
        for (const Case& c : kCases) {
            // Declared before the logger and so destroyed after it, which matters when the ASSERT
            // below leaves the test before removeSink.
            qv::test::LogLines lines;
            jx::Logger logger(jx::ImmutableString("test"), jx::kLogTrace);
            logger.addSink(&lines, false);
            WindowSet set;
            set.setName(jx::ImmutableString(name));
            build(set, c);
            EXPECT_EQ(qv::validateWindowSet(set, logger), c.message == nullptr) << c.shape;
            if (c.message) {
                // Must be fatal, because the next line indexes the first entry.
                ASSERT_EQ(lines.texts.size(), 1u) << c.shape;
                EXPECT_EQ(lines.texts[0], prefix + c.message) << c.shape;
            } else {
                // The streamed texts[0] is evaluated only when the check fails, and then the list
                // has an entry.
                EXPECT_TRUE(lines.texts.empty()) << c.shape << ": " << lines.texts[0];
            }
            logger.removeSink(&lines);
        }
    }
}

// The return value must not depend on whether anything can be logged: broken shapes still give
// false at these three levels, with no line heard.
TEST(WindowSetValidation, ALoggerThatIsOffOrAboveErrorsHearsNothingAndChangesNothing) {
    for (int levelValue : {0, 6, 9}) {
        const auto level = jx::LogLevel(levelValue);
        for (const Case& c : kCases) {
            qv::test::LogLines lines;
            jx::Logger logger(jx::ImmutableString("quiet"), level);
            logger.addSink(&lines, false);
            WindowSet set;
            build(set, c);
            // The description taken before and after shows that validation only looks: it must not
            // repair a broken set on the way.
            const std::string before = qv::test::describe(set);
            EXPECT_EQ(qv::validateWindowSet(set, logger), c.message == nullptr) << c.shape;
            EXPECT_TRUE(lines.texts.empty()) << c.shape;
            EXPECT_EQ(qv::test::describe(set), before);
            logger.removeSink(&lines);
        }
    }
}

} // namespace
