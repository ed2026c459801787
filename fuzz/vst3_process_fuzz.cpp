// process with parameter queues, events and SysEx decoded from the input.
// Each record is 8 bytes: kind, then its fields; blocks end at kind 0.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "vst3/tests/mini_host.h"

namespace {

mini_host::Instance& instance() {
    static mini_host::Instance* i = [] {
        auto* created = new mini_host::Instance;
        if (!created->start(512, 48000.0)) std::abort();
        return created;
    }();
    return *i;
}

float field(const uint8_t* p) {
    uint32_t u;
    std::memcpy(&u, p, 4);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    mini_host::Instance& i = instance();
    const qva::ParameterTable& table = i.runtime().parameters();
    auto changes = std::make_unique<mini_host::ParamChanges>();
    auto events = std::make_unique<mini_host::EventList>();
    mini_host::StereoOut<float> out(600);
    size_t pos = 0;
    int blocks = 0;
    while (pos + 8 <= size && blocks < 64) {
        const uint8_t* r = data + pos;
        pos += 8;
        const int32_t offset = int8_t(r[1]) * 8;
        switch (r[0] % 8) {
        case 0: { // end of block: frames from the record, past the maximum too
            const int32_t frames = int32_t(r[2] | (r[3] << 8)) % 600 - (r[4] & 1);
            i.run(out, frames, changes.get(), events.get());
            for (float s : out.left)
                if (!std::isfinite(s)) std::abort();
            changes->clear();
            events->events.clear();
            events->storage.clear();
            ++blocks;
            break;
        }
        case 1: // an instrument parameter
            changes->add(table.row(r[2] % table.count()).id, offset, field(r + 4));
            break;
        case 2: // a proxy, the program parameter or an unknown id
            changes->add(r[2] < 130   ? qva::kMidiProxyParamBase + r[2]
                         : r[2] < 200 ? qva::kProgramParamId
                                      : 0x1234,
                         offset, field(r + 4));
            break;
        case 3:
        case 4:
            events->events.push_back(mini_host::EventList::note(r[0] % 8 == 3, offset, int16_t(int8_t(r[2])),
                                                                field(r + 4), int8_t(r[3])));
            break;
        case 5: // SysEx of the following bytes
            events->sysex(offset, std::vector<uint8_t>(data + pos, data + std::min(size, pos + r[2])));
            break;
        default: { // poly pressure and note expression
            vst3::Event e;
            std::memset(&e, 0, sizeof e);
            e.sampleOffset = offset;
            e.type = r[0] % 8 == 6 ? vst3::Event::kPolyPressureEvent : vst3::Event::kNoteExpressionValueEvent;
            if (e.type == vst3::Event::kPolyPressureEvent)
                e.polyPressure = vst3::PolyPressureEvent{int16_t(r[3]), int16_t(r[2]), field(r + 4), -1};
            else
                e.noteExpressionValue = vst3::NoteExpressionValueEvent{r[2], int8_t(r[3]), field(r + 4)};
            events->events.push_back(e);
        }
        }
    }
    return 0;
}
