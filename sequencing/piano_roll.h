#pragma once
// QVPianoRoll: the piano-roll editor over an embedded PianoRollDocument. A
// note area with a keyboard on the left, a ruler and an overview strip
// above, a controller lane below (or above) a separator, an optional
// ghost-channel panel and a toolbar. Everything it can be told to do is a
// numbered command (1..179) reached from keys, menus, the toolbar and the
// framework's edit shortcuts. Callbacks to the embedding code are optional.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/function.h"
#include "base/message_queue.h"
#include "base/slot.h"
#include "sequencing/model/piano_roll_document.h"
#include "ui/core/widget.h"

namespace qv {

class MenuItemSource;
class QVEditField;
struct PaintProps;

namespace pianoroll {

// Wakes the UI thread when something a drag waits for is due (the held
// pointer's function, the next step of automatic scrolling): the program
// draws frames only when something asks for one, and the roll's work is
// done in its frame.
class FrameWake : public MessageHandler {
public:
    FrameWake() : MessageHandler(currentMessageQueue()) {}
    void onMessageReceived(Message&) override {}
};

inline constexpr int32_t kCommandCount = 180;
inline constexpr uint32_t kMenuIdBase = 0x5A000000u;

struct Command {
    const char* name = "";
    uint8_t key = 0;
    uint8_t modifiers = 0;
};

// The command table, built once per process on first use.
const Command* commands();
// "" for ids outside the table.
const char* commandName(int32_t id);
// "Ctrl+Shift+M" style; empty for commands without a printable key.
std::string shortcutLabel(int32_t id);
bool commandMatchesKey(int32_t id, int32_t key, int32_t modifiers);
// "%s%d": pitch 60 is "C5", 0 is "C0".
std::string noteName(int32_t pitch);

enum DragMode : uint8_t {
    kDragNone = 0,
    kDragMoveNotes = 1,
    kDragResizeStart = 2,
    kDragResizeEnd = 3,
    kDragStretch = 4,
    kDragDrawLength = 5,
    kDragRectSelect = 6,
    kDragLassoSelect = 7,
    kDragDeleteStroke = 8,
    kDragMuteStroke = 9,
    kDragPaintStroke = 10,
    kDragSliceLine = 11,
    kDragZoomRect = 12,
    kDragPan = 13,
    kDragPlayAtPointer = 14,
    kDragRulerScrub = 15,
    kDragRulerTimeSelect = 16,
    kDragMoveMarker = 17,
    kDragKeyboardAudition = 18,
    kDragKeyboardPitchSelect = 19,
    kDragKeyboardZoom = 20,
    kDragOverviewDrag = 21,
    kDragOverviewLeftEdge = 22,
    kDragOverviewRightEdge = 23,
    kDragScrollbarDrag = 24,
    kDragRowZoomDrag = 25,
    kDragLaneScaleDrag = 26,
    kDragSeparatorDrag = 27,
    kDragLaneFreehand = 28,
    kDragLaneLine = 29,
    kDragLaneFreehandHold = 30,
    kDragLaneTimeSelect = 31,
    kDragLaneInterpolateRange = 32,
    kDragLaneDeleteRange = 33,
    kDragHandleStretch = 34,
};

enum NoteHitPart : int8_t { kHitStartEdge = -1, kHitBody = 0, kHitEndEdge = 1 };

enum Area : int32_t {
    kAreaNone = 0,
    kAreaToolbar = 1,
    kAreaCorner = 2,
    kAreaOverview = 3,
    kAreaRulerCorner = 4,
    kAreaRuler = 5,
    kAreaKeyboard = 6,
    kAreaNoteArea = 7,
    kAreaScrollBar = 8,
    kAreaSeparator = 9,
    kAreaLaneLabel = 10,
    kAreaLane = 11,
    kAreaLaneCorner = 12,
    kAreaGhostPanel = 13,
};

struct ToolbarButton {
    uint16_t command = 0;
    uint8_t kind = 0;
    jx::Rect rect;
};

struct Channel {
    char name[32] = {};
    uint8_t hasNotes = 0;
    uint8_t reserved = 0;
};

struct Script {
    char name[40] = {};
    jx::Function<void(seq::PianoRollDocument*, void*)> callback;
    void* userData = nullptr;
};

struct PatternBuffer {
    std::vector<seq::PianoRollNote> notes;
    int64_t length = 0;
};

struct Palette {
    uint32_t noteAreaBackground = 0, darkRowColor = 0, scaleRowColor = 0, rootRowColor = 0, barShadeColor = 0,
             stepLineColor = 0, beatLineColor = 0, barLineColor = 0, whiteKeyColor = 0, blackKeyColor = 0,
             keyLineColor = 0, keyLabelColor = 0, keyHighlightColor = 0, rulerBackground = 0, textColor = 0,
             rulerTickColor = 0, timeSelectionColor = 0, playheadColor = 0, markerColor = 0,
             markerTextColor = 0, noteTextColor = 0, selectedNoteColor = 0, mutedNoteColor = 0,
             noteOutlineColor = 0, ghostNoteColor = 0, waveformColor = 0, laneBackground = 0,
             laneGuideColor = 0, panelBackground = 0, iconColor = 0, iconActiveColor = 0,
             buttonHoverColor = 0, trackColor = 0, thumbColor = 0, ghostPanelBackground = 0,
             ghostPanelText = 0, ghostSwatchColor = 0, selectionFrameColor = 0, sliceLineColor = 0;
};

// The menu sources of one opened menu and the window that shows them.
struct KeptMenu {
    std::vector<std::unique_ptr<MenuItemSource>> sources;
    WidgetSafePtrT<QVWidget> window;
    KeptMenu();
    ~KeptMenu();
    KeptMenu(KeptMenu&&) noexcept;
    KeptMenu& operator=(KeptMenu&&) noexcept;
};

// Whether a non-empty rectangle holds the point.
bool inRect(const jx::Rect& r, int32_t x, int32_t y);
// The widget context's clock in seconds (0 without a context).
double clockNow();

// The carried cursor file of tool cursor kind 1..10 ("draw" .. "copy").
bool toolCursorFile(int32_t kind, const uint8_t*& data, size_t& size);
const char* toolCursorName(int32_t kind);
// "/resources/qvaudio/cursors/NAME.cur", its bytes registered in the memory
// file system when that has no file there; "" for other kinds.
std::string toolCursorPath(int32_t kind);
// The cursor the widget services loaded for a kind (tried once per owner of
// the services' cursors); null when none was given.
const void* toolCursor(int32_t kind);

// Blends red, green and blue (truncated), alpha 0xFF.
uint32_t mixColor(uint32_t a, uint32_t b, double t);
// One of the sixteen generated note colours for a background colour.
uint32_t generatedNoteColor(int32_t index, uint32_t background);

} // namespace pianoroll

class QVPianoRoll : public QVWidget {
    QVOBJECT(QVPianoRoll, QVWidget)

public:
    using Note = seq::PianoRollNote;

    QVPianoRoll();
    ~QVPianoRoll() override;

    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    bool onEvent(WidgetEvent& event) override;
    void onPaint(DrawList& painter, PaintProps& props) override;
    void onFocusChanged(bool focused, int32_t reason) override;
    void onHoverChanged(bool hovered, bool byTouch) override;
    void onResized(WidgetSize oldSize) override;
    void onScaleChanged(float oldScale) override;
    bool getTooltipText(jx::ImmutableString& out, QVWidget** ownWindow = nullptr) override;

    // ---- callbacks ----
    jx::Function<void(uint32_t, uint32_t, uint32_t, bool)> onNotePreview;
    jx::Function<void()> onChanged;
    jx::Function<void(int64_t)> onSeek;
    jx::Function<void(int64_t, int32_t)> onPlayFrom;
    jx::Function<void(uint8_t)> onTransport;
    jx::Function<void(int32_t)> onChannelSelected;
    jx::Function<bool(uint8_t, int32_t, int32_t)> onOwnerCommand;
    jx::Function<bool(uint8_t, WidgetPoint)> onContextMenu;
    jx::Function<void(const char*)> onStatusText;
    jx::Function<float(uint32_t)> controllerValue;

    seq::PianoRollDocument ownDocument;
    seq::PianoRollDocument* document = &ownDocument;

    // ---- options (toggled by the command in the comment) ----
    uint8_t allowResizeFromLeft = 0;    // 25
    uint8_t nudgeWithWheel = 0;         // 26
    uint8_t keepLabelsOnScreen = 1;     // 66
    uint8_t noteShadow = 0;             // 67
    uint8_t roundedNotes = 1;           // 68
    uint8_t incrementalScrolling = 0;   // 70
    uint8_t preciseTimeIndicator = 1;   // 71
    uint8_t miniPreview = 1;            // 72
    uint8_t noteGridHighlights = 1;     // 73
    uint8_t noteLengthInProperties = 0; // 77
    uint8_t showGhostChannels = 1;      // 78
    uint8_t editableGhosts = 0;         // 79
    uint8_t backgroundWaveform = 1;     // 80
    uint8_t whiteKeyLabelsOnly = 0;     // 92
    uint8_t swapPanels = 0;             // 93
    uint8_t lanePanelOpen = 1;          // 94
    uint8_t autoSmoothing = 0;          // 141
    uint8_t previewDuringPlayback = 1;  // 142
    uint8_t noteGrouping = 1;           // 112
    uint8_t magicLasso = 0;             // 109
    uint8_t snapNotesToScale = 0;       // 145
    uint8_t stampOnlyOne = 1;           // 57
    uint8_t invertGrid = 0;             // 65
    uint8_t monophonicPainting = 0;     // 146
    uint8_t clickAndHold = 1;           // 147
    uint8_t autoScroll = 1;             // 148
    uint8_t alternateUndo = 0;          // 149
    uint8_t snapIncomingMidi = 0;       // 150
    float clickHoldDelay = 0.45f;

    uint8_t timeSegments = 4;
    uint8_t keyboardStyle = 0;
    uint8_t keyLabelMode = 2;
    uint8_t scaleHighlightMode = 0;
    uint8_t gridContrast = 1;

    pianoroll::Palette palette;
    int32_t paletteRevision = -1;
    uint32_t paletteText = 0, paletteBackground = 0;
    uint32_t noteColors[16] = {};
    uint8_t customNoteColors = 0;

    jx::Rect toolbarRect, cornerRect, overviewRect, rulerCornerRect, rulerRect, keyboardRect, noteAreaRect,
        scrollBarRect, separatorRect, laneLabelRect, laneRect, laneCornerRect, ghostPanelRect;
    std::vector<pianoroll::ToolbarButton> toolbarButtons;
    jx::Rect channelFieldRect, portamentoButtonRect, slideButtonRect, colorBoxRect, hintRect;

    double zoomX = 0, scrollTime = 0, scrollY = 0;
    int32_t rowHeight = 0, laneHeight = 0, laneHeightAtDrag = 0;
    double rowHeightF = 0, laneHeightF = 0;
    float laneScale = 1.0f;
    uint8_t laidOut = 0;
    int32_t laidOutWidth = -1;
    double previousZoomX = 0, previousScrollTime = 0;

    uint8_t tool = 0, snap = 1, mainSnap = 1;
    int32_t scaleRoot = 0, scale = -1;
    int32_t detectedRoot = 0, detectedScale = -1, detectedRevision = 0;
    int32_t stamp = -1, targetControl = 1;
    int64_t playPosition = -1;
    uint8_t playing = 0;
    double tempo = 120.0;
    uint32_t randomState = 1;
    int32_t lastPreviewPitch = 60, lastScript = -1;

    std::vector<pianoroll::Channel> channels;
    int32_t currentChannel = 0;
    uint8_t autoLocateChannel = 0, ghostPanelOpen = 0;
    uint64_t hiddenGhostChannels = 0;

    std::vector<std::string> keyLabels;
    std::vector<float> waveform;
    int64_t waveformLength = 0;
    std::vector<pianoroll::Script> scripts;
    pianoroll::PatternBuffer patternBuffers[3];

    // ---- pointer state (the note-area tools drive most of it) ----
    int64_t clickedTime = -1;
    uint8_t dragMode = 0;
    int32_t dragButton = 0;
    WidgetPoint pressPos, dragPos, hoverPos;
    int32_t hoverModifiers = 0;
    int64_t pressTick = 0;
    double pressTickF = 0, pressRowF = 0;
    int64_t dragAnchor = 0, dragGrabOffset = 0;
    int32_t dragGrabPitch = 0, dragNotePitch = 0;
    uint32_t dragNoteId = 0;
    int64_t dragNoteLength = 0;
    uint8_t dragMoved = 0, cloneDrag = 0, drawnNote = 0, pitchLocked = 0, timeLocked = 0, additiveSelect = 0,
            undoOpened = 0;
    int32_t hoverMarker = -1;
    int32_t soundingKey = -1;
    uint32_t soundingChannel = 0;
    WidgetPoint strokeLast;
    double lastRightClickTime = -10;
    WidgetPoint lastRightClickPos;
    int64_t paintLastTick = -1;
    int32_t paintLastPitch = -1;
    double savedScrollTime = 0, savedScrollY = 0, savedZoomX = 0;
    int32_t savedRowHeight = 0;
    int64_t stretchOrigin = 0, stretchLength = 0;
    double pressTime = 0;
    uint8_t longPressDone = 0;
    int64_t laneLastTick = 0;
    float laneLastValue = 0;
    std::vector<WidgetPoint> lassoPath;
    int32_t hoverButton = -1;
    uint8_t middleHeld = 0, rightHeld = 0, selectionRestore = 0, muteTarget = 0, curveMode = 0;
    int32_t deletedCount = 0;
    int32_t pendingAction = -1;
    WidgetPoint pendingPos;
    double overviewScale = 1;
    float savedLaneScale = 1;
    std::vector<uint32_t> selectionSnapshot, rectSelectBase;
    std::vector<seq::LanePoint> lanePointsBackup;
    std::vector<uint32_t> legatoFollowers;
    int32_t handleRevision = -1;
    int64_t handleStart = 0, handleEnd = 0;
    int32_t handleLowPitch = 0, handleHighPitch = 0;

    // ---- menus and children ----
    // Oldest first; a menu's sources go once its window closed and two newer menus exist.
    std::vector<pianoroll::KeptMenu> menus;
    std::vector<uint16_t> menuCommandIds;
    int32_t menuCount = 0;
    uint8_t openMenuKind = 0;
    QVWidget* toolPanel = nullptr;
    std::vector<QVWidget*> retiredWidgets;
    QVEditField* renameField = nullptr;
    int32_t renameKind = 0, renameIndex = 0;
    int32_t contextMarker = -1, contextKey = -1;
    char statusText[96] = {};
    uint8_t undoToggle = 0;
    jx::Slot<> frameSlot;
    pianoroll::FrameWake frameWake;

    // ---- geometry and view ----
    int32_t dp(int32_t n) const;
    int64_t timeAtX(double x) const;
    int32_t rowAtY(double y) const;
    double xOfTime(double tick) const { return noteAreaRect.x + (tick - scrollTime) * zoomX; }
    double yOfRow(int32_t pitch) const { return double(131 - pitch) * rowHeight + noteAreaRect.y - scrollY; }
    int64_t visibleSpan() const;
    int64_t minNoteWidthTicks() const;
    std::string keyLabelAt(int32_t row) const;
    int64_t scrollEnd() const;
    int64_t snapLength(uint8_t mode, int64_t tick) const;
    int64_t snapLengthOrDefault(int64_t tick) const;
    int64_t snapTime(int64_t tick, bool roundDown, bool noSnap) const;
    int64_t gridStep(int64_t tick) const;
    uint32_t scaleAt(int64_t tick, int32_t* outRoot, int32_t* outScale = nullptr) const;
    int32_t scalePitch(int32_t pitch, int32_t direction) const;
    void clampView();
    void layoutAreas();
    int32_t areaAt(int32_t x, int32_t y) const;
    const jx::Rect& areaRect(int32_t area) const;
    void zoomXAt(double factor, int32_t anchorX);
    void zoomYAt(double factor, int32_t anchorY);
    void zoomToRange(int64_t start, int64_t end);
    void quickZoom(int32_t level);
    void setPlayPosition(int64_t tick);
    void setCurrentChannel(int32_t index, bool notify);
    void stepChannel(int32_t delta, bool withNotesOnly);
    void setTargetControl(int32_t target);
    // The key and scale in effect; the widget's DPI scale keeps its own overload.
    using QVWidget::setScale;
    void setScale(int32_t root, int32_t scaleIndex);
    void setTool(uint8_t t);
    void selectionChordName(char* buffer, int32_t size) const;
    void runScript(int32_t index);
    void openRenameField(int32_t kind, int32_t index, jx::Rect rect, const std::string& text);
    void closeRenameField(bool commit);
    void notifyIfChanged();
    int32_t addMarkerAt(int64_t tick, uint8_t kind, const char* name, bool rename);

    // ---- hit helpers, preview and status ----
    int32_t noteUnderPointer(int32_t x, int32_t y) const;
    int32_t noteHitPart(int32_t index, int32_t x) const;
    bool stretchHandleRect(jx::Rect& out);
    void previewNote(int32_t pitch, uint32_t velocity, uint32_t channel, bool force);
    void stopPreview();
    void showStatus(const char* text);
    void showNoteInfo(int32_t index);
    void onFrame();
    int32_t markerAtX(int32_t x);

    // ---- tool panel ----
    // Opens the parameter panel of one tool (kind 0..15), closing any open one.
    void openToolPanel(int32_t kind);
    // Closes the open panel, keeping its result as one undo entry or not.
    void closeToolPanel(bool apply);
    // Before any other edit reaches the document: an open panel closes the
    // way its edit would have ended (applying, unless undoing or the panel
    // has changed nothing yet).
    void closeToolPanelForEdit(bool undoing);
    // The open panel's kind, -1 without one.
    int32_t toolPanelKind() const;

    // ---- commands, menus and keys ----
    bool runCommand(int32_t id);
    bool isCommandEnabled(int32_t id) const;
    bool isCommandChecked(int32_t id) const;
    void addCommandItem(MenuItemSource& source, int32_t id, const char* text = nullptr);
    void addValueItem(MenuItemSource& source, int32_t group, uint32_t value, const std::string& text,
                      bool checked, bool radio, bool disabled);
    MenuItemSource& addSubmenu(MenuItemSource& source, const char* title);
    void openContextMenu(int32_t kind, WidgetPoint position);
    bool handleMenuItem(uint32_t id);
    bool handleKey(int32_t key, int32_t modifiers);
    // The sources currently kept for open or recent menus.
    size_t keptMenuSources() const;

    // ---- dispatch pieces ----
    bool onWheel(const WidgetEvent& e);
    bool onContextMenuEvent(const WidgetEvent& e);

    // ---- pointer tools and area gestures ----
    CursorInfo getCursor() override;
    bool pressArea(const WidgetEvent& e);
    bool releasePointer(const WidgetEvent& e);
    void movePointer(const WidgetEvent& e);
    bool pressNoteArea(const WidgetEvent& e, bool rightButton);
    void dragNotes(const WidgetEvent& e);
    void endDrag(const WidgetEvent& e, bool cancel);
    // The ghost channel under the pointer (-1 none) and the note's index in it.
    int32_t ghostNoteAt(int32_t x, int32_t y, int32_t* noteIndex) const;
    void deleteNoteAt(int32_t pitch, int64_t tick);
    void paintCell(int32_t pitch, int64_t tick, bool monophonic, bool half);
    void addNoteAtPointer(int32_t pitch, int64_t tick, bool noSnap, bool select, int64_t length);
    void beginNoteDrag(int32_t index, uint8_t mode, const WidgetEvent& e);
    void clickSelect(int32_t index, bool add, bool toggle);
    // 1..10: the tool cursor the pointer shows; 0 for a framework cursor.
    int32_t customCursorKind() const;
    void moveView(const WidgetEvent& e);
    void pressRuler(const WidgetEvent& e, bool rightButton);
    void pressLane(const WidgetEvent& e, bool rightButton);
    float laneValueAtY(int32_t y) const;
    void laneStroke(int32_t x, int32_t y, bool hold, bool erase);
    void dragLane(const WidgetEvent& e);
    // Whether a command may run while a pointer drag holds the document.
    static bool commandRunsDuringDrag(int32_t id);

    // ---- painting ----
    void computePalette(const PaintProps& props);
    void paintNoteBackground(DrawList& d);
    void paintWaveform(DrawList& d);
    void paintGhostNotes(DrawList& d);
    void paintNotes(DrawList& d);
    void paintDragFeedback(DrawList& d);
    void paintKeyboard(DrawList& d);
    void paintLane(DrawList& d);
    void paintRuler(DrawList& d);
    void paintOverview(DrawList& d);
    void paintScrollBarAndBoxes(DrawList& d);
    void paintCorner(DrawList& d);
    void paintToolbar(DrawList& d);
    void paintGhostPanel(DrawList& d);
    void drawIcon(DrawList& d, int32_t kind, const jx::Rect& r, uint32_t colour);
    // The ruler text of a marker.
    std::string markerText(const seq::PianoRollMarker& m) const;

private:
    // The DPI of the last scale dp() saw.
    mutable float dpiScale_ = -1;
    mutable int32_t dpi_ = 96;
    // Note colours by colour index and velocity, mixed once a paint.
    std::vector<uint32_t> noteShades_;
    void runCommandBody(int32_t id);
    bool runViewCommand(int32_t id);
    bool runEditCommand(int32_t id);
    bool runMarkerCommand(int32_t id);
    bool runOptionCommand(int32_t id);
    void fillMenu(MenuItemSource& s, int32_t kind);
    void fillMainMenu(MenuItemSource& s);
    void fillList(MenuItemSource& s, const int16_t* ids, size_t count);
    void fillTools(MenuItemSource& s);
    void fillStamp(MenuItemSource& s);
    void fillView(MenuItemSource& s);
    void fillScaleList(MenuItemSource& s);
    void fillSimpleLists(MenuItemSource& s, int32_t kind);
    void fillMarkerMenu(MenuItemSource& s);
    void rotateMenus();
    int64_t defaultMarkerTime(bool useSelection) const;
    void zoomCommand(double factor);
    void addBarMarkers(int32_t bars);
    void moveTimeSelection(int32_t direction);
    void markerKeyItem(int32_t group, uint32_t value);
    bool toolbarContext(const WidgetEvent& e);
    bool wheelOverNote(const WidgetEvent& e, int32_t d);
    void paintNote(DrawList& d, const Note& n, bool compact, bool rounded, bool labels, bool bar);
    void paintMarkers(DrawList& d);
    // Pointer helpers.
    bool keyHeld(int32_t code) const;
    bool sliceKey(int32_t modifiers) const;
    bool selectGhostChannelAt(int32_t x, int32_t y);
    void pressLeftNoteArea(const WidgetEvent& e, int32_t n);
    bool pressDrawPaint(const WidgetEvent& e, int32_t n);
    void pressStamp(int32_t pitch);
    void pressRightNoteArea(const WidgetEvent& e, int32_t n);
    void startSelection(const WidgetEvent& e, bool noteHit);
    void markLegatoFollowers();
    void pressToolbar(const WidgetEvent& e);
    void pressOverview(const WidgetEvent& e);
    void pressScrollBar(const WidgetEvent& e);
    void pressKeyboard(const WidgetEvent& e);
    void pressCorner(const WidgetEvent& e);
    void dragMove(const WidgetEvent& e);
    void dragStroke(const WidgetEvent& e);
    void applyRectSelect(int32_t x, int32_t y);
    void restoreSelection();
    void endNoteDrag(uint8_t mode, const WidgetEvent& e);
    void endLasso();
    void endSliceOrZoom(uint8_t mode, const WidgetEvent& e);
    void endLaneDrag(uint8_t mode, const WidgetEvent& e);
    void smoothLane(int32_t lane, int64_t a, int64_t b);
    void hoverNoteArea(const WidgetEvent& e);
    void hoverOther(const WidgetEvent& e, int32_t area);
    // The last toolbar button containing the point (widget coordinates), -1 none.
    int32_t toolbarButtonAt(int32_t x, int32_t y) const;
    void autoScrollStep();
    // The frame slot on the context's frame signal: the UI context's own
    // (what the program emits each frame), else the platform's.
    void connectFrames();
    // A frame within `seconds` for what a drag waits for (one pending wake per kind).
    void wakeFrameIn(QVID kind, double seconds);
    void clickHoldStep();
    void zoomRows(int32_t anchorY, int32_t y);
    int32_t frameworkCursor() const;
    int32_t idleFrameworkCursor() const;
    void paintBarNumbers(DrawList& d);
};

} // namespace qv
