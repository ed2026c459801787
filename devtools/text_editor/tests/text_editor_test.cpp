// The text editor widget made from resource text: its identity and
// property table, the display features and their lists, caret styles,
// colours from the style sheet, shortcuts and the registration among the
// framework's extra widget classes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/variant.h"
#include "text_editor_fixture.h"
#include "ui/core/widget_factory_registry.h"
#include "ui/filebrowser/extra_widget_classes.h"
#include "ui/properties/property_base.h"

namespace qv::test {
namespace {

// Walks the links from the first to the null at the end and turns each back into the object that
// holds it. The result keeps list order and holds addresses, so a test can compare both which
// objects are linked and in what sequence. The qualified call picks the base list's first(), which
// gives a plain link.
template <class T> std::vector<T*> listOf(jx::LinkListOf<T>& list) {
    std::vector<T*> out;
    for (jx::Link* l = list.jx::LinkList::first(); l; l = l->next) out.push_back(T::elementOf(l));
    return out;
}

// The order matters to callers: decorators are returned front to back, as the document holds them.
std::vector<GutterDecorator*> gutterOf(QVTextEditor& e) {
    return listOf(e.document.gutterDecorators);
}

std::vector<SyntaxHighlighter*> highlightersOf(QVTextEditor& e) {
    return listOf(e.document.highlighters);
}

// Looks through the table's own entries and gives null when no key matches, so callers assert on
// the result before using it. The editor's own entries begin with the edit field's, so those keys
// are found as well.
const PropertyBase* propertyNamed(PropertyTable* table, const char* key) {
    for (const auto& entry : table->ownProperties())
        if (entry.property->key().sv() == key) return entry.property;
    return nullptr;
}

using TextEditorWidget = TextEditorTest;

TEST_F(TextEditorWidget, ANewEditorIsAThemeableMultiLineField) {
    QVTextEditor* e = make();
    ASSERT_NE(e, nullptr);
    // The chain runs from the root type down to the editor itself, so inserting or renaming a base
    // class shows up here.
    std::vector<std::string> chain;
    for (const char* name : e->typeNameChain()) chain.emplace_back(name);
    EXPECT_EQ(chain, (std::vector<std::string>{"TypedObject", "QVWidget", "QVEditFieldCustom", "QVEditField",
                                               "QVTextEditor"}));
    QVID id;
    jx::ImmutableString name;
    EXPECT_EQ(e->getCssTypeId(id), QVID("QVTextEditor"));
    EXPECT_EQ(e->getCssTypeName(name).sv(), "QVTextEditor");
    EXPECT_TRUE(e->getMultiline());
    EXPECT_TRUE(e->getWheelZoom());
    EXPECT_TRUE(e->getOverflowFadeout());

    // Band first, guides last; numbers first, padding last; all linked but
    // transparent until a sheet colours them; the guides grey.
    EXPECT_EQ(highlightersOf(*e), (std::vector<SyntaxHighlighter*>{&e->lineHighlighter, &e->indentGuides}));
    EXPECT_EQ(gutterOf(*e), (std::vector<GutterDecorator*>{&e->lineNumbers, &e->gutterPadding}));
    EXPECT_EQ(e->lineHighlighter.colour, 0u);
    EXPECT_EQ(e->lineNumbers.colour, 0u);
    EXPECT_EQ(e->lineNumbers.activeColour, 0u);
    EXPECT_EQ(e->indentGuides.colour, 0xFF808080u);
    EXPECT_EQ(e->gutterPadding.colour, 0u);
    // The width of the numbers depends on the document, so it is asked for and not written as a
    // literal. The 20 is the padding's design width, which holds as long as the test editor's
    // scale is 1.
    EXPECT_EQ(e->document.gutterWidth, e->lineNumbers.width(e->document) + 20);
    EXPECT_EQ(e->getCaretStyle(), CaretStyle::Line);

    // The find bar is there but hidden with its drawer closed.
    SearchBox* box = e->searchBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->parent, e);
    EXPECT_EQ(box->getVisibility(), QVWidget::kInvisible);
    EXPECT_FALSE(box->isOpen());
    // An unlinked highlighter agrees with the list checked above, which holds just the band and
    // the guides until the bar is opened.
    EXPECT_FALSE(box->state.highlighter.isLinked());
}

TEST_F(TextEditorWidget, ThePropertyTableIsTheEditFieldsPlusFour) {
    PropertyTable* table = textEditorPropertyTable();
    ASSERT_EQ(make()->getProperties(), table);
    const auto& base = editFieldPropertyTable()->ownProperties();
    const auto& own = table->ownProperties();
    // Asserted, not expected: the loops below index up to base.size() + 3 and would run past the
    // end of a shorter table.
    ASSERT_EQ(own.size(), base.size() + 4);
    // Compares pointers, so the editor must share the edit field's property objects and keep them
    // first, in the same order.
    for (size_t i = 0; i < base.size(); ++i) EXPECT_EQ(own[i].property, base[i].property);
    // Same order as the addProperty calls in fillTable; adding or moving a property there means
    // changing both arrays here.
    const char* keys[] = {"line-highlight", "indent-guides", "caret-style", "line-numbers"};
    const int32_t kinds[] = {kPropertyBool, kPropertyBool, kPropertyEnum, kPropertyBool};
    for (size_t i = 0; i < 4; ++i) {
        const PropertyBase* p = own[base.size() + i].property;
        EXPECT_EQ(p->key().sv(), keys[i]);
        EXPECT_EQ(p->kind(), kinds[i]) << keys[i];
        EXPECT_EQ(p->ownerClassName().sv(), "QVTextEditor");
    }
}

TEST_F(TextEditorWidget, TheCaretStyleAsAPropertyConvertsThroughItsNames) {
    QVTextEditor* e = make();
    const PropertyBase* p = propertyNamed(textEditorPropertyTable(), "caret-style");
    ASSERT_NE(p, nullptr);
    PropertyContext c;
    c.initForWidget(e, nullptr, p, 0);
    // The rows run in order on a single editor, so a refused text must leave what the row before
    // it set. After "block-outline" is taken, "no-such-style" still shows BlockOutline; after
    // "none", the upper-case "BLOCK" still shows None.
    const struct {
        const char* text;
        bool taken;
        CaretStyle after;
    } cases[] = {{"block-outline", true, CaretStyle::BlockOutline},
                 {"no-such-style", false, CaretStyle::BlockOutline},
                 {"none", true, CaretStyle::None},
                 {"BLOCK", false, CaretStyle::None}};
    for (const auto& k : cases) {
        p->setValueVariant(c, jx::Variant::fromString(jx::ImmutableString(k.text)));
        EXPECT_EQ(e->getCaretStyle(), k.after) << k.text;
    }
    jx::ImmutableString shown;
    // The other direction: the value is set through the typed setter and must come back as its
    // lower-case name.
    e->setCaretStyle(CaretStyle::Block);
    p->getValueText(c, shown, false);
    EXPECT_EQ(shown.sv(), "block");
}

TEST_F(TextEditorWidget, ResourceTextSetsFeaturesAndOnlyTheFourCaretNames) {
    const struct {
        const char* value;
        CaretStyle expected;
    } cases[] = {{"block", CaretStyle::Block},  {"BLOCK", CaretStyle::Line},
                 {"none", CaretStyle::None},    {"block-outline", CaretStyle::BlockOutline},
                 {"outline", CaretStyle::Line}, {"2", CaretStyle::Line}};
    // Each row builds a new editor, so a refused text shows as the default Line and not as a
    // leftover of the row before. The text "2" is refused although it is the index of "block" in
    // the name table: names are matched, not numbers.
    for (const auto& c : cases) {
        QVTextEditor* e = make(std::string("\tcaret-style ") + c.value + "\n");
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->getCaretStyle(), c.expected) << c.value;
        // The document keeps the style as a plain integer, which has to equal the enum's value
        // because getCaretStyle casts it straight back.
        EXPECT_EQ(e->document.caretStyle, int32_t(c.expected)) << c.value;
    }
    // Both "0" and "false" must read as off. The text attribute stands last to show that the
    // editor's own attributes do not stop the edit field from reading its own.
    QVTextEditor* e = make("\tline-highlight 0\n\tindent-guides false\n\tline-numbers 0\n\ttext ab\n");
    EXPECT_FALSE(e->getLineHighlight());
    EXPECT_FALSE(e->getIndentGuides());
    EXPECT_FALSE(e->getLineNumbers());
    EXPECT_TRUE(e->document.highlighters.isEmpty());
    EXPECT_EQ(e->document.gutterWidth, 0);
    EXPECT_EQ(text(e), "ab") << "the edit field's attributes are read too";
}

TEST_F(TextEditorWidget, LineNumbersOffTakeThePaddingWithThem) {
    QVTextEditor* e = make();
    // A new editor has the numbers on, so this is a real change; a call with the current state
    // would return early.
    e->setLineNumbers(false);
    EXPECT_TRUE(gutterOf(*e).empty());
    EXPECT_EQ(e->document.gutterWidth, 0);
    // Another decorator stays where it is; numbers go first, padding last.
    decorators::GutterPadding other(7, 0);
    // Added while the list is empty. When the numbers return they must go in front of it and the
    // padding behind it, giving 7 + 20 = 27 pixels beside the numbers' own width.
    e->document.addGutterDecorator(&other, false);
    e->setLineNumbers(true);
    EXPECT_EQ(gutterOf(*e), (std::vector<GutterDecorator*>{&e->lineNumbers, &other, &e->gutterPadding}));
    EXPECT_EQ(e->document.gutterWidth, e->lineNumbers.width(e->document) + 7 + 20);
    // The document links to this local object, so it has to be taken out before the test's scope
    // ends.
    e->document.removeGutterDecorator(&other);
    e->setLineHighlight(false);
    e->setIndentGuides(false);
    EXPECT_TRUE(e->document.highlighters.isEmpty());
    // Switched on in the reverse of the constructor's order. The list still comes out band first,
    // because the band is added at the front and the guides at the back.
    e->setIndentGuides(true);
    e->setLineHighlight(true);
    EXPECT_EQ(highlightersOf(*e), (std::vector<SyntaxHighlighter*>{&e->lineHighlighter, &e->indentGuides}));
}

TEST_F(TextEditorWidget, TheSheetsCustomPropertiesColourTheEditor) {
    // The sheet comes before make(), so the editor gets its colours while it is being created.
    useSheet();
    QVTextEditor* e = make();
    EXPECT_EQ(e->lineHighlighter.colour, kSheetBand);
    EXPECT_EQ(e->lineNumbers.colour, kSheetNumber);
    EXPECT_EQ(e->lineNumbers.activeColour, kSheetActive);
    EXPECT_EQ(e->indentGuides.colour, kSheetGuide);
    EXPECT_EQ(e->document.caretColour, kSheetCaret);
    EXPECT_EQ(e->document.whitespaceColour, 0u) << "a length is not a colour: the current value stays";
    EXPECT_EQ(e->gutterPadding.colour, 0u) << "the padding has no property";
    // The find bar's colours follow the style while its highlighter is linked.
    SearchMarkerHighlighter& marks = e->searchBox()->state.highlighter;
    // Opening the bar links its highlighter; before that the style change below would not be
    // expected to reach the markers.
    shortcut(e, "find");
    // A null style is allowed: the custom properties are looked up through the widget, not through
    // the argument.
    e->onComputedStyleChanged(nullptr);
    EXPECT_EQ(marks.markerColour, kSheetMatch);
    EXPECT_EQ(marks.activeMarkerColour, kSheetActiveMatch);
    EXPECT_EQ(marks.lineHighlightColour, kSheetBand);
    // A caret style change reads the caret colour again.
    e->document.caretColour = 1;
    // The colour was overwritten with 1 so that a fresh read can be seen. The style must differ
    // from the current Line, since setCaretStyle returns early on an equal value and would leave
    // the 1.
    e->setCaretStyle(CaretStyle::Block);
    EXPECT_EQ(e->document.caretColour, kSheetCaret);
}

TEST_F(TextEditorWidget, FindShowsPlacesAndOpensTheBarCloseOnlyWhenOpen) {
    QVTextEditor* e = make();
    SearchBox* box = e->searchBox();
    // A false result means that no handler took the shortcut, neither the editor nor the edit
    // field it falls through to.
    EXPECT_FALSE(shortcut(e, "close")) << "with the bar hidden the edit field has it";
    EXPECT_FALSE(box->isOpen());

    EXPECT_TRUE(shortcut(e, "find"));
    EXPECT_EQ(box->getVisibility(), QVWidget::kVisible);
    EXPECT_TRUE(box->isOpen());
    EXPECT_TRUE(box->state.highlighter.isLinked());
    EXPECT_EQ(QVWidget::getFocusedWidget(), box->find);
    const jx::Rect content = e->getContentRect();
    EXPECT_EQ(box->getRect().x, content.x);
    EXPECT_EQ(box->getRect().y, content.y);
    EXPECT_EQ(box->getRect().width, content.width);
    EXPECT_EQ(box->getRect().height, box->layoutSize().height);
    // Without this, the height comparison above would also pass with both heights at zero.
    EXPECT_GT(box->layoutSize().height, 0);

    EXPECT_TRUE(shortcut(e, "close"));
    EXPECT_FALSE(box->isOpen());
    EXPECT_FALSE(box->state.highlighter.isLinked());
    // Closing has to give the focus back to the editor, so that typing goes on where it was.
    EXPECT_EQ(QVWidget::getFocusedWidget(), e);
    EXPECT_FALSE(shortcut(e, "close")) << "closed: the edit field's again";
}

TEST_F(TextEditorWidget, CtrlSpaceIsTakenWithNothingAttached) {
    QVTextEditor* e = make("\ttext ab\n");
    QVWidget::setFocusedWidget(e, 0);
    // Either modifier alone is enough.
    for (int32_t mods : {int32_t(kModCtrl), int32_t(kModWin)}) {
        // First the handler's own answer, then a press and release through the fixture, to see
        // that no space reaches the text by that path either.
        EXPECT_TRUE(e->handleKey(key::kSpace, mods, ' '));
        key(key::kSpace, true, mods, ' ');
        key(key::kSpace, false, mods, ' ');
    }
    EXPECT_EQ(text(e), "ab");
    EXPECT_FALSE(e->completionController().isActive());
    type("c");
    // The caret is still at the start, so the character lands before "ab".
    EXPECT_EQ(text(e), "cab") << "typing works as in a plain field";
}

TEST_F(TextEditorWidget, TheFrameworkRegistersItAtItsPlace) {
    // The queue of registrations is shared by the whole process. It is emptied first so that only
    // the editor's entry is run, and again at the end so that later tests do not inherit it.
    clearExtraWidgetRegistrations();
    installTextEditorClass();
    WidgetFactoryRegistry registry;
    registerExtraWidgetClasses(registry);
    ASSERT_NE(registry.findFactory("QVTextEditor"), nullptr);
    clearExtraWidgetRegistrations();
}

} // namespace
} // namespace qv::test
