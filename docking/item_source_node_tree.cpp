/*
 * Turns a tree of nodes into rows and cells for an item viewer. An index carries its node's
 * address as the key, so nodeOf gets from index to node with a cast, and the cell, child and
 * parent queries all start there. The text of a cell is made in getItemValue; createItemWidget
 * puts that text into a label or a swatch row, and reuses the widget it is handed when its shape
 * fits.
 */
#include "docking/item_source_node_tree.h"

#include <cstdio>

#include "base/c_numbers.h"
#include "base/node_tree.h"
#include "base/process_services.h"
#include "ui/core/box_layout.h"
#include "ui/css/color_expr.h"
#include "ui/editors/color_swatch.h"
#include "ui/text/label.h"

namespace qv {

namespace {

constexpr const char* kHeaders[ItemSourceNodeTree::kColumns] = {"Name", "Value", "ln", "t", "v"};

uint64_t keyOf(const QVNode* node) {
    return uint64_t(uintptr_t(node));
}

// The text of a node's value: a text as it stands, the first element of a
// list when that is a text, else nothing.
jx::ImmutableString valueText(const QVNode& node) {
    const jx::Variant& v = node.value();
    if (v.type() == jx::kVariantString) return v.stringRef();
    if (const jx::VariantArray* list = v.getArray(); list && list->count() > 0)
        if (const jx::Variant* first = list->get(0); first && first->type() == jx::kVariantString)
            return first->stringRef();
    return {};
}

// The line column passes a format with one number, and printf ignores the surplus b. The longest
// pair, two numbers of 11 characters with braces, comma and space, takes 26 characters and so fits
// the buffer.
jx::ImmutableString formatted(const char* format, int32_t a, int32_t b) {
    char buffer[32];
    jx::snprintfC(buffer, sizeof buffer, format, a, b);
    return jx::ImmutableString(buffer);
}

QVLabel* squeezableLabel() {
    auto* label = new QVLabel;
    label->setSqueezable(true);
    label->setTextAlign(1);
    return label;
}

QVLabel* labelFor(QVWidget* reuse) {
    if (auto* label = reuse ? jx::typedObjectCast<QVLabel>(reuse) : nullptr) return label;
    return squeezableLabel();
}

// A recycled swatch row: a box whose first child is a swatch and whose
// last is a label.
QVBoxLayout* swatchRowOf(QVWidget* reuse) {
    // These checks are what lets createItemWidget cast the first child to a swatch without testing
    // it again; a widget that fails one of them leads to a new row.
    auto* box = reuse ? jx::typedObjectCast<QVBoxLayout>(reuse) : nullptr;
    if (!box || !box->firstChild() || !box->lastChild()) return nullptr;
    if (!jx::typedObjectCast<QVColorSwatch>(box->firstChild())) return nullptr;
    if (!jx::typedObjectCast<QVLabel>(box->lastChild())) return nullptr;
    return box;
}

QVBoxLayout* newSwatchRow() {
    auto* box = new QVBoxLayout;
    box->setMainAxisAlign(0);
    box->setCrossAxisSize(2);
    auto* swatch = new QVColorSwatch;
    LayoutParams params;
    params.minWidth = 40;
    params.prefWidth = 40;
    params.prefHeight = 10;
    swatch->setLayoutParams(params);
    // Swatch first and label last is the order swatchRowOf looks for when the row comes back for
    // reuse.
    box->insertChild(swatch, false, nullptr, 0);
    box->insertChild(squeezableLabel(), false, nullptr, 0);
    return box;
}

} // namespace

ItemSourceNodeTree::~ItemSourceNodeTree() {
    // Done in this destructor, while the overrides of this class can still be called; in the base
    // destructor virtual calls no longer reach them.
    detachViewers();
}

QVNode* ItemSourceNodeTree::nodeOf(const ItemIndex& index) const {
    // A key has a meaning only within its own source, so an index of another source is turned down
    // before its key is read as an address.
    if (!root_ || !index.isValid() || index.source != this) return nullptr;
    if (index.isRoot() || index.itemKey == 0) return root_;
    // No lookup confirms the key, so an index may be used only as long as its node exists.
    return reinterpret_cast<QVNode*>(uintptr_t(index.itemKey));
}

jx::Variant ItemSourceNodeTree::getItemValue(ItemIndex index, int32_t column) {
    jx::Variant out;
    const QVNode* node = nodeOf(index);
    if (!node || column < 0 || column >= kColumns) return out;
    const jx::TextPosition& p = const_cast<QVNode*>(node)->position();
    switch (column) {
    case 0:
        out.setString(jx::ImmutableString(node->nameView()));
        break;
    case 1:
        out.setString(valueText(*node));
        break;
    case 2:
        out.setString(formatted("%d", p.line, 0));
        break;
    case 3:
        // The second number is one past the last character: a name of 5 characters at offset 12
        // shows as {12, 17}.
        out.setString(formatted("{%d, %d}", p.nameOffset, p.nameOffset + p.nameLength));
        break;
    default:
        out.setString(formatted("{%d, %d}", p.valueOffset, p.valueOffset + p.valueLength));
        break;
    }
    return out;
}

void ItemSourceNodeTree::describeColumn(int32_t column, ColumnInfo& out) {
    if (column >= 0 && column < kColumns) out.name = jx::ImmutableString(kHeaders[column]);
    out.setExpand(column == 0);
}

QVWidget* ItemSourceNodeTree::createItemWidget(ItemIndex index, int32_t column, QVWidget* reuse,
                                               ItemSourceViewer*, int32_t&) {
    QVNode* node = nodeOf(index);
    if (!node) return nullptr;
    const jx::Variant value = getItemValue(index, column);
    const jx::ImmutableString text =
        value.type() == jx::kVariantString ? value.stringRef() : jx::ImmutableString();
    uint32_t colour = 0;
    // The column test comes first, so the other columns never evaluate their node as a colour.
    if (column == 1 && css::ColorExpr::evaluate(colour, node, processLogger())) {
        QVBoxLayout* row = swatchRowOf(reuse);
        if (!row) row = newSwatchRow();
        static_cast<QVColorSwatch*>(row->firstChild())->setColor(jx::Color::fromPacked(colour));
        row->lastChild()->setText(text);
        return row;
    }
    QVLabel* label = labelFor(reuse);
    label->setText(text);
    return label;
}

ItemIndex ItemSourceNodeTree::childAt(int32_t row, ItemIndex parent) {
    const QVNode* p = nodeOf(parent);
    // The range test also covers lastChild on a childless parent, which asks for row -1 and gets
    // the default index.
    if (!p || row < 0 || row >= p->children().count()) return {};
    return {keyOf(p->children().at(row)), this, row, 0};
}

ItemIndex ItemSourceNodeTree::parentOf(ItemIndex index) {
    const QVNode* node = nodeOf(index);
    if (!node || node == root_) return {};
    QVNode* parent = node->parent();
    // A child of the root answers with rootIndex() and not with a key made from the root's
    // address.
    if (!parent || parent == root_) return rootIndex();
    const QVNode* grand = parent->parent();
    // An index also holds its row, so the parent has to be found among its own siblings: a parent
    // that is the third child gets row 2. Row 0 stands in when the search finds nothing.
    const int32_t row = grand ? grand->children().indexOf(parent) : 0;
    return {keyOf(parent), this, row < 0 ? 0 : row, 0};
}

int32_t ItemSourceNodeTree::childCount(ItemIndex parent) {
    const QVNode* p = nodeOf(parent);
    return p ? p->children().count() : 0;
}

} // namespace qv
