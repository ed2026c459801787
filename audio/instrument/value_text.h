#pragma once
// Value texts of the instrument's parameters. Every formatter writes with
// bounded formatting (always terminated, truncated to the buffer); every
// parser answers false when the text holds neither a name nor a number.

#include <cstddef>

namespace ostrel {

// Shared unit formatters.
void formatHertz(double hz, char* buffer, size_t size);
void formatMilliseconds(double ms, char* buffer, size_t size);
void formatDecibels(double gain, char* buffer, size_t size);
// Gain of a potentiometer level network relative to full turn, in dB.
// Mode 3 is the 10k unison network, every other mode the 47k voice network.
void formatLevelNetwork(int mode, double v, char* buffer, size_t size);

void formatSemitones(float v, char* buffer, size_t size);
void formatCentsSigned(float v, char* buffer, size_t size);
void formatLfoRate(float v, char* buffer, size_t size);
void formatVoiceLevel(float v, char* buffer, size_t size);
void formatUnisonLevel(float v, char* buffer, size_t size);
void formatVibratoDepth(float v, char* buffer, size_t size);
void formatTremoloDepth(float v, char* buffer, size_t size);
void formatFilterRange(float v, char* buffer, size_t size);
void formatPercent(float v, char* buffer, size_t size);
void formatFilterDepth(float v, char* buffer, size_t size);
void formatFilterAttack(float v, char* buffer, size_t size);
void formatFilterDecay(float v, char* buffer, size_t size);
void formatAmpAttack(float v, char* buffer, size_t size);
void formatAmpDecay(float v, char* buffer, size_t size);
void formatVolts(float v, char* buffer, size_t size);
void formatVolume(float v, char* buffer, size_t size);

void formatFootage(float v, char* buffer, size_t size);
bool parseFootage(const char* text, float* out);
void formatWaveform(float v, char* buffer, size_t size);
bool parseWaveform(const char* text, float* out);
void formatLfoWave(float v, char* buffer, size_t size);
bool parseLfoWave(const char* text, float* out);
void formatSwitch(float v, char* buffer, size_t size);
bool parseSwitch(const char* text, float* out);
void formatUnisonMode(float v, char* buffer, size_t size);
bool parseUnisonMode(const char* text, float* out);
void formatPower(float v, char* buffer, size_t size);
bool parsePower(const char* text, float* out);
void formatOversample(float v, char* buffer, size_t size);
bool parseOversample(const char* text, float* out);

// Generic choice parsers over a name array.
bool parseChoice2(const char* const names[2], const char* text, float* out);
bool parseChoice3(const char* const names[3], const char* text, float* out);

// Snaps a normalised tune position to whole semitones around the centre.
float parameterSemitoneSnap(float normalized);

} // namespace ostrel
