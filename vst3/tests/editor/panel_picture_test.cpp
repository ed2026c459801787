// The panel in the host's window: a picture of the host's window (with the
// plug-in's child in it) shows the bare plate's colours. A failed run keeps
// its picture under artefacts/.
#include <sys/stat.h>

#include <fstream>
#include <map>
#include <sstream>

#include "editor/editor_fixture.h"
// clang-format off
#include <X11/Xutil.h>
// clang-format on

namespace {

using namespace mini_host;

std::map<std::string, uint32_t> probeColours() {
    std::map<std::string, uint32_t> out;
    std::ifstream in(std::string(KMO_ART_DIR) + "/panel-probes.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string name, colour;
        int x = 0, y = 0;
        if (words >> name >> x >> y >> colour && colour.size() == 7)
            out[name] = uint32_t(std::strtoul(colour.c_str() + 1, nullptr, 16));
    }
    return out;
}

struct Picture {
    int w = 0, h = 0;
    std::vector<uint32_t> rgb;
    // The share of pixels within 24 per channel of a colour.
    double share(uint32_t colour) const {
        size_t n = 0;
        for (uint32_t p : rgb) {
            int d = 0;
            for (int s = 0; s < 24; s += 8)
                d = std::max(d, std::abs(int((p >> s) & 0xFF) - int((colour >> s) & 0xFF)));
            if (d <= 24) ++n;
        }
        return rgb.empty() ? 0.0 : double(n) / double(rgb.size());
    }
    void save(const std::string& path) const {
        std::ofstream out(path, std::ios::binary);
        out << "P6\n" << w << " " << h << "\n255\n";
        for (uint32_t p : rgb) out << char(p >> 16) << char(p >> 8) << char(p);
    }
};

bool takePicture(Display* d, Window w, Picture& out) {
    int width = 0, height = 0;
    XWindowAttributes a{};
    if (!XGetWindowAttributes(d, w, &a)) return false;
    width = a.width;
    height = a.height;
    XImage* image = XGetImage(d, w, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (!image) return false;
    out.w = width;
    out.h = height;
    out.rgb.resize(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            out.rgb[size_t(y) * size_t(width) + size_t(x)] = uint32_t(XGetPixel(image, x, y)) & 0xFFFFFF;
    XDestroyImage(image);
    return true;
}

TEST_F(EditorTest, ThePanelShowsInTheHostsWindow) {
    const std::map<std::string, uint32_t> probes = probeColours();
    ASSERT_TRUE(probes.count("plate-voices")) << "no probe points in " << KMO_ART_DIR;
    Instance i;
    ASSERT_TRUE(i.start());
    // Within the 1280-pixel screen, which a picture cannot leave.
    Window w = host.makeWindow(1200, 385);
    Frame frame(host.display, w, &loop);
    IPlugView* view = makeView(i, &frame);
    ASSERT_EQ(attach(view, w), kResultOk);
    Picture picture;
    const uint32_t plate = probes.at("plate-voices");
    const bool shown = loop.runUntil(
        [&] { return takePicture(host.display, w, picture) && picture.share(plate) > 0.05; }, 10000);
    if (!shown) {
        mkdir(KMO_TEST_ARTEFACT_DIR, 0755);
        picture.save(std::string(KMO_TEST_ARTEFACT_DIR) + "/panel-in-host.ppm");
    }
    EXPECT_TRUE(shown) << "the plate's colour covers " << picture.share(plate) * 100 << "% of the picture";
    // The other bare-plate areas are there too.
    for (const char* name : {"plate-mixer", "plate-output"}) {
        if (probes.count(name)) {
            EXPECT_GT(picture.share(probes.at(name)), 0.005) << name;
        }
    }
    view->removed();
    view->release();
}

} // namespace
