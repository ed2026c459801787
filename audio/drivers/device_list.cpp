#include "audio/drivers/device_list.h"

namespace qva {

void printDeviceList(std::FILE* out, const AudioHost& host) {
    std::fprintf(out, "driver: %s (type %u)\n", host.currentDriver().name.c_str(),
                 host.currentDriver().typeId);
    for (const AudioDeviceInfo& d : host.deviceList())
        std::fprintf(out, "%3u  %-50s out %2u  in %2u  rate %6u%s%s\n", d.id, d.name.c_str(),
                     d.outputChannels, d.inputChannels, d.defaultRate,
                     d.isDefaultOutput ? "  [default output]" : "",
                     d.isDefaultInput ? "  [default input]" : "");
}

} // namespace qva
