#pragma once
// The instrument panel's fixed data: the 24 sprite rows of the control sheet
// and the 64 controls of the render drawing with their rectangles, travels
// and legends. Everything the drawing, the plate, the sheet and the preview
// place comes from here, in drawing units (1 unit = 1 plate pixel).
#include <string>
#include <vector>

namespace ostrel_art {

constexpr int kDrawingWidth = 2652;
constexpr int kDrawingHeight = 804;
constexpr int kSheetWidth = 320;
constexpr int kSheetHeight = 6926;
// The part of the drawing the editor shows.
constexpr double kVisibleLeft = 17, kVisibleTop = 5, kVisibleRight = 2635, kVisibleBottom = 790;

struct SpriteRow {
    int sx, sy, sw, sh;  // source rectangle in sheet pixels
    double cellW, cellH; // layout size of the cell
    double bodyW, bodyH; // visible body inside the cell, layout size
    int scale() const { return sw == int(cellW) ? 1 : 2; }
};
extern const SpriteRow kSpriteRows[24];

enum class Kind { Slider, Radio, Toggle, Keyboard };

struct Control {
    std::string id;
    Kind kind = Kind::Slider;
    std::string options;
    std::string param; // radio caps: the parameter key their group shares
    double x = 0, y = 0, w = 0, h = 0;
    bool horizontal = false;
    double travelA = 0, travelB = 0; // thumb centre at value 1 and at value 0
    int index = 0;                   // radio caps
    int paramRow = -1;               // row of the instrument's parameter table
    int sprite = 0;                  // slider thumb row, cap dark row
    double cx() const { return x + w / 2; }
    double cy() const { return y + h / 2; }
    const char* role() const;
};

// The 64 controls in drawing order.
const std::vector<Control>& panelControls();

// The keyboard's first note and key count ("41|44").
constexpr int kFirstNote = 41, kKeyCount = 44;
bool isBlackNote(int note);
int whiteKeyCount();

// The pilot lamp of the power switch (drawn by the cap outside its rectangle).
struct LampPlace {
    double cx, cy, w, h;
};
LampPlace lampOf(const Control& power);

// Thumb length and the slot the thumb runs in (along the axis: from the
// value-1 centre to the value-0 centre).
double thumbLength(const Control& c);

} // namespace ostrel_art
