// Replays a corpus through a fuzz entry point when the build has no libFuzzer:
// every argument is a file or a folder of files. Each file is fed whole, then
// every prefix of it (truncation is the commonest damage), then a fixed series
// of copies with overwritten bytes, so every build runs the same damage.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

constexpr int kDamagedCopies = 512;

void feed(const std::vector<uint8_t>& bytes, size_t size) {
    // A copy of exactly `size` bytes, so ASan sees a read past the end.
    const std::vector<uint8_t> input(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
    LLVMFuzzerTestOneInput(input.data(), input.size());
}

void feedDamaged(const std::vector<uint8_t>& bytes) {
    uint32_t seed = 0x9E3779B9u ^ static_cast<uint32_t>(bytes.size());
    for (int k = 0; k < kDamagedCopies && !bytes.empty(); ++k) {
        std::vector<uint8_t> damaged = bytes;
        for (int flips = 0; flips <= k % 3; ++flips) {
            seed = seed * 1664525u + 1013904223u;
            damaged[(seed >> 8) % damaged.size()] = static_cast<uint8_t>(seed >> 24);
        }
        LLVMFuzzerTestOneInput(damaged.data(), damaged.size());
    }
}

int runFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "replay: cannot read %s\n", path.c_str());
        return 1;
    }
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (size_t n = bytes.size() + 1; n-- > 0;) feed(bytes, n);
    feedDamaged(bytes);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    int failures = 0, count = 0;
    for (int i = 1; i < argc; ++i) {
        std::filesystem::path p(argv[i]);
        if (std::filesystem::is_directory(p)) {
            std::vector<std::filesystem::path> files;
            for (const auto& e : std::filesystem::directory_iterator(p))
                if (e.is_regular_file()) files.push_back(e.path());
            std::sort(files.begin(), files.end());
            for (const auto& f : files) failures += runFile(f), ++count;
        } else {
            failures += runFile(p), ++count;
        }
    }
    std::printf("replay: %d inputs, %d unreadable\n", count, failures);
    return failures == 0 && count > 0 ? 0 : 1;
}
