// One block's worth of MIDI through the rings, the parser and the merge.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "audio/midi/midi_ring.h"
#include "audio/midi/midi_stream_parser.h"

namespace {

// Writes n three-byte messages and drains them as the audio thread does.
void BM_RingWriteAndDrain(benchmark::State& state) {
    // The count must fit the ring, because the write loop fills it with no read in between.
    const uint32_t n = uint32_t(state.range(0));
    auto ring = std::make_unique<qva::MidiRing>();
    auto batch = std::make_unique<qva::MidiMessageBatch>();
    const uint8_t note[3] = {0x90, 0x3C, 0x40};
    for (auto _ : state) {
        // The loop index is the first argument, so it rises through one batch and starts at zero
        // again on the next iteration.
        for (uint32_t i = 0; i < n; ++i) ring->write(i, note, 3);
        // Emptied before the read, so the batch holds just this iteration's messages.
        batch->clear();
        benchmark::DoNotOptimize(ring->read(*batch));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
}
BENCHMARK(BM_RingWriteAndDrain)->Arg(16)->Arg(1024);

// A stream of notes, controllers, clocks and system exclusive.
void BM_ParseStream(benchmark::State& state) {
    // The fixed seed gives the same bytes on each run, which keeps results comparable.
    std::mt19937 random(7);
    std::vector<uint8_t> stream;
    // The size is tested before a message goes in, so the last one may pass 4096 but is never cut:
    // from 4095 bytes, a 34-byte system exclusive ends at 4129.
    while (stream.size() < 4096) {
        switch (random() % 4) {
        case 0:
            stream.insert(stream.end(), {0x90, uint8_t(random() % 128), 0x40});
            break;
        case 1:
            stream.insert(stream.end(), {0xB0, 0x07, uint8_t(random() % 128)});
            break;
        case 2:
            stream.push_back(0xF8);
            break;
        default:
            stream.push_back(0xF0);
            // The modulo keeps the top bit clear, so no payload byte looks like a status byte and
            // 0xF7 alone ends the message.
            for (int k = 0; k < 32; ++k) stream.push_back(uint8_t(random() % 128));
            stream.push_back(0xF7);
        }
    }
    auto ring = std::make_unique<qva::MidiRing>();
    auto batch = std::make_unique<qva::MidiMessageBatch>();
    // Parser state carries over between passes; the stream ends on a complete message, so the next
    // pass starts on a status byte.
    qva::MidiBuffer parser;
    for (auto _ : state) {
        qva::MidiStreamParser::parse(parser, stream.data(), uint32_t(stream.size()), *ring);
        batch->clear();
        benchmark::DoNotOptimize(ring->read(*batch));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(stream.size()));
}
BENCHMARK(BM_ParseStream);

// 512 output events and 512 raw messages merged into the output ring.
void BM_MergeOutput(benchmark::State& state) {
    std::vector<qva::EventRecord> events(512);
    auto raw = std::make_unique<qva::MidiMessageBatch>();
    const uint8_t clock[1] = {0xF8};
    for (uint32_t i = 0; i < 512; ++i) {
        // Eight neighbours share an offset: 0 to 7 give 0, 511 gives 63. The raw clocks use the
        // same offsets, so the merge meets ties all the way through.
        events[i].offset = i / 8;
        events[i].type = qva::kEventNoteOn;
        events[i].data = uint8_t(i % 128);
        events[i].value = 0.5f;
        raw->append(i / 8, clock, 1);
    }
    auto ring = std::make_unique<qva::MidiRing>();
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            qva::mergeMidiOutput(events.data(), 512, raw.get(), &qva::MidiRing::writeCallback, ring.get()));
        ring->readPosition.store(ring->writePosition.load()); // the sender took everything
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 1024);
}
BENCHMARK(BM_MergeOutput);

} // namespace
BENCHMARK_MAIN();
