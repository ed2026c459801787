/*
 * Shows the style data of one inspected widget in two panels, each with a list, a search field and
 * a box-model view. A panel creates its children from an embedded layout text, finds them by id
 * and gives the list an item source that is a member of the panel. setWidget and a change of the
 * search text both rebuild the rows of that source from a fresh style dump, and the list then asks
 * for cells by index. The rule rows form a tree kept in one flat vector and linked by row numbers,
 * so indices and row pointers hold only until the next rebuild.
 */
#include "devtools/inspector/css_panels.h"

#include <string>

#include "base/color.h"
#include "devtools/inspector/box_model_view.h"
#include "ui/core/box_layout.h"
#include "ui/core/widget_event.h"
#include "ui/css/style_inspector.h"
#include "ui/editors/color_swatch.h"
#include "ui/lists/list_view.h"
#include "ui/text/edit_field.h"
#include "ui/text/label.h"

namespace qv {

namespace {

// The ids must match the strings that CSSStylesPanel looks up in its constructor and compares in
// onEvent. The box-model view is created by its type name, so that type has to be registered
// before a panel is constructed.
constexpr const char kStylesLayout[] = R"(QVBoxLayout
	axis y
	gravity all
	css-class container-layout
	lp
		pref-width 300
	QVEditField
		id css_styles_filter
		css-class no-border-rectangular
		gravity left top right
	QVListView
		id css_styles
		gravity all
	CSSBoxModelView
		id css_box_model
		gravity left bottom right
)";

// css_box_model is used in both layouts, which works because each panel looks the id up through
// its own getWidget.
constexpr const char kComputedLayout[] = R"(QVBoxLayout
	axis y
	gravity all
	css-class container-layout
	lp
		pref-width 300
	CSSBoxModelView
		id css_box_model
		gravity left top right
	QVEditField
		id css_computed_filter
		css-class no-border-rectangular
		gravity left top right
	QVListView
		id css_computed
		gravity all
)";

// Each class that classedLabel may put on a label has to be listed here, or it would stay on the
// label when the list reuses it for another row.
constexpr const char* kLabelClasses[] = {"css-inspect-section", "css-inspect-selector",
                                         "css-inspect-origin",  "css-inspect-prop",
                                         "css-inspect-value",   "css-inspect-overridden"};

// Independent of the locale, and bytes above 127 pass unchanged, so UTF-8 letters outside ASCII
// match only in the same case.
char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// A null `reuse`, or a widget of another type such as the box from swatchAndValue, gives a new
// label. The squeeze and alignment settings are made only then, since a reused label already has
// them.
QVLabel* plainLabel(QVWidget* reuse) {
    auto* label = jx::typedObjectCast<QVLabel>(reuse);
    if (label) return label;
    label = new QVLabel();
    label->setSqueezable(true);
    label->setTextAlign(1);
    return label;
}

// A reused or new label with one of the inspector classes (none for
// null) and the overridden mark.
QVLabel* classedLabel(QVWidget* reuse, const char* cssClass, bool overridden,
                      const jx::ImmutableString& text) {
    QVLabel* label = plainLabel(reuse);
    // The label may come from a cell of another kind: one last used for an overridden value would
    // otherwise keep that mark as a section heading.
    for (const char* c : kLabelClasses) label->removeClass(QVID(c));
    if (cssClass) label->addClass(QVID(cssClass));
    if (overridden) label->addClass(QVID("css-inspect-overridden"));
    label->setText(text);
    return label;
}

// A 22 x 12 swatch of the colour before the value text.
QVWidget* swatchAndValue(uint32_t color, bool overridden, const jx::ImmutableString& text) {
    // Takes no widget to reuse, so each call builds a new box, swatch and label.
    auto* box = new QVBoxLayout(QVBoxLayout::kAxisX);
    box->setSpacing(4);
    auto* swatch = new QVColorSwatch();
    swatch->setColor(jx::Color::fromPacked(color));
    LayoutParams lp;
    // Equal minimum, preferred and maximum fix the size, so the row layout can neither stretch nor
    // squeeze the swatch.
    lp.minWidth = lp.prefWidth = lp.maxWidth = 22;
    lp.minHeight = lp.prefHeight = lp.maxHeight = 12;
    swatch->setLayoutParams(lp);
    // The swatch is for display only here; the colour property editor uses the same type as a
    // control that changes a value.
    swatch->flags |= QVWidget::kIgnoreInput;
    box->insertChild(swatch, 0, nullptr, 0);
    box->insertChild(classedLabel(nullptr, "css-inspect-value", overridden, text), 0, nullptr, 0);
    return box;
}

// Both sources call this after the base describeColumn, so the name set here is the one that
// stays.
void describePropertyValueColumns(int32_t column, ColumnInfo& out) {
    out.name = jx::ImmutableString(column == 0 ? "Property" : "Value");
}

// `tree` turns on the hierarchy, its lines and expanding by click together: true for the rules,
// false for the flat computed list.
void setUpPanelList(QVListView& list, bool tree) {
    list.setTree(tree);
    list.setShowHeader(true);
    list.setTreeLines(tree);
    list.setRowSpacing(1);
    list.setColumnSpacing(10);
    list.setPaintRowSpaces(true);
    list.setPaintColumnSpaces(true);
    list.setSelectable(false);
    list.setColumnSizing(ColumnSizing::FullFixed);
    list.setClickExpand(tree);
}

// Unpacks three counts of 8 bits each, the highest first: 0x010203 is written "(1,2,3)" after the
// origin. Bits 24 and above are not shown.
std::string specificityText(std::string_view origin, uint32_t s) {
    return std::string(origin) + " (" + std::to_string((s >> 16) & 0xFF) + "," +
           std::to_string((s >> 8) & 0xFF) + "," + std::to_string(s & 0xFF) + ")";
}

} // namespace

// Tries each start position in turn: "GIN-t" is found in "Margin-Top" at i = 3. Both rebuilds rely
// on the empty needle matching, since an empty search field must keep every row.
bool containsAsciiFolded(std::string_view haystack, std::string_view needle) {
    if (needle.empty()) return true;
    if (needle.size() > haystack.size()) return false;
    for (size_t i = 0; i + needle.size() <= haystack.size(); ++i) {
        size_t k = 0;
        while (k < needle.size() && lowerAscii(haystack[i + k]) == lowerAscii(needle[k])) ++k;
        if (k == needle.size()) return true;
    }
    return false;
}

// ---- the rule rows ----

const CSSRuleRow* ItemSourceCSSRules::rowOf(const ItemIndex& index) const {
    // Keys are row numbers plus one, so 0 stands for no row and five rows have the keys 1 to 5.
    // The root and indices of other sources give null, which callers must check. The pointer goes
    // into `rows` and is lost at the next rebuild.
    if (index.source != this || index.isRoot() || index.itemKey == 0 || index.itemKey > rows.size())
        return nullptr;
    return &rows[size_t(index.itemKey - 1)];
}

// The key holds the place in `rows`, while the index's row field holds the position among
// siblings; the two differ as soon as a rule has declarations. A row out of range, such as the
// parent -1 of a top-level row, gives an empty index.
ItemIndex ItemSourceCSSRules::indexOfRow(int32_t row) {
    if (row < 0 || size_t(row) >= rows.size()) return {};
    return {uint64_t(row) + 1, this, rows[size_t(row)].position, 0};
}

// The reset brackets the whole change, so viewers are told that their old indices are void. A null
// widget leaves the list empty.
void ItemSourceCSSRules::rebuild(QVWidget* widget) {
    beginReset();
    rows.clear();
    topLevel.clear();
    if (widget) build(*widget);
    endReset();
}

// Writes each kept rule directly followed by its kept declarations, so that a rule needs only
// firstChild and childCount to name its children. Example: a heading in row 0 and a rule with two
// declarations give the rule row 1, firstChild 2 and the declarations rows 2 and 3, with topLevel
// {0, 1}.
void ItemSourceCSSRules::build(QVWidget& widget) {
    std::vector<css::MatchedRuleRow> dump;
    css::dumpMatchedRules(widget, dump);
    const std::string_view f = filterText.sv();
    jx::ImmutableString pendingHeading, lastFrom;
    bool first = true;
    for (const css::MatchedRuleRow& rule : dump) {
        // A heading is only remembered here and is added once a rule of its group passes the
        // filter, so a group without matches shows no heading. Groups are told apart by text
        // alone: neighbouring ancestors with the same text share one heading.
        if (!rule.inheritedFrom.empty() && (first || rule.inheritedFrom.sv() != lastFrom.sv()))
            pendingHeading =
                jx::ImmutableString(("Inherited from " + std::string(rule.inheritedFrom.sv())).c_str());
        first = false;
        lastFrom = rule.inheritedFrom;
        // A match in the selector keeps all declarations of the rule; otherwise each declaration
        // has to match by its name or value.
        const bool ruleMatches = containsAsciiFolded(rule.selector.sv(), f);
        std::vector<CSSRuleRow> kept;
        for (const css::StylePropertyRow& d : rule.properties) {
            CSSRuleRow row;
            row.kind = CSSRuleRow::kDeclaration;
            // The flags' meaning depends on the dump: here flagA marks !important, flagB an
            // overridden declaration and flagC a colour, while in the computed dump flagA marks a
            // colour.
            row.overridden = d.flagB, row.hasColor = d.flagC, row.color = d.color;
            row.text1 = jx::ImmutableString(std::string(d.name).c_str());
            // The mark becomes part of the text before the filter is tested, so a search for
            // "important" finds these declarations.
            row.text2 =
                d.flagA ? jx::ImmutableString((std::string(d.value.sv()) + " !important").c_str()) : d.value;
            if (ruleMatches || containsAsciiFolded(row.text1.sv(), f) ||
                containsAsciiFolded(row.text2.sv(), f))
                kept.push_back(row);
        }
        // A rule whose selector matches is listed even when it has no declarations.
        if (!ruleMatches && kept.empty()) continue;
        if (!pendingHeading.empty()) {
            CSSRuleRow heading;
            // Taken before the push, so position is the row's own place in topLevel; the sibling
            // methods count from it.
            heading.position = int32_t(topLevel.size());
            heading.text1 = pendingHeading;
            topLevel.push_back(int32_t(rows.size()));
            rows.push_back(heading);
            pendingHeading = jx::ImmutableString();
        }
        // Read after a heading may have been added, since that shifts the rule by one row. The
        // declarations get their parent only below, because this number is not known while they
        // are collected.
        const int32_t ruleRow = int32_t(rows.size());
        CSSRuleRow r;
        r.kind = CSSRuleRow::kRule;
        r.position = int32_t(topLevel.size());
        r.text1 = rule.selector;
        r.text2 = jx::ImmutableString(specificityText(rule.origin, rule.specificity).c_str());
        r.firstChild = kept.empty() ? -1 : ruleRow + 1;
        r.childCount = int32_t(kept.size());
        topLevel.push_back(ruleRow);
        rows.push_back(r);
        for (size_t i = 0; i < kept.size(); ++i) {
            kept[i].parent = ruleRow;
            kept[i].position = int32_t(i);
            rows.push_back(kept[i]);
        }
    }
}

// An index without a row gives an empty value. Headings leave text2 empty, so their second column
// is blank.
jx::Variant ItemSourceCSSRules::getItemValue(ItemIndex index, int32_t column) {
    const CSSRuleRow* row = rowOf(index);
    if (!row) return {};
    return jx::Variant::fromString(jx::ImmutableString(column == 0 ? row->text1 : row->text2));
}

void ItemSourceCSSRules::describeColumn(int32_t column, ColumnInfo& out) {
    ItemSource::describeColumn(column, out);
    describePropertyValueColumns(column, out);
}

// The overridden mark is applied to declarations only. The second column of a heading still gets a
// label, without class or text, so that nothing of a reused cell shows through.
QVWidget* ItemSourceCSSRules::createItemWidget(ItemIndex index, int32_t column, QVWidget* reuse,
                                               ItemSourceViewer* viewer, int32_t& extra) {
    const CSSRuleRow* row = rowOf(index);
    if (!row) return ItemSource::createItemWidget(index, column, reuse, viewer, extra);
    const bool over = row->overridden != 0;
    switch (row->kind) {
    case CSSRuleRow::kHeading:
        return column == 0 ? classedLabel(reuse, "css-inspect-section", false, row->text1)
                           : classedLabel(reuse, nullptr, false, jx::ImmutableString());
    case CSSRuleRow::kRule:
        return column == 0 ? classedLabel(reuse, "css-inspect-selector", false, row->text1)
                           : classedLabel(reuse, "css-inspect-origin", false, row->text2);
    default:
        if (column == 0) return classedLabel(reuse, "css-inspect-prop", over, row->text1);
        if (row->hasColor) return swatchAndValue(row->color, over, row->text2);
        return classedLabel(reuse, "css-inspect-value", over, row->text2);
    }
}

// The sibling, first and last child methods all end here, so this is where their range is checked:
// a negative or too large n gives an empty index. Headings and declarations have no children.
ItemIndex ItemSourceCSSRules::childAt(int32_t n, ItemIndex parent) {
    if (parent.source != this || n < 0) return {};
    // Top-level rows are not adjacent in `rows`, hence the extra table: with topLevel {0, 1, 4}, n
    // = 2 leads to row 4, past the declarations in rows 2 and 3.
    if (parent.isRoot()) return size_t(n) < topLevel.size() ? indexOfRow(topLevel[size_t(n)]) : ItemIndex{};
    const CSSRuleRow* row = rowOf(parent);
    if (!row || row->kind != CSSRuleRow::kRule || n >= row->childCount) return {};
    return indexOfRow(row->firstChild + n);
}

// Steps by position within the parent, which is the rule for a declaration and the root for
// headings and rules.
ItemIndex ItemSourceCSSRules::nextSibling(ItemIndex index) {
    const CSSRuleRow* row = rowOf(index);
    if (!row) return {};
    return row->kind == CSSRuleRow::kDeclaration ? childAt(row->position + 1, indexOfRow(row->parent))
                                                 : childAt(row->position + 1, rootIndex());
}

// For the first sibling this asks for position -1, which childAt answers with an empty index.
ItemIndex ItemSourceCSSRules::previousSibling(ItemIndex index) {
    const CSSRuleRow* row = rowOf(index);
    if (!row) return {};
    return row->kind == CSSRuleRow::kDeclaration ? childAt(row->position - 1, indexOfRow(row->parent))
                                                 : childAt(row->position - 1, rootIndex());
}

// A heading is a sibling of the rules listed under it, not their parent, so both kinds report the
// root.
ItemIndex ItemSourceCSSRules::parentOf(ItemIndex index) {
    const CSSRuleRow* row = rowOf(index);
    if (!row) return {};
    return row->kind == CSSRuleRow::kDeclaration ? indexOfRow(row->parent) : rootIndex();
}

ItemIndex ItemSourceCSSRules::firstChild(ItemIndex parent) {
    return childAt(0, parent);
}

// Without children this asks for child -1 and so gets an empty index.
ItemIndex ItemSourceCSSRules::lastChild(ItemIndex parent) {
    return childAt(childCount(parent) - 1, parent);
}

// An index of another source counts as having no children.
int32_t ItemSourceCSSRules::childCount(ItemIndex parent) {
    if (parent.source != this) return 0;
    if (parent.isRoot()) return int32_t(topLevel.size());
    const CSSRuleRow* row = rowOf(parent);
    return row && row->kind == CSSRuleRow::kRule ? row->childCount : 0;
}

bool ItemSourceCSSRules::hasChildren(ItemIndex parent) {
    return childCount(parent) > 0;
}

// ---- the computed rows ----

void ItemSourceCSSComputed::rebuild(QVWidget* widget) {
    // The dump is taken before the reset begins, so only the exchange of rows lies inside it. A
    // null widget gives an empty list.
    std::vector<css::StylePropertyRow> dump;
    if (widget) css::dumpComputedStyleProperties(*widget, dump);
    beginReset();
    rows.clear();
    for (const css::StylePropertyRow& d : dump) {
        if (!containsAsciiFolded(d.name, filterText.sv()) &&
            !containsAsciiFolded(d.value.sv(), filterText.sv()))
            continue;
        // The values follow the member order of CSSComputedRow, so reordering its fields means
        // changing this line too.
        rows.push_back({jx::ImmutableString(std::string(d.name).c_str()), d.value, d.flagA, d.color});
    }
    endReset();
}

jx::Variant ItemSourceCSSComputed::getItemValue(ItemIndex index, int32_t column) {
    const CSSComputedRow* row = rowOf(index);
    if (!row) return {};
    return jx::Variant::fromString(jx::ImmutableString(column == 0 ? row->name : row->value));
}

void ItemSourceCSSComputed::describeColumn(int32_t column, ColumnInfo& out) {
    ItemSource::describeColumn(column, out);
    describePropertyValueColumns(column, out);
}

QVWidget* ItemSourceCSSComputed::createItemWidget(ItemIndex index, int32_t column, QVWidget* reuse,
                                                  ItemSourceViewer* viewer, int32_t& extra) {
    const CSSComputedRow* row = rowOf(index);
    if (!row) return ItemSource::createItemWidget(index, column, reuse, viewer, extra);
    // Colour cells are built new each time; the other cells go through classedLabel and can reuse
    // theirs.
    if (column == 1 && row->hasColor) return swatchAndValue(row->color, false, row->value);
    return column == 0 ? classedLabel(reuse, "css-inspect-prop", false, row->name)
                       : classedLabel(reuse, "css-inspect-value", false, row->value);
}

// ---- the panels ----

CSSStylesPanel::CSSStylesPanel() {
    // The hook creates the children, so it has to run before the lookups below. The null checks
    // there let a panel exist without them.
    if (loadHook) loadHook(this, kStylesLayout);
    rulesList = jx::typedObjectCast<QVListView>(getWidget(QVID("css_styles")));
    boxModel = jx::typedObjectCast<CSSBoxModelView>(getWidget(QVID("css_box_model")));
    if (auto* filter = jx::typedObjectCast<QVEditField>(getWidget(QVID("css_styles_filter"))))
        filter->setEditType(int32_t(EditType::Search));
    if (rulesList) {
        setUpPanelList(*rulesList, true);
        rulesList->setSource(&rulesSource);
        rulesList->expandNewRows = true;
    }
}

// rulesSource is a member and is destroyed right after this body, before the base class, so the
// list must let go of it here.
CSSStylesPanel::~CSSStylesPanel() {
    if (rulesList) rulesList->setSource(nullptr);
}

// The widget is kept so that a later filter change can rebuild for it. Expanding follows the
// rebuild because it has to act on the new rows.
void CSSStylesPanel::setWidget(QVWidget* widget) {
    inspected = widget;
    rulesSource.rebuild(widget);
    if (rulesList) rulesList->expandAll(false);
    if (boxModel) boxModel->setWidget(widget);
}

bool CSSStylesPanel::onEvent(WidgetEvent& event) {
    if (event.type != kEventChanged || !event.target || event.target->id != QVID("css_styles_filter"))
        return QVResourceWidget::onEvent(event);
    // Stored before the rebuild, which reads it. The box-model view is left alone, as its numbers
    // do not depend on the filter.
    rulesSource.filterText = event.target->getText();
    rulesSource.rebuild(inspected.get());
    if (rulesList) rulesList->expandAll(false);
    return true;
}

CSSComputedPanel::CSSComputedPanel() {
    if (loadHook) loadHook(this, kComputedLayout);
    computedList = jx::typedObjectCast<QVListView>(getWidget(QVID("css_computed")));
    boxModel = jx::typedObjectCast<CSSBoxModelView>(getWidget(QVID("css_box_model")));
    if (auto* filter = jx::typedObjectCast<QVEditField>(getWidget(QVID("css_computed_filter"))))
        filter->setEditType(int32_t(EditType::Search));
    if (computedList) {
        setUpPanelList(*computedList, false);
        computedList->setSource(&computedSource);
    }
}

// Detached for the same reason as in CSSStylesPanel: the source member goes before the base class.
CSSComputedPanel::~CSSComputedPanel() {
    if (computedList) computedList->setSource(nullptr);
}

void CSSComputedPanel::setWidget(QVWidget* widget) {
    inspected = widget;
    computedSource.rebuild(widget);
    if (boxModel) boxModel->setWidget(widget);
}

// Only a change of this panel's own search field is handled; everything else goes to the base
// class. The computed list is flat, so nothing is expanded after the rebuild.
bool CSSComputedPanel::onEvent(WidgetEvent& event) {
    if (event.type != kEventChanged || !event.target || event.target->id != QVID("css_computed_filter"))
        return QVResourceWidget::onEvent(event);
    computedSource.filterText = event.target->getText();
    computedSource.rebuild(inspected.get());
    return true;
}

} // namespace qv
