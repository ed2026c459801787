/*
 * Checks the 408-byte audio settings record in both directions: encodeAudioSettings turns stream
 * parameters into bytes, and decodeAudioSettings lays bytes over parameters the caller has already
 * filled. The record holds device names rather than ids, so both need a host's device list, which
 * Host builds over the null driver. Records made by hand let the reader meet input that the writer
 * does not produce. The reader tests preset the parameters, so a field left alone can be told from
 * one that was set.
 */
#include "standalone/audio_settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "audio/drivers/null_audio_driver.h"

namespace ostrel {
namespace {

using Device = qva::NullAudioDriver::Device;

// A host over the null driver with the given outputs (ids from 1 in order).
struct Host {
    explicit Host(std::vector<Device> devices) {
        host.initialize(
            qva::kOpenDefaultOutput,
            std::make_unique<qva::NullAudioDriver>(std::move(devices), qva::NullAudioDriver::Pacing::Manual));
    }
    // Compares the display name, not the unique endpoint string. With duplicates the first device
    // listed wins, and 0 means no match, since ids start at 1.
    uint32_t idOf(const std::string& endpoint) const {
        for (const qva::AudioDeviceInfo& d : host.deviceList())
            if (d.name == endpoint) return d.id;
        return 0;
    }
    qva::AudioHost host;
};

// Shared by all tests in the process, so two devices of one name still get different endpoints.
int& counter() {
    static int n = 0;
    return n;
}

Device out(const std::string& name) {
    Device d;
    d.endpoint = name + "#" + std::to_string(counter()++);
    d.name = name;
    return d;
}
// Built from an output to get its unique endpoint, then given no output channels, so it can serve
// only as an input.
Device in(const std::string& name) {
    Device d = out(name);
    d.outputChannels = 0;
    d.inputChannels = 2;
    return d;
}

TEST(AudioSettings, TheRecordIsWrittenAs408BytesInItsLayout) {
    Host h({out("A"), out("B"), out("X")});
    qva::AudioStreamParameters p;
    p.driverType = 2;
    p.inputFollowsDefault = 1;
    p.outputDevice = h.idOf("X");
    p.sampleRate = 48000;
    p.blockSize = 512;
    ASSERT_EQ(p.outputDevice, 3u);
    const AudioSettingsBytes b = encodeAudioSettings(p, h.host);
    // Numbers are little-endian: 48000 is 0xBB80, stored as 80 BB 00 00 at offset 12, and 512 is
    // 00 02 00 00 at offset 16. Bytes 20 and 21 are the input and output modes: 1 follows the
    // default, 3 names a device.
    const uint8_t head[24] = {0x44, 0x41, 0x56, 0x51, 2, 0, 0, 0, 2, 0, 0, 0,
                              0x80, 0xBB, 0,    0,    0, 2, 0, 0, 1, 3, 0, 0};
    EXPECT_EQ(std::memcmp(b.data(), head, 24), 0);
    EXPECT_EQ(b[216], 'X');
    EXPECT_EQ(b[217], 0);
    // The input name takes bytes 24 to 215 and the output name 216 to 407, 192 bytes each; both
    // last bytes stay zero as terminators.
    EXPECT_EQ(b[215], 0);
    EXPECT_EQ(b[407], 0);
    EXPECT_EQ(storedDriverType(b.data(), b.size()), 2);
}

// A 192-byte field with its terminator leaves 191 characters, so the stored name differs from the
// 200-character device name and the lookup finds nothing.
TEST(AudioSettings, ALongNameIsCutTo191BytesAndNoLongerMatches) {
    const std::string longName(200, 'n');
    Host h({out("A"), out(longName)});
    qva::AudioStreamParameters p;
    p.outputDevice = h.idOf(longName);
    AudioSettingsBytes b = encodeAudioSettings(p, h.host);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data() + 216)), longName.substr(0, 191));
    qva::AudioStreamParameters back;
    back.outputDevice = 77;
    decodeAudioSettings(b.data(), b.size(), h.host, back, false);
    EXPECT_EQ(back.outputDevice, 77u); // that side keeps what the caller had
}

// Builds a file by hand: modes, names and numbers.
AudioSettingsBytes file(uint8_t inMode, uint8_t outMode, const std::string& inName,
                        const std::string& outName, uint32_t rate = 44100, uint32_t block = 256) {
    // Zeroed first, so short names end in a zero byte and the driver type at offset 8 reads as 0.
    AudioSettingsBytes b{};
    std::memcpy(b.data(), "DAVQ\x02\0\0\0", 8);
    std::memcpy(b.data() + 12, &rate, 4);
    std::memcpy(b.data() + 16, &block, 4);
    b[20] = inMode;
    b[21] = outMode;
    // Copies up to 192 bytes, one more than the writer keeps, so a name can fill its field with no
    // terminator.
    std::memcpy(b.data() + 24, inName.data(), std::min<size_t>(inName.size(), 192));
    std::memcpy(b.data() + 216, outName.data(), std::min<size_t>(outName.size(), 192));
    return b;
}

TEST(AudioSettings, TheReaderAppliesEachSideByItsMode) {
    const std::string full(192, 'z'); // a name field without a zero byte
    Host h({out("Twin"), out("Twin"), in("Mic"), out(full)});
    const uint32_t firstTwin = h.idOf("Twin");
    struct Case {
        const char* what;
        AudioSettingsBytes bytes;
        bool hasInputs;
        uint32_t wantOutput, wantInput;
        uint8_t wantOutFollows;
    };
    const Case cases[] = {
        {"first of two devices with one name", file(0, 3, "", "Twin"), false, firstTwin, 9, 0},
        {"mode 2 leaves the output", file(0, 2, "", ""), false, 5, 9, 0},
        {"mode 3 without a name leaves the output", file(0, 3, "", ""), false, 5, 9, 0},
        {"mode 1 follows the default", file(0, 1, "", ""), false, 0, 9, 1},
        {"mode 0 is no device", file(0, 0, "", ""), false, 0, 9, 0},
        {"a full name field", file(0, 3, "", full), false, h.idOf(full), 9, 0},
        {"inputs only with main inputs", file(3, 2, "Mic", ""), false, 5, 9, 0},
        {"a named input", file(3, 2, "Mic", ""), true, 5, h.idOf("Mic"), 0},
    };
    for (const Case& c : cases) {
        // The host has four devices, ids 1 to 4, so 5 and 9 belong to none: finding them
        // afterwards proves that the side was not touched. Input mode 0 leaves 9 in place when
        // there are no main inputs.
        qva::AudioStreamParameters p;
        p.outputDevice = 5;
        p.inputDevice = 9;
        decodeAudioSettings(c.bytes.data(), c.bytes.size(), h.host, p, c.hasInputs);
        EXPECT_EQ(p.outputDevice, c.wantOutput) << c.what;
        EXPECT_EQ(p.inputDevice, c.wantInput) << c.what;
        EXPECT_EQ(p.outputFollowsDefault, c.wantOutFollows) << c.what;
        EXPECT_EQ(p.sampleRate, 44100u) << c.what;
        EXPECT_EQ(p.blockSize, 256u) << c.what;
    }
}

TEST(AudioSettings, AWrongSizeOrVersionIsIgnoredAsAWhole) {
    Host h({out("A")});
    AudioSettingsBytes b = file(1, 1, "", "", 0, 128);
    qva::AudioStreamParameters p;
    p.sampleRate = 96000;
    std::vector<uint8_t> longer(b.begin(), b.end());
    // 409 bytes: one byte too many is enough to refuse the record.
    longer.push_back(0);
    decodeAudioSettings(longer.data(), longer.size(), h.host, p, false);
    EXPECT_EQ(p.sampleRate, 96000u);
    EXPECT_EQ(storedSampleRate(longer.data(), longer.size()), 0u);
    b[4] = 1;
    decodeAudioSettings(b.data(), b.size(), h.host, p, false);
    EXPECT_EQ(p.sampleRate, 96000u);
    EXPECT_EQ(p.outputFollowsDefault, 0);
    // With only the version byte put back the same record applies, so the version alone had
    // stopped it. Its rate of 0 replaces the 96000.
    b[4] = 2;
    decodeAudioSettings(b.data(), b.size(), h.host, p, false);
    EXPECT_EQ(p.sampleRate, 0u); // 0 stands: the device's preferred rate
    EXPECT_EQ(p.blockSize, 128u);
}

TEST(AudioSettings, ARateOrBlockOutsideTheCommandLinesBoundsReadsAsTheDefault) {
    Host h({out("A")});
    struct Case {
        uint32_t rate, block, wantRate, wantBlock;
    };
    // The accepted ranges include their ends: 8000 to 384000 Hz and 16 to 4096 frames. Each number
    // is judged on its own, so 48000 Hz survives beside an oversized block, which becomes 0.
    const Case cases[] = {
        {0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0},
        {768000, 1, 0, 0},
        {7999, 15, 0, 0},
        {384001, 4097, 0, 0},
        {8000, 16, 8000, 16},
        {384000, 4096, 384000, 4096},
        {0, 0, 0, 0},
        {48000, 0xFFFFFFFFu, 48000, 0},
        {0xFFFFFFFFu, 256, 0, 256},
    };
    for (const Case& c : cases) {
        const AudioSettingsBytes b = file(1, 1, "", "", c.rate, c.block);
        qva::AudioStreamParameters p;
        // Neither preset is 0, so an expected 0 must have been written by the reader and not left
        // over.
        p.sampleRate = 96000;
        p.blockSize = 64;
        decodeAudioSettings(b.data(), b.size(), h.host, p, false);
        EXPECT_EQ(p.sampleRate, c.wantRate) << c.rate << " Hz, " << c.block << " frames";
        EXPECT_EQ(storedSampleRate(b.data(), b.size()), c.wantRate) << c.rate << " Hz";
        EXPECT_EQ(p.blockSize, c.wantBlock) << c.rate << " Hz, " << c.block << " frames";
        EXPECT_EQ(p.outputFollowsDefault, 1) << "the rest of the file still applies";
    }
}

} // namespace
} // namespace ostrel
