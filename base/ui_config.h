#pragma once
// UIConfig: the framework's tunables. Every UI context holds one, filled
// with these defaults when the context is constructed; widgets read the
// current thread's record (uiConfig) when they need a value. Times are in
// seconds unless a name says otherwise; lengths in design pixels. A pair
// indexed by input kind holds [mouse, touch].
#include <cstdint>

namespace qv {

struct InputKindPair {
    int16_t values[2];
    int16_t operator[](int kind) const { return values[kind ? 1 : 0]; }
    int16_t& operator[](int kind) { return values[kind ? 1 : 0]; }
};

struct UIConfig {
    uint8_t cacheDrawLists = 1;
    uint16_t maxAtlasItemWidth = 128;
    uint16_t maxAtlasItemHeight = 128;
    uint16_t minAtlasSize = 256;
    uint8_t textureCompression = 0;
    // 0: by size (below 144: mode 2, from 144: mode 1); 1, 2, 3: always mode 0, 1, 2.
    uint8_t textRenderMode = 0;
    uint8_t showFrameRate = 0;
    int32_t frameRatePosition = 0;
    int32_t frameRateInsetX = 0;
    int32_t frameRateInsetY = 0;
    uint8_t showRenderStats = 0;
    uint8_t enableViewports = 0;
    int16_t mouseViewportDragThreshold = 6;
    int16_t touchViewportDragThreshold = 20;
    uint8_t arrowKeysChangeFocus = 0;
    uint8_t gamepadChangesTabFocus = 0;
    uint8_t alwaysShowFocusVisible = 0;
    uint8_t ignorePlatformFocusChange = 0;
    double animationDurationScale = 1.0;
    double progressSpinnerSpeed = 0.75;
    InputKindPair borderHitSize = {{10, 40}};
    InputKindPair undockThreshold = {{10, 40}};
    InputKindPair dragThreshold = {{5, 20}};
    double animDurationMaximize = 0.4;
    double animDurationRestore = 0.4;
    uint32_t animEasingMaximize = 25; // EaseOutExpo
    uint32_t animEasingRestore = 25;
    double windowAnimDurationUndock = 0.5;
    double windowAnimDurationDock = 0.5;
    uint32_t windowAnimEasingUndock = 25;
    uint32_t windowAnimEasingDock = 25;
    double windowDockDragSwitchDelayTime = 1.0;
    double windowAnimDurationDockButtons = 0.2;
    uint32_t windowAnimEasingDockButtons = 9; // EaseOutCubic
    double windowAnimDurationDockRectFadeIn = 0.3;
    double windowAnimDurationDockRectFadeOut = 0.3;
    double listViewExpandAnimDuration = 0.3;
    uint32_t listViewExpandAnimEasing = 5; // EaseOutQuad
    double treeViewExpandAnimDuration = 0.25;
    uint32_t treeViewExpandAnimEasing = 5;
    double toggleContainerDefaultAnimationDuration = 0.35;
    uint32_t toggleContainerDefaultEasing = 17; // EaseOutQuint
    InputKindPair layoutGapHitWidth = {{9, 40}};
    double layoutGapHoverDelay = 0.22;
    double layoutGapFadeIn = 0.1;
    double layoutGapFadeOut = 0.14;
    int32_t dockSideDockPreferredSize = 350;
    double doubleClickTime = 0.4;
    int16_t doubleClickMaxDistance = 6;
    int16_t mouseDragThreshold = 6;
    int16_t touchDragThreshold = 20;
    double longClickDelay = 0.8;
    double gamepadRepeatInterval = 0.05;
    double gamepadRepeatStartDelay = 0.25;
    double touchMultiClickTime = 1.0;
    int32_t touchDoubleClickMaxDistance = 20;
    int32_t touchClickMaxDistance = 20;
    double pageSizeScrollScale = 0.125;
    int32_t fixedScrollLineSize = 40;
    int32_t panMouseThreshold = 6;
    int32_t panTouchThreshold = 20;
    double wheelSensitivity = 1.0;
    double menuOpenDelay = 0.3;
    double menuCloseDelay = 0.17;
    int16_t popupBottomEdgePadding = 4;
    int16_t popupRootBottomEdgePadding = 10;
    // 1: own viewport when viewports are platform windows and the popup does
    // not fit; 2: whenever viewports are platform windows; 3: never.
    uint8_t popupViewportMode = 1;
    uint16_t menuRequestDefault = 0;
    uint8_t menuFitContent = 1;
    double autoclickDelay = 0.5;
    double autoclickInterval = 0.1;
    double selectDropdownWheelSensitivity = 0.5;
    double selectDropdownSearchMaxWait = 1.0;
    double sliderAnimDuration = 0.15;
    uint32_t sliderAnimEasing = 9;
    uint8_t sliderWheelChangesValue = 1;
    uint8_t sliderJumpToPress = 1;
    uint8_t scrollBarMode = 0;
    double scrollBarTrackRepeatDelay = 0.5;
    double scrollBarTrackRepeatInterval = 0.1;
    double scrollBarAnimDuration = 0.15;
    uint32_t scrollBarAnimEasing = 9;
    uint8_t scrollBarFlagA = 1;
    uint8_t scrollBarFlagB = 1;
    uint8_t scrollBarFlagC = 1;
    double overlayScrollbarFadeOut = 0.4;
    int32_t overlayScrollbarFadeDelayMs = 1500;
    uint8_t tooltipFollowMouse = 1;
    int32_t tooltipMargin[2] = {20, 25};
    int32_t tooltipAnchorGap = 3;
    double tooltipShowDuration = 7.0;
    double tooltipShowDelay = 1.0;
    double tooltipHideDelay = 0.15;
    double tooltipSwitchDelay = 0.01;
    double tooltipGapGraceTime = 0.4;
    int16_t tooltipHideDistance = 50;
    int16_t tooltipWrapChars = 60;
    double tooltipAnimDuration = 0.1;
};

// The calling thread's configuration: the one its current UI context
// installed (null when the thread has none). Libraries below the UI context
// read their tunables here.
const UIConfig* threadUIConfig();
void setThreadUIConfig(const UIConfig* config);

// The text rendering mode for a DPI or font size under the configuration's
// setting: settings 1, 2, 3 give 0, 1, 2; without one, 2 below 144 and 1
// from 144 up.
inline int32_t textRenderModeForSize(const UIConfig& config, int32_t size) {
    switch (config.textRenderMode) {
    case 1:
        return 0;
    case 2:
        return 1;
    case 3:
        return 2;
    default:
        return size < 144 ? 2 : 1;
    }
}

} // namespace qv
