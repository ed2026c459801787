#pragma once
// A widget with one property of every editable kind for the property
// editor tests, plus the inspector fixture: a property tree over it and
// editors bound to its rows the way the tree binds them, placed in a
// viewport so that they take focus, keys and pointer input.
#include <cstdint>
#include <string>

#include "devtools/inspector/property_editors.h"
#include "devtools/inspector/property_tree_source.h"
#include "ui/properties/enum_types.h"
#include "ui/widgets/tests/widget_test_fixture.h"

namespace qv::test {

// A compound inside a compound: the inner fields' rows are detached.
struct Inner {
    int32_t n = 0;
};
struct Outer {
    Inner in;
    int32_t k = 0;
};

class Knob : public QVWidget {
    QVOBJECT(Knob, QVWidget)

public:
    PropertyTable* getProperties() override;

    bool lit = false;
    bool armed = false;
    bool latched = false;
    jx::ImmutableString label;
    jx::ImmutableString file;
    QVID tag;
    int32_t steps = 0;
    double ratio = 0;
    jx::Color tint = jx::Color::fromPacked(0xff00ff00u);
    TextAlign align = TextAlign::Left;
    TextAlign facing = TextAlign::Right;
    jx::ImmutableString note;
    Gravity gravity = Gravity::None;
    // The width: unset (-5555) reads none, its effective value 77.
    int32_t width = kUnsetLength;
    bool tagReadable = true;
    Outer outer;
};

class EditorTest : public AnimatedWidgetsTest {
protected:
    EditorTest() { source.setWidget(&knob); }
    ~EditorTest() override { source.setWidget(nullptr); }

    // The top-level row whose name reads `name`.
    ItemIndex rowNamed(const std::string& name, ItemIndex parent = {});
    // An editor of class E bound to the row named `name`, in the panel.
    template <class E> E* editorFor(const std::string& name, ItemIndex parent = {}) {
        const ItemIndex i = rowNamed(name, parent);
        EXPECT_TRUE(i.isValid()) << name;
        E* e = place<E>(panel, {10, 10, 300, 24});
        bindTo(e, i);
        return e;
    }
    void bindTo(PropertyEditorBase* e, const ItemIndex& i);
    void typeText(const char* text) {
        for (const char* p = text; *p; ++p) {
            core.postChar(main, uint8_t(*p), 0, 0);
            core.drainInputQueue();
        }
    }
    void pressEnter() {
        key(key::kEnter, true);
        key(key::kEnter, false);
    }
    void focus(QVWidget* w) { QVWidget::setFocusedWidget(w, 0); }

    Knob knob;
    PropertyTreeItemSource source;
};

} // namespace qv::test
