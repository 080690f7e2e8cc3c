// Replays a fuzz target without libFuzzer: every file under the given folders,
// then deterministic mutations of each (bit flips, truncations, splices), so a
// plain build still exercises the parser on damaged input.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

uint32_t nextRandom(uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

void runOne(const std::vector<uint8_t>& bytes)
{
    // A copy of exactly the input's size, so a read past the end is caught.
    std::vector<uint8_t> copy(bytes);
    LLVMFuzzerTestOneInput(copy.empty() ? nullptr : copy.data(), copy.size());
}

void mutate(const std::vector<uint8_t>& seed, uint32_t& state)
{
    for (int round = 0; round < 200; ++round) {
        std::vector<uint8_t> m(seed);
        switch (nextRandom(state) % 4) {
        case 0:
            if (!m.empty())
                for (int k = 0; k < 4; ++k)
                    m[nextRandom(state) % m.size()] ^= uint8_t(1u << (nextRandom(state) % 8));
            break;
        case 1:
            m.resize(m.empty() ? 0 : nextRandom(state) % m.size());
            break;
        case 2:
            if (!m.empty())
                m[nextRandom(state) % m.size()] = uint8_t(nextRandom(state));
            break;
        default:
            if (!m.empty()) {
                size_t at = nextRandom(state) % m.size();
                m.insert(m.begin() + long(at), m.begin(), m.begin() + long(nextRandom(state) % (m.size() - at + 1)));
            }
            break;
        }
        runOne(m);
    }
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::vector<uint8_t>> seeds;
    for (int i = 1; i < argc; ++i) {
        std::filesystem::path p(argv[i]);
        std::vector<std::filesystem::path> files;
        if (std::filesystem::is_directory(p)) {
            for (auto& e : std::filesystem::recursive_directory_iterator(p))
                if (e.is_regular_file())
                    files.push_back(e.path());
        } else if (std::filesystem::exists(p)) {
            files.push_back(p);
        }
        for (auto& f : files) {
            std::ifstream in(f, std::ios::binary);
            seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    seeds.emplace_back();
    uint32_t state = 12345;
    for (auto& s : seeds) {
        runOne(s);
        mutate(s, state);
    }
    std::printf("replayed %zu seeds with mutations\n", seeds.size());
    return 0;
}
