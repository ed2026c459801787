#pragma once
// PageConfig: the "Config" page of the debug window. The framework's
// tunables (the current widget context's UIConfig) and the input core's
// repaint and vertical-sync flags, as rows of editors under twelve
// collapsible sections. Each editor is bound to its variable through the
// page's binding list, so an edit takes effect at once and two editors of
// one variable follow each other.
#include <cstdint>

#include "devtools/pages/binding_list.h"
#include "ui/core/base_window.h"

namespace qv {

class QVListBox;
class QVListRow;
class QVBoxLayout;
struct UIConfig;
struct Core;

class PageConfig : public QVWindowPanel {
    QVOBJECT(PageConfig, QVWindowPanel)

public:
    PageConfig();
    // Clears the bindings before the editors go.
    ~PageConfig() override;

    // The editors' bindings do the work; the page handles nothing itself.
    bool onEvent(WidgetEvent& event) override;

    BindingList bindings;

private:
    void build(UIConfig& config, Core* core);
    void buildWindowSection(UIConfig& config);
    void buildInputSections(UIConfig& config);
    void section(const char* title);
    QVListRow* row(const char* label);
    // A horizontal box in the row that holds a number editor or easing select.
    QVBoxLayout* holder(QVListRow* row);
    // `overlay` rows set how the frame counter is drawn over every viewport.
    template <class T> void check(const char* label, T& variable, bool overlay = false);
    template <class T>
    void integer(const char* label, T& variable, int32_t min, int32_t max, bool overlay = false);
    void real(const char* label, double& variable, double min, double max);
    void slider(const char* label, double& variable, double min, double max);
    void easing(const char* label, uint32_t& variable);

    QVListBox* list_ = nullptr;
    QVWidget* sectionRows_ = nullptr;
};

// The page's resource text.
const char* configPageLayoutText();

} // namespace qv
