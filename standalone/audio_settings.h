#pragma once
// The audio settings file "audio.qva" (408 bytes, "DAVQ", version 2): the
// sample rate, the block size and, per side, how the device was chosen
// (none, the system default, the loopback entry, or a named device) with
// the device's name.
#include <array>
#include <cstdint>
#include <string>

#include "audio/drivers/audio_host.h"

namespace ostrel {

constexpr size_t kAudioSettingsSize = 408;
using AudioSettingsBytes = std::array<uint8_t, kAudioSettingsSize>;

// The file's bytes for a settings record; the host gives the device names.
AudioSettingsBytes encodeAudioSettings(const qva::AudioStreamParameters& p, const qva::AudioHost& host);
// Applies a file's bytes to the record; nothing changes unless the size,
// magic and version are right. The input side only with main inputs. A rate
// or block outside the command line's bounds reads as 0 (the default).
void decodeAudioSettings(const uint8_t* bytes, size_t size, const qva::AudioHost& host,
                         qva::AudioStreamParameters& p, bool hasMainInputs);
// The driver type stored at offset 8, or -1 for no valid file.
int32_t storedDriverType(const uint8_t* bytes, size_t size);

// The sample rate stored at offset 12 within the command line's bounds, else
// 0 (the device's preferred rate, or no valid file).
uint32_t storedSampleRate(const uint8_t* bytes, size_t size);
// The stored sample rate of the file at path, 0 without one.
uint32_t readStoredSampleRate(const std::string& path);
// The stored block size of the file at path within the command line's
// bounds, 0 without one (the default).
uint32_t readStoredBlockSize(const std::string& path);

// "<user data folder>/audio.qva" (the folder is created).
std::string audioSettingsPath(const std::string& instrumentName);
// Written through a temporary file and a rename; false on any failure,
// with the system's reason in why (when given).
bool writeAudioSettings(const std::string& path, const qva::AudioHost& host, std::string* why = nullptr);
// What a file that is there but not taken is, for the user: "is damaged",
// "was written by a newer version (2 is this one's)"; empty for a file
// that is taken (or none at all).
std::string audioSettingsProblem(const uint8_t* bytes, size_t size);
// Applies the file; a file that is there but not taken changes nothing
// and is answered by its problem (audioSettingsProblem), its bytes copied
// aside first (keepCopyAside: keptAs, when given, names the copy, empty
// when it could not be made).
std::string readAudioSettings(const std::string& path, const qva::AudioHost& host,
                              qva::AudioStreamParameters& p, bool hasMainInputs,
                              std::string* keptAs = nullptr);

} // namespace ostrel
