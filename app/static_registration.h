#pragma once
// Process-wide objects and tables built by static initialisation, before
// main: the application factory list, the property-tree column table and
// the preset field style record. Everything here lives until process exit.
//
// The factory list head is constant-initialised (null), so a factory may
// register itself from the static initialiser of any translation unit.
#include <cstdint>

#include "base/immutable_string.h"
#include "devtools/inspector/property_tree_columns.h"
#include "ui/core/base_application.h"

namespace qv {

// Pushes the factory onto the front of the list.
void registerApplicationFactory(ApplicationFactory* factory);
// Takes a factory off the list again (a test or a plug-in module that unloads).
void unregisterApplicationFactory(ApplicationFactory* factory);

// Registers a factory while it exists: `static FactoryRegistration r(&myFactory);`.
class FactoryRegistration {
public:
    explicit FactoryRegistration(ApplicationFactory* factory) : factory_(factory) {
        registerApplicationFactory(factory);
    }
    ~FactoryRegistration() { unregisterApplicationFactory(factory_); }
    FactoryRegistration(const FactoryRegistration&) = delete;
    FactoryRegistration& operator=(const FactoryRegistration&) = delete;

private:
    ApplicationFactory* factory_;
};

// The start-up registration hook of the composition root: calls the install
// function of every library the programs link: the render library's drawing
// layer (installDrawContextLayer), the image library's decoders and
// renderer services (installImageLibrary), the font back ends and glyph
// baking (installTextLibrary, with the environment's pool), then the
// widget types in the framework's registration order (the widget core's
// installWidgetCoreTypes, the creation library's base-attribute reader
// (installWidgetCreation), the text library's labels, the standard widgets'
// installStandardWidgetTypes; each later library adds its own here), the
// value editors as the inline editors of item sources
// (installInlineValueEditors), and the GUI driver's host
// (installGUIDriverHost). Programs and test mains call
// it once, before ProcessEnv::initialize, whose last step runs the
// installed batches.
void installFrameworkLibraries();

// The style record of the status strip's preset name field; the field gives
// the values their meaning. The family is the instrument's embedded font.
struct PresetFieldStyle {
    const char* fontFamily;
    uint8_t flag0;
    float size;
    const void* pointer0;
    uint32_t color;
    float f1, f2;
    uint8_t flag1;
    const void* pointer1;
    uint32_t value0;
    float f3, f4, f5, f6;
    uint8_t flag2;
    uint32_t value1;
    float f7, f8, f9, f10;
    float f11, f12;
};
// The embedded font's family name.
inline constexpr const char* kEmbeddedFontFamily = "DejaVu Sans Mono";
const PresetFieldStyle& presetFieldStyle();

} // namespace qv
