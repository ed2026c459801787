// Offline renderer of the instrument: plays the given notes through the
// plug-in runtime for a fixed length, optionally writes a 32-bit float stereo
// WAV, and closes with what it did and the real-time factor of the processing
// thread. `ostrel_render --help` lists the options, programs and parameters.
//
// Exit status: 0 rendered, 1 the render or the file failed, 2 bad arguments.

#include <cstdio>
#include <string>
#include <vector>

#include "tools/ostrel_render/render_tool.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    ostrel_render::Options options;
    std::string error;
    switch (ostrel_render::parseArguments(args, options, error)) {
    case ostrel_render::ParseResult::Help:
        std::fputs(ostrel_render::usageText().c_str(), stdout);
        return 0;
    case ostrel_render::ParseResult::Error:
        std::fprintf(stderr, "ostrel_render: %s\n", error.c_str());
        return 2;
    case ostrel_render::ParseResult::Render:
        break;
    }
    ostrel_render::Render render(options);
    if (!render.initialised()) {
        std::fprintf(stderr, "ostrel_render: the instrument did not start\n");
        return 1;
    }
    ostrel_render::RenderResult result;
    if (options.out.empty()) {
        result = ostrel_render::play(render);
    } else {
        if (!ostrel_render::writeWav(options.out, render, options.rate, error)) {
            std::fprintf(stderr, "ostrel_render: %s\n", error.c_str());
            return 1;
        }
        result = render.result();
    }
    std::fputs(ostrel_render::summaryText(options, result).c_str(), stdout);
    return 0;
}
