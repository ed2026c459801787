#pragma once
// For the tests of code that runs in a host's process: a watch on the
// process's locale (the test program's setlocale stands in for the C
// library's, Xlib's calls reach it too, and counts, while armed, every
// call that sets a locale, from any thread; queries with a null name are
// not counted), and a key of the server's keyboard that types a symbol
// its keymap lacks (é on a US map).
#include <cstdint>
#include <string>

struct _XDisplay;

namespace qv::test {

void armLocaleSpy();
void disarmLocaleSpy();
// Calls that set a locale since the spy was last armed.
uint32_t localeSettings();
// The category and name of the first of them ("" for none).
std::string firstLocaleSetting();

// A keycode without symbols mapped to `keySym` on a connection of its own
// for the object's life (0 when the map has no free keycode or the display
// does not open). Made before the connection that types it loads its
// keymap, which Xlib reads once.
class ExtraKey {
public:
    ExtraKey(const char* display, unsigned long keySym);
    ~ExtraKey();
    ExtraKey(const ExtraKey&) = delete;
    ExtraKey& operator=(const ExtraKey&) = delete;
    unsigned char keycode() const { return keycode_; }

private:
    _XDisplay* display_ = nullptr;
    unsigned char keycode_ = 0;
};

} // namespace qv::test
