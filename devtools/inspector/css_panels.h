#pragma once
// The Widget Tree page's CSS tabs. CSSStylesPanel ("CSS Styles") lists
// the rules that match the selected widget, each with its origin and
// specificity and its declarations (overridden ones struck through), then
// the inherited ones of its ancestors under "Inherited from" headings.
// CSSComputedPanel ("CSS Computed") lists the computed values. Both are
// filtered by a search field and show the box-model view.
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/immutable_string.h"
#include "devtools/inspector/item_source_templates.h"
#include "ui/core/base_window.h"
#include "ui/core/widget_listener.h"

namespace qv {

class CSSBoxModelView;
class QVListView;

// Whether `needle` occurs in `haystack`, folding only the ASCII letters A
// to Z; an empty needle occurs everywhere.
bool containsAsciiFolded(std::string_view haystack, std::string_view needle);

struct CSSRuleRow {
    enum Kind : uint8_t { kHeading = 0, kRule = 1, kDeclaration = 2 };
    uint8_t kind = kHeading;
    uint8_t overridden = 0;
    uint8_t hasColor = 0;
    uint32_t color = 0;
    int32_t parent = -1;
    int32_t position = 0;
    int32_t firstChild = -1;
    int32_t childCount = 0;
    jx::ImmutableString text1, text2;
};

class ItemSourceCSSRules : public ItemSource {
    QVOBJECT(ItemSourceCSSRules, ItemSource)

public:
    jx::Variant getItemValue(ItemIndex index, int32_t column) override;
    int32_t getColumnCount() override { return 2; }
    void describeColumn(int32_t column, ColumnInfo& out) override;
    QVWidget* createItemWidget(ItemIndex index, int32_t column, QVWidget* reuse, ItemSourceViewer* viewer,
                               int32_t& extra) override;
    ItemIndex childAt(int32_t row, ItemIndex parent) override;
    ItemIndex nextSibling(ItemIndex index) override;
    ItemIndex previousSibling(ItemIndex index) override;
    ItemIndex parentOf(ItemIndex index) override;
    ItemIndex firstChild(ItemIndex parent) override;
    ItemIndex lastChild(ItemIndex parent) override;
    int32_t childCount(ItemIndex parent) override;
    bool hasChildren(ItemIndex parent) override;

    void rebuild(QVWidget* widget);
    const CSSRuleRow* rowOf(const ItemIndex& index) const;

    jx::ImmutableString filterText;
    std::vector<CSSRuleRow> rows;
    std::vector<int32_t> topLevel;

private:
    void build(QVWidget& widget);
    ItemIndex indexOfRow(int32_t row);
};

struct CSSComputedRow {
    jx::ImmutableString name, value;
    uint8_t hasColor = 0;
    uint32_t color = 0;
};

class ItemSourceCSSComputed : public ItemSourceVectorT<CSSComputedRow> {
    QVOBJECT(ItemSourceCSSComputed, ItemSourceVectorT<CSSComputedRow>)

public:
    jx::Variant getItemValue(ItemIndex index, int32_t column) override;
    int32_t getColumnCount() override { return 2; }
    void describeColumn(int32_t column, ColumnInfo& out) override;
    QVWidget* createItemWidget(ItemIndex index, int32_t column, QVWidget* reuse, ItemSourceViewer* viewer,
                               int32_t& extra) override;
    void rebuild(QVWidget* widget);

    jx::ImmutableString filterText;
};

class CSSStylesPanel : public QVResourceWidget {
    QVOBJECT(CSSStylesPanel, QVResourceWidget)

public:
    CSSStylesPanel();
    ~CSSStylesPanel() override;
    bool onEvent(WidgetEvent& event) override;
    void setWidget(QVWidget* widget);

    ItemSourceCSSRules rulesSource;
    WidgetSafePtrT<QVWidget> inspected;
    QVListView* rulesList = nullptr;
    CSSBoxModelView* boxModel = nullptr;
};

class CSSComputedPanel : public QVResourceWidget {
    QVOBJECT(CSSComputedPanel, QVResourceWidget)

public:
    CSSComputedPanel();
    ~CSSComputedPanel() override;
    bool onEvent(WidgetEvent& event) override;
    void setWidget(QVWidget* widget);

    ItemSourceCSSComputed computedSource;
    WidgetSafePtrT<QVWidget> inspected;
    QVListView* computedList = nullptr;
    CSSBoxModelView* boxModel = nullptr;
};

} // namespace qv
