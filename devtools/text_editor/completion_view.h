#pragma once
// The completion popup: the controller's visible candidates under the
// owner's caret, one row each (kind icon, label, dimmed detail), the typed
// text highlighted, a documentation window beside the popup for the
// selected candidate, and a grip on the popup's right edge that widens or
// narrows it ("--suggest-resizer" colours the grip's bar). Built on the
// drop-down machinery of combo boxes. UI thread only.
#include <cstdint>
#include <functional>
#include <vector>

#include "devtools/text_editor/completion_model.h"
#include "ui/menus/combo_box.h"

namespace qv {

class QVTextArea;

// The rows: label text, detail as the second text, the kind's icon id.
class CompletionItemSource : public StringItemSource {
    QVOBJECT(CompletionItemSource, StringItemSource)

public:
    QVWidget* createItemWidget(ItemIndex index, int32_t column, QVWidget* reuse, ItemSourceViewer* viewer,
                               int32_t& extra) override;

    CompletionViewStyle style;
};

// The popup window with the resize grip on its right edge.
class CompletionMenuWindow : public QVMenuWindowDropDown {
    QVOBJECT(CompletionMenuWindow, QVMenuWindowDropDown)

public:
    static constexpr int32_t kResizeCursor = 27;
    static constexpr uint32_t kDefaultResizerColour = 0xFFC88258u;

    CompletionMenuWindow(QVWidget* anchor, QVID id, int32_t options)
        : QVMenuWindowDropDown(anchor, id, options) {}

    bool onEvent(WidgetEvent& event) override;
    void onPaintChildren(DrawList& painter, PaintProps& props) override;
    void onCaptureChanged(bool captured) override;
    CursorInfo getCursor() override;
    int32_t hitTest(WidgetPoint point, bool touch) override;

    bool isOnResizer(int32_t x) const;
    // Widens or narrows the window to x (at least 120, and 4 short of its
    // parent's right edge) and reports the new width.
    void resizeTo(int32_t x);

    // Told the new width in device pixels.
    std::function<void(int32_t)> onResize;
    float resizerHighlight = 0;
    bool resizing = false;
    bool hoverOnResizer = false;

private:
    int32_t scaled(int32_t design) const;
};

class CompletionViewMenu : public DropdownSelectItemViewer, public ICompletionView {
public:
    using ChoiceCallback = std::function<void(int32_t row)>;

    CompletionViewMenu();
    ~CompletionViewMenu() override;

    void setAnchor(ICompletionAnchor* anchor) { anchor_ = anchor; }
    ICompletionAnchor* anchor() const { return anchor_; }
    void setChoiceCallback(ChoiceCallback callback) { choice_ = std::move(callback); }

    // ---- ICompletionView ----
    void setItems(const CompletionCandidates& candidates, int32_t selected) override;
    void select(int32_t row) override;
    void show() override;
    void hide() override;
    bool isShown() override { return getOpenDropdown() != nullptr; }
    void reposition() override;

    // ---- the drop-down's hooks ----
    void onSelectionChanged(bool notify) override;
    void onDropdownEnded(QVMenuWindowDropDown* window) override;
    void onDropdownCreated(QVMenuWindowDropDown* window) override;
    QVMenuWindowDropDown* makeDropdownWindow(QVWidget* anchor, int32_t options) override;

    // A click on a popup row chooses it; true when the event concerned the popup.
    bool handleClick(const WidgetEvent& event);
    // The popup's height limit for the room around the anchor (device pixels).
    int32_t maxPopupHeight() const;
    void updateDocWindow();
    void placeDocWindow();

    CompletionItemSource rows;
    jx::ImmutableString highlight;
    int32_t requestedRow = 0;
    // Design pixels; 0 until the user resizes a popup.
    int32_t userWidth = 0;
    std::vector<jx::ImmutableString> documentation;
    bool hasDocumentation = false;
    QVTextArea* docWindow = nullptr;

private:
    // Selects a row without telling the choice callback.
    void selectGuarded(int32_t row);
    void deleteDocWindow();
    int32_t scaled(int32_t design) const;

    ICompletionAnchor* anchor_ = nullptr;
    ChoiceCallback choice_;
    bool guard_ = false;
};

} // namespace qv
