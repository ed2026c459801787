#pragma once
// The grid's track sizes and named areas, and the parsers of their text
// (resource text and style sheets): track lists with repeat(), minmax(),
// fit-content() and line names, and template areas.
#include <cstdint>
#include <string_view>

#include "base/immutable_string.h"
#include "base/small_vector.h"

namespace qv {

enum GridBreadthKind : uint8_t {
    kBreadthLength = 0,
    kBreadthFr = 1,
    kBreadthAuto = 2,
    kBreadthMinContent = 3,
    kBreadthMaxContent = 4,
    kBreadthFitContent = 5,
};

struct GridBreadth {
    uint8_t kind = kBreadthAuto;
    float value = 0;
    friend bool operator==(const GridBreadth&, const GridBreadth&) = default;
};

struct GridTrackSize {
    GridBreadth minimum, maximum;
    friend bool operator==(const GridTrackSize&, const GridTrackSize&) = default;
};
using GridTrackList = jx::SmallVector<GridTrackSize, 8>;

// A named area with 1-based lines (end lines exclusive).
struct GridArea {
    jx::ImmutableString name;
    int8_t rowStart = 0, rowEnd = 0, columnStart = 0, columnEnd = 0;
};
using GridAreaList = jx::SmallVector<GridArea, 4>;

// Lengths, fit-content limits and fr values are kept within 0..30000.
constexpr float kMaxGridTrackValue = 30000.0f;
// At most this many tracks come from one list; a longer list fails there.
constexpr uint32_t kMaxGridTracks = 1024;

// Parses a track list into `out` (emptied first). On failure the tracks
// read before the malformed one stay in `out`. Numbers are read in the C
// locale's form whatever the process locale; "inf" and "nan" fail.
bool parseGridTrackList(std::string_view text, GridTrackList& out);
// Parses template areas (rows in quotes or separated by "/") into `out`
// (emptied first); never fails. An area spans from its first cell's start
// to its last cell's end in row order; cells beyond line 127 are ignored.
void parseGridTemplateAreas(std::string_view text, GridAreaList& out);

} // namespace qv
