// The editor's menu opener hook.
#include "instrument_ui/editor_menu.h"

#include <atomic>

namespace qv {

namespace {
std::atomic<EditorMenuOpener> menuOpener{nullptr};
}

void setEditorMenuOpener(EditorMenuOpener opener) {
    menuOpener.store(opener);
}

bool openEditorMenu(const MenuOpenRequest& request) {
    const EditorMenuOpener opener = menuOpener.load();
    return opener && request.items && opener(request);
}

} // namespace qv
