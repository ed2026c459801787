// The cells of the property rows: a typed editor in the value column where
// the registry knows one (reused for the same property when offered), else
// a text cell; and the row widgets' classes and fixed height.
#include "devtools/inspector/property_editor_base.h"
#include "devtools/inspector/property_text_cell.h"
#include "devtools/inspector/property_tree_source.h"
#include "ui/core/widget.h"
#include "ui/properties/enum_types.h"

namespace qv {

// ---- the text cell ----

QVPropertyTextFieldMultiline::QVPropertyTextFieldMultiline() = default;

QVPropertyTextFieldMultiline::~QVPropertyTextFieldMultiline() = default;

// Without a description the base class answers, even when a keyword is set. Both strings are
// printed by explicit length, so the format needs no terminating zero. Description "Outer width"
// with key "width" gives the description, a rule, then "keyword: width".
bool QVPropertyTextFieldMultiline::getTooltipText(jx::ImmutableString& out, QVWidget** ownWindow) {
    if (description.empty()) return QVWidget::getTooltipText(out, ownWindow);
    if (keyword.empty())
        out = description;
    else
        out = jx::formatString("%.*s\n<hr>\nkeyword: %.*s", int(description.length()), description.data(),
                               int(keyword.length()), keyword.data());
    return true;
}

// ---- editors for rows ----

const EditorRegistration* PropertyTreeItemSource::findEditorType(PropertyRowRef ref) {
    // A reference into another tree or to a freed handle gets no editor type, and its record is
    // not read.
    if (ref.tree != &tree_ || !tree_.isRow(ref.handle)) return nullptr;
    return editors_.findRegistration(&row(ref.handle));
}

// Builds a new editor through the registered factory. Null at any step makes createItemWidget fall
// back to the text cell.
PropertyEditorBase* PropertyTreeItemSource::createEditorForRow(PropertyRowRef ref, const ItemIndex& index,
                                                               const EditorRegistration* r) {
    if (ref.tree != &tree_ || !tree_.isRow(ref.handle) || !r || !r->factory) return nullptr;
    const PropertyRow& record = row(ref.handle);
    if (!record.target.property) return nullptr;
    PropertyEditorBase* e = r->factory(record.target.property, record.target);
    if (!e) return nullptr;
    e->itemSource = this;
    e->rowHandle = ref.handle;
    e->bind(record, index.row);
    return e;
}

// Gives the offered widget back only when it already edits the same property with exactly the
// registered editor type. Row, target and limits may differ and are brought up to date here; null
// makes the caller build a new editor.
QVWidget* PropertyTreeItemSource::reuseEditor(QVWidget* offered, const EditorRegistration* r, uint16_t h,
                                              const ItemIndex& index) {
    auto* e = jx::typedObjectCast<PropertyEditorBase>(offered);
    const PropertyRow& record = row(h);
    if (!e || !r || e->target.property != record.target.property || e->getTypeId() != r->editorType)
        return nullptr;
    e->rowHandle = h;
    e->rowNumber = index.row;
    e->target = record.target;
    // Changed limits are configured before the refresh below, so the value is shown under the
    // limits of this row.
    if (record.limitsIndex != e->limitsIndex) {
        e->limitsIndex = record.limitsIndex;
        e->configure();
    }
    // A busy editor keeps what it shows, though its handle, row number and target have already
    // moved on.
    if (!e->isBusy()) e->refresh();
    return e;
}

QVWidget* PropertyTreeItemSource::createItemWidget(ItemIndex index, int32_t column, QVWidget* reuse,
                                                   ItemSourceViewer* viewer, int32_t& extra) {
    const uint16_t h = rowOf(index).handle;
    if (h == kNone || h == tree_.root)
        return ItemSource::createItemWidget(index, column, reuse, viewer, extra);
    const PropertyRow& r = row(h);
    const PropertyBase* p = r.target.property;
    // A row without a property passes this test too, but createEditorForRow returns null for it.
    if (column == 1 && (!p || !(p->hints() & kHintNoInlineEditor))) {
        const EditorRegistration* reg = findEditorType({&tree_, h});
        if (QVWidget* e = reuseEditor(reuse, reg, h, index)) return e;
        if (QVWidget* e = createEditorForRow({&tree_, h}, index, reg)) return e;
    }
    auto* cell = jx::typedObjectCast<QVPropertyTextFieldMultiline>(reuse);
    if (!cell) {
        cell = new QVPropertyTextFieldMultiline();
        cell->setTextAlign(static_cast<int32_t>(TextAlign::Left));
        cell->setSqueezable(true);
        cell->setTextSelect(false);
    }
    // Set on each call, not just for a new cell: a reused one still holds the text and tooltip of
    // the row it showed before.
    cell->setText(getItemString(index, column));
    const bool named = column == 0 && p && !r.isGroup() && !r.flagItemMark;
    cell->description = named ? p->description() : jx::ImmutableString();
    cell->keyword = named ? p->key() : jx::ImmutableString();
    if (r.isGroup() && column == 0) extra = 0;
    return cell;
}

void PropertyTreeItemSource::updateItemWidget(uint32_t, ItemIndex index, QVWidget* widget,
                                              ItemSourceViewer*) {
    const uint16_t h = rowOf(index).handle;
    if (!widget || h == kNone || h == tree_.root) return;
    static const QVID kLevels[] = {QVID("level1"), QVID("level2"), QVID("level3")};
    // A reused widget may come from another depth, so its old level is removed first. Depth 2 then
    // gives "level2", while depth 0 or 4 leaves no level class.
    for (QVID level : kLevels) widget->removeClass(level);
    if (mode_ != kGroupingFlat && row(h).isGroup()) {
        widget->addClass(QVID("property"));
        widget->addClass(QVID("group"));
        // Drops the fixed height that the other branch may have set while the widget served an
        // ordinary row.
        widget->clearLayoutParams();
    } else {
        widget->addClass(QVID("property"));
        widget->removeClass(QVID("group"));
        const int32_t depth = getItemDepth(index);
        if (depth >= 1 && depth <= 3) widget->addClass(kLevels[depth - 1]);
        LayoutParams fixed;
        fixed.minHeight = fixed.prefHeight = fixed.maxHeight = rowHeight_;
        widget->setLayoutParams(fixed);
    }
    widget->flags2 |= QVWidget::kParentBackground;
}

} // namespace qv
