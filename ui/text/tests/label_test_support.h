#pragma once
// The widgets' font registry of the label tests: DejaVu Sans on the
// portable back end, 16 pixels by default; on the system back end (which
// shapes) for the tests of shaped text.
#include <string>

#include "base/font_registry.h"
#include "font_test_support.h"
#include "ui/core/widget.h"
#include "ui/text/fonts/font_renderer_freetype.h"
#include "ui/text/fonts/font_renderer_stb.h"

namespace qv::test {

struct LabelFonts {
    // False without fonts-dejavu-core.
    bool open(bool systemBackEnd = false) {
        ensureFileSystems();
        const std::string path = dejavuPath("DejaVuSans.ttf");
        if (path.empty()) return false;
        constexpr uint32_t kRegular = 5u | (1u << 5) | (5u << 7);
        if (systemBackEnd)
            registry.addRenderer(new FontRendererFreeType());
        else
            registry.addRenderer(new FontRendererSTB());
        registry.addFont("DejaVu Sans", kRegular, jx::StringView(path), 0);
        registry.setDefaultFont("DejaVu Sans", 16);
        current = &registry;
        QVWidget::fontRegistrySource = [] { return current; };
        return true;
    }
    ~LabelFonts() {
        if (current == &registry) QVWidget::fontRegistrySource = nullptr, current = nullptr;
    }
    static inline FontRegistry* current = nullptr;
    FontRegistry registry;
};

} // namespace qv::test
