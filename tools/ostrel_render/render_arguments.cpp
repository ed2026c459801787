// The command line of ostrel_render and its usage text.

#include <strings.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "audio/instrument/instrument_parameters.h"
#include "tools/ostrel_render/render_tool.h"
#include "tools/ostrel_render/value_reading.h"

namespace ostrel_render {

namespace {

bool parseDouble(const std::string& text, double& out) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (errno != 0 || end != text.c_str() + text.size() || !std::isfinite(v)) return false;
    out = v;
    return true;
}

bool parseInt(const std::string& text, long min, long max, long& out) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || end != text.c_str() + text.size() || v < min || v > max) return false;
    out = v;
    return true;
}

std::vector<std::string> split(const std::string& text, char sep) {
    std::vector<std::string> parts;
    size_t begin = 0;
    for (;;) {
        const size_t at = text.find(sep, begin);
        parts.push_back(text.substr(begin, at == std::string::npos ? std::string::npos : at - begin));
        if (at == std::string::npos) break;
        begin = at + 1;
    }
    return parts;
}

// The argument reader: each step either stores a value or sets the error.
class Reader {
public:
    Reader(Options& options, std::string& error) : o_(options), error_(error) {}

    bool fail(const std::string& message) {
        if (error_.empty()) error_ = message;
        return false;
    }

    bool rate(const std::string& v) {
        long hertz = 0;
        if (!parseInt(v, 8000, 384000, hertz))
            return fail("bad rate \"" + v + "\" (a whole number of hertz, 8000..384000)");
        o_.rate = static_cast<uint32_t>(hertz);
        return true;
    }
    bool block(const std::string& v) {
        long n = 0;
        if (!parseInt(v, 1, 8192, n)) return fail("bad block length \"" + v + "\" (1..8192 frames)");
        o_.block = static_cast<uint32_t>(n);
        return true;
    }
    bool seconds(const std::string& v) {
        if (!parseDouble(v, o_.seconds) || o_.seconds <= 0.0 || o_.seconds > 3600.0)
            return fail("bad length \"" + v + "\" (above 0, up to 3600 seconds)");
        return true;
    }
    bool program(const std::string& v) {
        const uint32_t count = ostrel::factoryProgramCount();
        const qva::FactoryProgram* programs = ostrel::factoryPrograms();
        long n = 0;
        if (parseInt(v, 0, static_cast<long>(count) - 1, n)) {
            o_.program = static_cast<int>(n);
            return true;
        }
        for (int pass = 0; pass < 2; ++pass) {
            for (uint32_t i = 0; i < count; ++i) {
                const bool same =
                    pass == 0 ? v == programs[i].name : strcasecmp(v.c_str(), programs[i].name) == 0;
                if (!same) continue;
                o_.program = static_cast<int>(i);
                return true;
            }
        }
        return fail("unknown program \"" + v + "\" (a number 0.." + std::to_string(count - 1) +
                    " or a name; --help lists them)");
    }
    bool setting(const std::string& text) {
        const size_t eq = text.find('=');
        if (eq == std::string::npos) return fail("--set needs NAME=VALUE, got \"" + text + "\"");
        const std::string name = text.substr(0, eq), value = text.substr(eq + 1);
        const qva::ParameterRow* rows = ostrel::parameterTable();
        for (uint32_t i = 0; i < ostrel::kParameterCount; ++i) {
            if (name != rows[i].name) continue;
            float plain = 0.0f;
            if (!readRowValue(rows[i], value, plain))
                return fail("bad value \"" + value + "\" for \"" + name + "\": it takes " +
                            describeAcceptedValues(rows[i]));
            o_.settings.push_back({i, plain});
            return true;
        }
        return fail("unknown parameter \"" + name + "\" (--help lists the parameters)");
    }
    bool note(const std::string& text) {
        const std::vector<std::string> p = split(text, ':');
        if (p.size() < 3 || p.size() > 4)
            return fail("--note needs NOTE:START:LENGTH[:VELOCITY], got \"" + text + "\"");
        long note = 0;
        double start = 0.0, length = 0.0, velocity = 0.8;
        if (!parseInt(p[0], 0, 127, note)) return fail("bad note number \"" + p[0] + "\" (0..127)");
        if (!parseDouble(p[1], start) || start < 0.0)
            return fail("bad note start \"" + p[1] + "\" (seconds, 0 or more)");
        if (!parseDouble(p[2], length) || length <= 0.0)
            return fail("bad note length \"" + p[2] + "\" (seconds, above 0)");
        if (p.size() == 4 && (!parseDouble(p[3], velocity) || velocity <= 0.0 || velocity > 1.0))
            return fail("bad velocity \"" + p[3] + "\" (above 0, up to 1)");
        o_.notes.push_back({static_cast<int>(note), start, length, static_cast<float>(velocity)});
        return true;
    }
    bool out(const std::string& v) {
        if (v.empty()) return fail("--out needs a file name");
        o_.out = v;
        return true;
    }

private:
    Options& o_;
    std::string& error_;
};

struct OptionEntry {
    const char* name;
    bool (Reader::*read)(const std::string&);
};

const OptionEntry kOptionEntries[] = {
    {"--rate", &Reader::rate},       {"--block", &Reader::block}, {"--seconds", &Reader::seconds},
    {"--program", &Reader::program}, {"--set", &Reader::setting}, {"--note", &Reader::note},
    {"--out", &Reader::out},
};

} // namespace

ParseResult parseArguments(const std::vector<std::string>& args, Options& options, std::string& error) {
    error.clear();
    Reader reader(options, error);
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") return ParseResult::Help;
        const OptionEntry* entry = nullptr;
        for (const OptionEntry& e : kOptionEntries)
            if (arg == e.name) entry = &e;
        if (entry == nullptr) {
            reader.fail("unknown argument \"" + arg + "\" (--help lists the options)");
            return ParseResult::Error;
        }
        if (i + 1 >= args.size()) {
            reader.fail(arg + " needs a value");
            return ParseResult::Error;
        }
        if (!(reader.*entry->read)(args[++i])) return ParseResult::Error;
    }
    return ParseResult::Render;
}

std::string usageText() {
    std::string u =
        "usage: ostrel_render [--rate HZ] [--block N] [--seconds S] [--program P]\n"
        "                     [--set \"NAME=VALUE\"]... [--note NOTE:START:LENGTH[:VELOCITY]]...\n"
        "                     [--out FILE.wav]\n"
        "\n"
        "Renders the instrument offline: plays the notes, writes a 32-bit float stereo\n"
        "WAV when --out is given (RF64 when it passes 4 GiB), and reports how much\n"
        "faster than real time it ran.\n"
        "\n"
        "  --rate HZ       sample rate in whole hertz, 8000..384000 (default 48000)\n"
        "  --block N       frames per processing block, 1..8192 (default 512)\n"
        "  --seconds S     length of the render, up to 3600 (default 2)\n"
        "  --program P     factory program by number or name (see below); without it\n"
        "                  every parameter starts at its default\n"
        "  --set NAME=V    sets a parameter after the program: V is the plain value\n"
        "                  (0..1 for knobs, the step number for switches) or the value\n"
        "                  text as listed below, e.g. \"Volume=-6.0 dB\", \"Wave 1=SAW\",\n"
        "                  \"Tune 1=+5 st\"; quote names and texts with spaces\n"
        "  --note N:S:L[:V]  MIDI note N (0..127) from S seconds for L seconds. The\n"
        "                  instrument plays one key at a time (the highest held key,\n"
        "                  legato) and has no velocity response: V (above 0, up to 1,\n"
        "                  default 0.8) is passed on but every note sounds the same\n"
        "  --out FILE.wav  where to write the audio (nothing is written without it)\n"
        "  --help          this text\n"
        "\n"
        "The last line of the output is \"rtf X\", the real-time factor.\n"
        "\nPrograms:\n";
    const qva::FactoryProgram* programs = ostrel::factoryPrograms();
    char line[160];
    for (uint32_t i = 0; i < ostrel::factoryProgramCount(); ++i) {
        std::snprintf(line, sizeof line, "  %2u  %s\n", i, programs[i].name);
        u += line;
    }
    u += "\nParameters (name: range, default):\n";
    const qva::ParameterRow* rows = ostrel::parameterTable();
    for (uint32_t i = 0; i < ostrel::kParameterCount; ++i) {
        const qva::ParameterRow& r = rows[i];
        std::snprintf(line, sizeof line, "  %-17s %s, default %s\n", (std::string(r.name) + ":").c_str(),
                      describeAcceptedValues(r).c_str(), formatRowValue(r, r.defaultValue).c_str());
        u += line;
    }
    return u;
}

} // namespace ostrel_render
