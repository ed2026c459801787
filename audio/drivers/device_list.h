#pragma once
// The device listing that the programs print: the driver line, then one
// line per device (id, name, output and input channels, native rate, and
// the default marks).
#include <cstdio>

#include "audio/drivers/audio_host.h"

namespace qva {

void printDeviceList(std::FILE* out, const AudioHost& host);

} // namespace qva
