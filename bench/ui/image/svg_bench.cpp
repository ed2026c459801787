// The SVG rasteriser (parse and rasterise: rasterizeSvgToBuffer) against
// librsvg's load and render of the same bytes at the same size, per fixture
// at scales 1 and 2; prints librsvg's time over ours for each at the end.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "render/image_buffer.h"
#include "ui/image/svg/svg_rasterizer.h"

namespace {

// Registered benchmarks keep pointers to these, so a Fixture must neither move nor die until the
// runs are over.
struct Fixture {
    std::string name;
    std::string text;
};

std::vector<Fixture> loadFixtures() {
    std::vector<Fixture> out;
    for (const auto& e : std::filesystem::directory_iterator(KMO_SVG_FIXTURES)) {
        const std::string name = e.path().filename().string();
        // rfind with position 0 can match only at the start, which makes it a prefix test: files
        // beginning with "own_" or "aspect_x" are left out.
        if (e.path().extension() != ".svg" || name.rfind("own_", 0) == 0 || name.rfind("aspect_x", 0) == 0)
            continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        out.push_back({e.path().stem().string(), s.str()});
    }
    // Directory iteration has no specified order, so sorting keeps the listing the same between
    // runs.
    std::sort(out.begin(), out.end(), [](const Fixture& a, const Fixture& b) { return a.name < b.name; });
    return out;
}

// Each iteration parses the text and rasterises it, at 96 for scale 1 and 192 for scale 2. One
// ImageBuffer is handed in again every time, while reference() makes a new surface per iteration.
void ours(benchmark::State& state, const Fixture* f, int scale) {
    qv::ImageBuffer image;
    for (auto _ : state) {
        const int32_t rc = qv::rasterizeSvgToBuffer(reinterpret_cast<const uint8_t*>(f->text.data()),
                                                    f->text.size(), uint32_t(96 * scale), image, 0);
        benchmark::DoNotOptimize(rc);
        benchmark::DoNotOptimize(image.pixels());
    }
}

void reference(benchmark::State& state, const Fixture* f, int scale) {
    qv::ImageBuffer sized;
    // Our rasteriser runs once, untimed, just to learn the pixel size, so that librsvg fills a
    // bitmap of the same dimensions.
    qv::rasterizeSvgToBuffer(reinterpret_cast<const uint8_t*>(f->text.data()), f->text.size(),
                             uint32_t(96 * scale), sized, 0);
    const int w = sized.width(), h = sized.height();
    for (auto _ : state) {
        // The handle is created inside the loop because ours() parses in every iteration too;
        // moving it out would compare parse and render with render alone.
        RsvgHandle* handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(f->text.data()),
                                                       gsize(f->text.size()), nullptr);
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_t* cr = cairo_create(surface);
        // librsvg fits the document into this viewport, which is how the scale takes effect here.
        const RsvgRectangle viewport{0, 0, double(w), double(h)};
        rsvg_handle_render_document(handle, cr, &viewport, nullptr);
        // Cairo requires a flush before the surface's pixels are read directly, and it completes
        // any pending drawing within the timed part.
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        g_object_unref(handle);
    }
}

// Input whose work the rasteriser bounds: a billion dash pieces, a stroke
// wider than any bitmap with round caps and joins.
const Fixture kBounded[] = {
    {"dash_1e-5", "<svg width='256' height='64'><path d='M0 32 H10000' stroke='#000' stroke-dasharray='1e-5'"
                  " stroke-width='2'/></svg>"},
    {"width_1e30", "<svg width='256' height='64'><path d='M2 2 L100 60 L200 2' stroke='#000'"
                   " stroke-width='1e30' stroke-linecap='round' stroke-linejoin='round'/></svg>"},
};

// Keeps each run's time per iteration, for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // A single run's time, or the median of repetitions.
        for (const Run& r : runs) {
            const bool aggregate = r.run_type == Run::RT_Aggregate;
            // The run name carries no aggregate suffix, so the median is stored under the same key
            // as the single repetitions and replaces their value. Mean and deviation rows are
            // ignored, as are runs without iterations.
            if (r.iterations > 0 && (!aggregate || r.aggregate_name == "median"))
                times[r.run_name.str()] = r.GetAdjustedRealTime();
        }
        // The base class still prints the table; leaving this call out would silence the normal
        // output.
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv) {
    // Filled completely before the first registration and never changed after it, because &f below
    // points into the vector's storage.
    static const std::vector<Fixture> fixtures = loadFixtures();
    for (const Fixture& f : fixtures) {
        for (int scale : {1, 2}) {
            // This tail is built the same way in the loop that prints the ratios. The names are
            // the keys of the reporter's map, so a change to one must be made in the other.
            const std::string tail = f.name + "/x" + std::to_string(scale);
            benchmark::RegisterBenchmark(("svg/ours/" + tail).c_str(), ours, &f, scale);
            benchmark::RegisterBenchmark(("svg/librsvg/" + tail).c_str(), reference, &f, scale);
        }
    }
    // Only our rasteriser runs these, so they have no ratio and may use another time unit.
    for (const Fixture& f : kBounded)
        benchmark::RegisterBenchmark(("svg/bounded/" + f.name).c_str(), ours, &f, 1)
            ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nlibrsvg time / our time (above 1: ours is faster)\n");
    for (const Fixture& f : fixtures) {
        for (int scale : {1, 2}) {
            const std::string tail = f.name + "/x" + std::to_string(scale);
            // A filter on the command line can leave out either side, so both are looked up
            // without inserting and an incomplete pair prints nothing.
            const auto o = reporter.times.find("svg/ours/" + tail),
                       r = reporter.times.find("svg/librsvg/" + tail);
            if (o != reporter.times.end() && r != reporter.times.end() && o->second > 0)
                std::printf("  %-28s %7.2f\n", tail.c_str(), r->second / o->second);
        }
    }
    benchmark::Shutdown();
    return 0;
}
