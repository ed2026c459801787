#pragma once
// The context menus of the text areas and the edit fields as the text
// library sees them: lists of items kept for the UI context's lifetime, and
// a menu window the menus library makes through one hook it installs at
// start-up. Without a maker no menu opens, but the items are still filled
// and flagged.
#include <cstdint>
#include <vector>

#include "base/immutable_string.h"
#include "base/text_id.h"
#include "ui/core/widget_types.h"

namespace qv {

class QVWidget;
struct StyleRun;

struct TextAreaMenuItem {
    enum : uint32_t { kDisabled = 0x20, kHidden = 0x40 };
    jx::ImmutableString text;
    QVID id;
    uint32_t flags = 0;
    bool separator = false;
};

// A popup menu window of the menus library, owned by the widget it opens for.
class TextAreaMenuWindowI {
public:
    virtual ~TextAreaMenuWindowI() = default;
    // Opens at a point of the owner's coordinates; a chosen item comes back
    // to the owner as a Click whose target id is the menu's id.
    virtual void open(WidgetPoint at, const std::vector<TextAreaMenuItem>& items) = 0;
};

struct TextAreaMenuMakers {
    // A menu window with an id for a widget; null when none can be made.
    TextAreaMenuWindowI* (*make)(QVWidget* owner, QVID menuId) = nullptr;
};
inline TextAreaMenuMakers& textAreaMenuMakers() {
    static TextAreaMenuMakers makers;
    return makers;
}

// The UI context's text-area record: the context menu's items (empty until
// the first menu fills them) and the scratch every text area of the
// context paints with (style runs, a line's byte-to-glyph map and the
// first byte of each glyph), reused from paint to paint.
struct TextAreaMenuState {
    std::vector<TextAreaMenuItem> items;
    std::vector<StyleRun> styleRuns[2];
    std::vector<int32_t> glyphMap;
    std::vector<int32_t> glyphFirstByte;
};
// The calling thread's record, made on first use; null without a context.
TextAreaMenuState* textAreaMenuState();

// The UI context's edit-field record: the items of every edit field's
// context menu (empty until the first menu fills them).
struct EditContextMenuState {
    std::vector<TextAreaMenuItem> items;
};
// The calling thread's record, kept beside the text areas' one; null without a context.
EditContextMenuState* editContextMenuState();
// A menu command's text from the string table by its id; the fallback without one.
jx::ImmutableString textMenuCommandText(const char* id, const char* fallback);

} // namespace qv
