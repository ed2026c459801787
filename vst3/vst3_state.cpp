// State exchange: the runtime's state blob through the host's byte streams.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "vst3/vst3_plugin.h"

namespace qva {

using namespace vst3;

namespace {

struct FreeDeleter {
    void operator()(uint8_t* p) const { std::free(p); }
};
using Buffer = std::unique_ptr<uint8_t, FreeDeleter>;

enum class ReadResult { Ok, Failed, TooLarge, NoMemory };

// Reads until n bytes are in, the stream ends (a read of 0 bytes) or a read
// fails: a host's stream may hand out fewer bytes a read than asked for.
// False when a read failed or gave more than asked; got counts the bytes.
bool readFully(IBStream* stream, uint8_t* into, int64_t n, int64_t& got) {
    got = 0;
    while (got < n) {
        const auto ask = static_cast<int32_t>(std::min<int64_t>(n - got, INT32_MAX));
        int32_t count = 0;
        if (stream->read(into + got, ask, &count) != kResultOk) return false;
        if (count <= 0) return true;
        if (count > ask) return false; // a lying stream
        got += count;
    }
    return true;
}

// Reads the stream from its start in 4096-byte chunks until a read gives 0
// bytes or fails: some hosts' streams fail at their end, so what came
// before a failure is the state to parse (the runtime checks the whole
// blob before it applies any of it).
ReadResult readChunks(IBStream* stream, Buffer& buffer, int64_t& total) {
    int64_t ignored = 0;
    stream->seek(0, IBStream::kIBSeekSet, &ignored);
    total = 0;
    int64_t capacity = Vst3Plugin::kChunk;
    buffer.reset(static_cast<uint8_t*>(std::malloc(static_cast<size_t>(capacity))));
    if (!buffer) return ReadResult::NoMemory;
    for (;;) {
        int32_t got = 0;
        if (stream->read(buffer.get() + total, Vst3Plugin::kChunk, &got) != kResultOk || got <= 0)
            return ReadResult::Ok;
        if (got > static_cast<int32_t>(Vst3Plugin::kChunk)) return ReadResult::Failed; // a lying stream
        total += got;
        if (total > Vst3Plugin::kMaxStateBytes) return ReadResult::TooLarge;
        if (total + Vst3Plugin::kChunk > capacity) {
            // Doubling keeps a large stream linear; it is read in the same
            // 4096-byte chunks.
            capacity = std::max(total + Vst3Plugin::kChunk, capacity * 2);
            auto* grown = static_cast<uint8_t*>(std::realloc(buffer.get(), static_cast<size_t>(capacity)));
            if (grown == nullptr) return ReadResult::NoMemory;
            buffer.release();
            buffer.reset(grown);
        }
    }
}

} // namespace

tresult Vst3Plugin::currentState(std::vector<uint8_t>& out) {
    // The editor's size goes with the state, as its editor data.
    if (editorWidth_ > 0 && editorHeight_ > 0) {
        uint8_t record[PluginRuntime::kEditorSizeRecordBytes];
        PluginRuntime::encodeEditorSize({editorWidth_, editorHeight_, editorScale_}, record);
        runtime_.setExtraData(record, sizeof record);
    }
    const uint64_t size = runtime_.stateSize();
    if (size == 0 || size > static_cast<uint64_t>(kMaxStateBytes)) return kResultFalse;
    try {
        out.resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    }
    const uint64_t written = runtime_.writeState(out.data(), size);
    if (written == 0 || written > size) return kResultFalse;
    out.resize(static_cast<size_t>(written));
    return kResultOk;
}

tresult Vst3Plugin::getState(IBStream* stream) {
    payOnHostEntry();
    if (stream == nullptr) return kInvalidArgument;
    if (!initialized_) return kNotInitialized;
    std::vector<uint8_t> state;
    if (const tresult made = currentState(state); made != kResultOk) return made;
    // A refused state outlives the host's saves until the sound changes.
    if (!refusedState_.empty() && PluginRuntime::sameSound(state, stateAtRefusal_))
        state = refusedState_;
    else
        refusedState_.clear(), stateAtRefusal_.clear();
    int32_t count = 0;
    const tresult r = stream->write(state.data(), static_cast<int32_t>(state.size()), &count);
    if (r != kResultOk) return r;
    return count == static_cast<int32_t>(state.size()) ? kResultOk : kResultFalse;
}

tresult Vst3Plugin::setState(IBStream* stream) {
    if (stream == nullptr) return kInvalidArgument;
    if (!initialized_) return kNotInitialized;
    // What a state before this one left for the host's saves goes.
    refusedState_.clear();
    stateAtRefusal_.clear();
    // The host answers a refusal with a word of its own at most: the
    // editor says why, and that the sound it has is kept.
    const auto refuse = [this](const std::string& why) {
        runtime_.noteStateReading("state not loaded: " + why + "; the sound is kept");
        return kResultFalse;
    };
    Buffer buffer;
    int64_t total = 0;
    int64_t length = 0, start = 0;
    if (stream->seek(0, IBStream::kIBSeekEnd, &length) == kResultOk && length > 0 &&
        length <= kMaxStateBytes && stream->seek(0, IBStream::kIBSeekSet, &start) == kResultOk) {
        buffer.reset(static_cast<uint8_t*>(std::malloc(static_cast<size_t>(length))));
        if (!buffer) return kOutOfMemory;
        int64_t got = 0;
        if (!readFully(stream, buffer.get(), length, got) || got != length)
            return refuse("the host's stream could not be read");
        total = length;
    } else {
        switch (readChunks(stream, buffer, total)) {
        case ReadResult::Ok:
            break;
        case ReadResult::NoMemory:
            return kOutOfMemory;
        case ReadResult::TooLarge:
            return refuse("it is larger than a state can be");
        default:
            return refuse("the host's stream could not be read");
        }
    }
    if (total == 0) return refuse("it is empty");
    PluginRuntime::StateReading reading;
    const bool taken = runtime_.readState(buffer.get(), static_cast<uint64_t>(total), &reading);
    if (!reading.refused.empty()) {
        // Kept for the host's next save, as it came.
        if (currentState(stateAtRefusal_) == kResultOk)
            refusedState_.assign(buffer.get(), buffer.get() + total);
        return refuse("it " + reading.refused);
    }
    runtime_.noteStateReading(reading.note.empty() ? std::string() : "state loaded, " + reading.note);
    if (!taken) return kResultFalse;
    // A state with the editor's size: the next view opens at it (a view
    // open now keeps its own).
    std::vector<uint8_t> extra;
    runtime_.takeExtraData(extra);
    PluginRuntime::EditorSizeRecord size;
    if (PluginRuntime::decodeEditorSize(extra.data(), extra.size(), size))
        setEditorSize(size.width, size.height, size.scale);
    // The host reads the values again after this call, in whatever order
    // it restores program and state; what it was owed before (a program's
    // values) waits until then too, or it would see the program's values
    // and take them for edits.
    oweHostRestart(kParamValuesChanged);
    return kResultOk;
}

} // namespace qva
