// A small deterministic generator so a seed always gives the same dump.
// Not thread-safe: one instance per thread.
#pragma once
#include <cstddef>
#include <cstdint>

namespace dorvale::bench {

class TRandom {
public:
    explicit TRandom(uint64_t seed) : FState(seed) {}

    // splitmix64: fast, and good enough for shaping test data.
    uint64_t Next() {
        uint64_t z = (FState += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // Uniform in [lo, hi].
    uint64_t Between(uint64_t lo, uint64_t hi) { return lo + Next() % (hi - lo + 1); }
    size_t Below(size_t n) { return static_cast<size_t>(Next() % n); }
    double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
    bool Chance(double p) { return Unit() < p; }

private:
    uint64_t FState;
};

// Independent streams from one seed, e.g. one per item of the volume.
inline uint64_t MixSeed(uint64_t seed, uint64_t salt) {
    TRandom r(seed ^ (salt * 0xd1342543de82ef95ULL));
    return r.Next();
}

}  // namespace dorvale::bench
