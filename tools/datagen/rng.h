#pragma once
// Deterministic random numbers for the generator: the same values on every platform and
// library version (no std distributions), seeded per object from its coordinates.

#include <cmath>
#include <cstdint>

namespace solvane::datagen {

inline std::uint64_t mix64(std::uint64_t z) {
    z += 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

inline std::uint64_t hashInts(std::uint64_t seed, std::int64_t a, std::int64_t b = 0, std::int64_t c = 0) {
    std::uint64_t h = mix64(seed ^ 0x5851F42D4C957F2Dull);
    h = mix64(h ^ static_cast<std::uint64_t>(a));
    h = mix64(h ^ static_cast<std::uint64_t>(b) * 0x9E3779B97F4A7C15ull);
    h = mix64(h ^ static_cast<std::uint64_t>(c) * 0xC2B2AE3D27D4EB4Full);
    return h;
}

// Uniform in [0, 1) from a hash.
inline double unitFromHash(std::uint64_t h) {
    return static_cast<double>(h >> 11) * (1.0 / 9007199254740992.0);
}

// A small generator (xorshift-multiply over a 64-bit state).
class Rng {
public:
    explicit Rng(std::uint64_t seed) : s_(mix64(seed) | 1) {}
    std::uint64_t next() {
        s_ += 0x9E3779B97F4A7C15ull;
        return mix64(s_);
    }
    double uniform() { return unitFromHash(next()); }
    double uniform(double lo, double hi) { return lo + (hi - lo) * uniform(); }
    // Integer in [lo, hi].
    int range(int lo, int hi) {
        if (hi <= lo) return lo;
        return lo + static_cast<int>(next() % static_cast<std::uint64_t>(hi - lo + 1));
    }
    bool chance(double p) { return uniform() < p; }

private:
    std::uint64_t s_;
};

inline double smooth01(double t) {
    return t * t * (3.0 - 2.0 * t);
}
inline double clamp01(double t) {
    return t < 0 ? 0 : (t > 1 ? 1 : t);
}
inline double smoothstep(double e0, double e1, double x) {
    return smooth01(clamp01((x - e0) / (e1 - e0)));
}

// Value noise in [-1, 1] on a lattice of unit spacing, smoothly interpolated.
inline double valueNoise(std::uint64_t seed, double x, double y) {
    double fx = std::floor(x), fy = std::floor(y);
    auto ix = static_cast<std::int64_t>(fx), iy = static_cast<std::int64_t>(fy);
    double tx = smooth01(x - fx), ty = smooth01(y - fy);
    auto v = [&](std::int64_t i, std::int64_t j) { return unitFromHash(hashInts(seed, i, j)) * 2.0 - 1.0; };
    double a = v(ix, iy), b = v(ix + 1, iy), c = v(ix, iy + 1), d = v(ix + 1, iy + 1);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

// Fractal sum of value noise, roughly in [-1, 1]; wavelength in the units of x and y.
inline double fractalNoise(std::uint64_t seed, double x, double y, double wavelength, int octaves,
                           double persistence = 0.5) {
    double sum = 0, amp = 1, norm = 0, f = 1.0 / wavelength;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * valueNoise(seed + 0x1000 * o, x * f, y * f);
        norm += amp;
        amp *= persistence;
        f *= 2.0;
    }
    return sum / norm;
}

} // namespace solvane::datagen
