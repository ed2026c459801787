#pragma once
// The framework's extra widget classes: the file browser with its path edit
// and parent-folder button, the grid scroll container, the render-scale
// container and the ruler, then the classes of higher libraries (the text
// editor of the developer tools, the window-set dropdown of the window
// layouts), which those libraries add by an install call at start-up.
#include <cstdint>

namespace qv {

class WidgetFactoryRegistry;

// The places of the classes registered by other libraries, after the six.
enum class ExtraWidgetClassPlace : int32_t { TextEditor = 7, WindowSetSelectDropdown = 8 };

// Adds a registration run by registerExtraWidgetClasses at its place;
// a place already taken keeps its first function.
void addExtraWidgetRegistration(ExtraWidgetClassPlace place, void (*registerClass)(WidgetFactoryRegistry&));
// Removes every added registration (tests).
void clearExtraWidgetRegistrations();

// Registers the classes in their order into the process's registry; a
// second call does nothing.
void registerExtraWidgetClasses();
void registerExtraWidgetClasses(WidgetFactoryRegistry& registry);

} // namespace qv
