// Runs a fuzz target without libFuzzer: every file of the seed corpus folder, in the order of
// their names, then deterministic mutations of each seed (bit flips, truncations, byte runs,
// splices). A crash or sanitizer report fails the test; the target itself asserts its properties
// with abort(). A corpus folder that is missing or holds no seed fails too: the run would prove
// nothing.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

using Bytes = std::vector<std::uint8_t>;

void run(const Bytes& input) {
    LLVMFuzzerTestOneInput(input.data(), input.size());
}

Bytes mutate(const Bytes& seed, std::mt19937& random) {
    Bytes out = seed;
    switch (random() % 5) {
        case 0:  // flip a few bits
            for (int i = 0; i < 8 && !out.empty(); ++i)
                out[random() % out.size()] ^= 1u << (random() % 8);
            break;
        case 1:  // truncate
            out.resize(out.empty() ? 0 : random() % out.size());
            break;
        case 2:  // overwrite a run with one byte value
            if (!out.empty()) {
                std::size_t at = random() % out.size();
                std::size_t len = std::min<std::size_t>(out.size() - at, 1 + random() % 64);
                std::uint8_t value = static_cast<std::uint8_t>(random());
                std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(at), len, value);
            }
            break;
        case 3:  // append random bytes
            for (int i = 0, n = static_cast<int>(random() % 64); i < n; ++i)
                out.push_back(static_cast<std::uint8_t>(random()));
            break;
        default:  // duplicate a slice somewhere else
            if (out.size() > 2) {
                std::size_t from = random() % out.size();
                std::size_t len = std::min<std::size_t>(out.size() - from, 1 + random() % 256);
                Bytes slice(out.begin() + static_cast<std::ptrdiff_t>(from),
                            out.begin() + static_cast<std::ptrdiff_t>(from + len));
                out.insert(out.begin() + static_cast<std::ptrdiff_t>(random() % out.size()),
                           slice.begin(), slice.end());
            }
            break;
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
        return 2;
    }
    std::error_code error;
    std::vector<std::filesystem::path> files;
    for (std::filesystem::directory_iterator it(argv[1], error), end; !error && it != end;
         it.increment(error))
        if (it->is_regular_file()) files.push_back(it->path());
    if (error) {
        std::fprintf(stderr, "%s: cannot read the corpus folder %s: %s\n", argv[0], argv[1],
                     error.message().c_str());
        return 2;
    }
    if (files.empty()) {
        std::fprintf(stderr, "%s: the corpus folder %s holds no seed\n", argv[0], argv[1]);
        return 2;
    }
    // The file system lists a folder in no particular order; the mutations depend on it.
    std::sort(files.begin(), files.end());
    std::vector<Bytes> seeds{Bytes{}};
    for (const std::filesystem::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "%s: cannot read the seed %s\n", argv[0], file.c_str());
            return 2;
        }
        seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::mt19937 random(12345);
    int runs = 0;
    for (const Bytes& seed : seeds) {
        run(seed);
        ++runs;
        for (int i = 0; i < 2000; ++i, ++runs)
            run(mutate(seed, random));
    }
    std::printf("%d inputs from %zu seeds ran clean\n", runs, seeds.size());
    return 0;
}
