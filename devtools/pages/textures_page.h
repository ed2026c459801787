#pragma once
// PageTextures: the debug window's "Textures" tab. Every texture that the
// draw context holds, as a sortable table that follows the context frame by
// frame; the selected texture in a zoomable view over a choosable
// background; the count and memory of all textures; and "Save Atlas",
// which writes the texture atlas to a PNG file.
#include <cstdint>

#include "base/slot.h"
#include "devtools/pages/texture_source.h"
#include "platform/file_dialog_request.h"
#include "ui/core/base_window.h"
#include "ui/core/touch_input.h"

namespace qv {

class QVLabel;
class QVListView;
class QVSlider;
class TextureBackgroundButton;
class TextureScrollContainer;
class TextureAtlas;

class PageTextures : public QVWindowPanel {
    QVOBJECT(PageTextures, QVWindowPanel)

public:
    static constexpr uint16_t kNoTexture = 0xFFFF;
    static constexpr double kDoubleTapSeconds = 0.5;

    PageTextures();
    ~PageTextures() override;

    bool onEvent(WidgetEvent& event) override;

    void refreshList();
    void selectTexture(uint16_t handle);
    // Between 100 % and the zoom at which the whole texture fits, animated.
    void doubleTap();
    // Opens the save dialog; the chosen path gets the atlas.
    void saveAtlas();

    uint16_t selectedHandle() const { return selected_; }

    TextureSource source;
    TextureScrollContainer* scrollContainer = nullptr;
    QVListView* list = nullptr;
    QVLabel* sizeLabel = nullptr;
    QVLabel* totalLabel = nullptr;
    QVSlider* zoomSlider = nullptr;
    TextureBackgroundButton* backgroundButton = nullptr;
    TouchGestureDecoder gestures;

private:
    // Labels, selection and view from the rows.
    void showRows();
    void onZoomSlider(double value);
    void reselectAfterSort();

    jx::Slot<> refreshSlot_;
    uint16_t selected_ = kNoTexture;
    FileDialogOwnerList dialogOwner_;
};

// Writes the atlas's page as a PNG by its pixel format (RGBA8 as four
// channels, one byte per pixel as grey), rows in the buffer's order,
// through a temporary file renamed into place; false (and no file at the
// path) when it cannot be written.
bool saveAtlasPng(const TextureAtlas& atlas, const char* path);

// The page's resource text.
const char* texturesPageLayoutText();

} // namespace qv
