// ostrel_art: draws the instrument panel's resources at build time.
//
//   ostrel_art <output folder> <font folder>
//
// Writes ostrel-render.svg, plate.png, controls.png, controls-bodies.png (the
// sprite bodies alone, for the checks), panel-preview.png and
// panel-probes.txt. Deterministic: fixed seeds, no clock, no locale, one
// thread. Exit status 0 on success, 1 when a font or an output fails, 2 for
// bad arguments.
#include <cstdio>
#include <string>

#include "tools/ostrel_art/art_outputs.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: ostrel_art <output folder> <font folder>\n");
        return 2;
    }
    std::string error;
    if (!ostrel_art::writeAll(argv[1], argv[2], error)) {
        std::fprintf(stderr, "ostrel_art: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
