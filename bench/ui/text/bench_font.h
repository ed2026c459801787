#pragma once
// The font the text benches draw with: DejaVu Sans at 12 pixels through
// the portable back end, the widgets' default font while it lives.
#include <fstream>
#include <string>

#include "base/font_registry.h"
#include "base/virtual_file_system.h"
#include "ui/core/widget.h"
#include "ui/text/fonts/font_renderer_stb.h"

namespace qv::bench {

class BenchFont {
public:
    // False when the font is not installed (the bench then skips).
    bool open() {
        if (!jx::virtualFileSystem().memoryFileSystem()) jx::virtualFileSystem().mountDefaults();
        const std::string path = fontPath();
        if (path.empty()) return false;
        registry.addRenderer(new FontRendererSTB());
        registry.addFont("DejaVu Sans", 5u | (1u << 5) | (5u << 7), jx::StringView(path), 0);
        registry.setDefaultFont("DejaVu Sans", 12);
        current = &registry;
        QVWidget::fontRegistrySource = [] { return current; };
        return true;
    }

    FontRegistry registry;

private:
    static std::string fontPath() {
        for (const char* p :
             {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/usr/share/fonts/dejavu/DejaVuSans.ttf"})
            if (std::ifstream(p).good()) return p;
        return {};
    }
    static inline FontRegistry* current = nullptr;
};

} // namespace qv::bench
