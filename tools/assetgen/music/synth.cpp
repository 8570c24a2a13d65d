// Sample synthesis for the module: every instrument is computed from sines and seeded noise with
// plain double arithmetic, so the generator writes the same bytes on every run.
#include "music/synth.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "base/arith.h"
#include "steady_math.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kPeriod = 64;  // samples per period of a pitched instrument

// sin(2 pi x) from a polynomial on a reduced range, the same on every machine.
double sineCycles(double x) {
    x -= std::floor(x);                 // 0 <= x < 1
    if (x >= 0.5) return -sineCycles(x - 0.5);
    if (x > 0.25) x = 0.5 - x;          // sin(pi - a) = sin(a)
    const double a = 2.0 * kPi * x;     // 0..pi/2
    const double a2 = a * a;
    return a * (1.0 - a2 / 6.0 * (1.0 - a2 / 20.0 * (1.0 - a2 / 42.0 * (1.0 - a2 / 72.0 *
           (1.0 - a2 / 110.0 * (1.0 - a2 / 156.0))))));
}

// Seeded white noise in -1..1 (xorshift32).
struct Noise {
    uint32_t state;
    double next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<double>(state) / 2147483648.0 - 1.0;
    }
};

// Chamberlin state-variable filter; returns the band-pass output, keeps low and high. The
// cutoff is held at or below a sixth of the rate, where the filter stays stable.
struct StateVariable {
    double low = 0, band = 0, high = 0;
    double run(double in, double cutoffHz, double rate, double damping) {
        const double f = 2.0 * sineCycles(std::min(cutoffHz / rate, 1.0 / 6.0) / 2.0);
        low += f * band;
        high = in - low - damping * band;
        band += f * high;
        return band;
    }
};

// Scales to a peak of 126/127 of full range and quantises to unsigned 8 bits (128 = silence).
std::vector<uint8_t> toUnsigned8(const std::vector<double>& wave) {
    double peak = 0;
    for (double v : wave) peak = std::max(peak, std::fabs(v));
    if (peak <= 0) throw std::runtime_error("demo.s3m: a silent instrument");
    const double scale = 126.0 / peak;
    std::vector<uint8_t> out(wave.size());
    for (size_t i = 0; i < wave.size(); ++i) {
        const int32_t v = truncToInt32(std::floor(wave[i] * scale + 0.5));
        out[i] = static_cast<uint8_t>(128 + std::clamp(v, -127, 127));
    }
    return out;
}

// Fades out the last `fade` samples of a one-shot sound, so it ends on silence, not on a click.
void endOnSilence(std::vector<double>& wave, size_t fade) {
    fade = std::min(wave.size(), fade);
    for (size_t i = 0; i < fade; ++i) wave[wave.size() - 1 - i] *= static_cast<double>(i) / static_cast<double>(fade);
}

S3mSample unpitched(const char* file, const char* name, std::vector<double> wave, uint8_t volume) {
    endOnSilence(wave, kDrumRate / 125);  // 8 ms
    S3mSample s;
    s.fileName = file;
    s.name = name;
    s.data = toUnsigned8(wave);
    s.volume = volume;
    s.c2spd = kDrumRate;
    return s;
}

// A looped pitched instrument: `attack` samples lead into a loop of `loop` samples; both are
// whole periods, so the loop joins without a step.
S3mSample pitchedLoop(const char* file, const char* name, const std::vector<double>& wave, int attack,
                      uint8_t volume) {
    S3mSample s;
    s.fileName = file;
    s.name = name;
    s.data = toUnsigned8(wave);
    s.looped = true;
    s.loopStart = static_cast<uint32_t>(attack);
    s.loopEnd = static_cast<uint32_t>(wave.size());
    s.volume = volume;
    s.c2spd = kPitchedRate;
    return s;
}

int samplesFor(double seconds, uint32_t rate) { return truncToInt32(seconds * rate); }

// A metallic cluster of six square waves (the classic analogue hi-hat source), high-passed.
std::vector<double> metalNoise(int length, uint32_t seed) {
    static const double kRatios[6] = {2.0, 3.0, 4.16, 5.43, 6.79, 8.21};
    Noise noise{seed};
    std::vector<double> out(static_cast<size_t>(length));
    double previous = 0;
    for (int i = 0; i < length; ++i) {
        const double t = static_cast<double>(i) / kDrumRate;
        double metal = 0;
        for (double r : kRatios) metal += sineCycles(t * 40.0 * r * 9.0) > 0 ? 1.0 : -1.0;
        const double raw = 0.12 * metal + noise.next();
        out[static_cast<size_t>(i)] = raw - previous;  // first difference: a gentle high-pass
        previous = raw;
    }
    return out;
}

}  // namespace

S3mSample makeKick() {
    const int n = samplesFor(0.42, kDrumRate);
    std::vector<double> w(static_cast<size_t>(n));
    Noise noise{0x4B1C4u};
    double phase = 0;
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kDrumRate;
        const double freq = 44.0 + 120.0 * steadyExp(-t / 0.032);
        phase += freq / kDrumRate;
        const double body = sineCycles(phase) * steadyExp(-t / 0.16) * std::min(1.0, t / 0.0015);
        const double click = noise.next() * steadyExp(-t / 0.002) * 0.35;
        w[static_cast<size_t>(i)] = steadyTanh(1.6 * (body + click));
    }
    return unpitched("kick.smp", "kick", w, 64);
}

S3mSample makeSnare() {
    const int n = samplesFor(0.26, kDrumRate);
    std::vector<double> w(static_cast<size_t>(n));
    Noise noise{0x5A4E3u};
    StateVariable filter;
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kDrumRate;
        const double tone = (sineCycles(t * 185.0) + 0.5 * sineCycles(t * 330.0)) * steadyExp(-t / 0.045);
        filter.run(noise.next(), 5200.0, kDrumRate, 0.9);
        const double rattle = (filter.band + 0.35 * filter.high) * steadyExp(-t / 0.075);
        w[static_cast<size_t>(i)] = steadyTanh(1.3 * (0.55 * tone + 0.8 * rattle));
    }
    return unpitched("snare.smp", "snare", w, 60);
}

S3mSample makeClosedHat() {
    const int n = samplesFor(0.07, kDrumRate);
    std::vector<double> w = metalNoise(n, 0x4A7u);
    for (int i = 0; i < n; ++i) w[static_cast<size_t>(i)] *= steadyExp(-static_cast<double>(i) / kDrumRate / 0.014);
    return unpitched("hatc.smp", "closed hat", w, 50);
}

S3mSample makeOpenHat() {
    const int n = samplesFor(0.36, kDrumRate);
    std::vector<double> w = metalNoise(n, 0x0BE7u);
    for (int i = 0; i < n; ++i) w[static_cast<size_t>(i)] *= steadyExp(-static_cast<double>(i) / kDrumRate / 0.09);
    return unpitched("hato.smp", "open hat", w, 44);
}

S3mSample makeCrash() {
    const int n = samplesFor(1.9, kDrumRate);
    std::vector<double> w = metalNoise(n, 0xC7A54u);
    StateVariable filter;
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kDrumRate;
        filter.run(w[static_cast<size_t>(i)], 7000.0, kDrumRate, 1.2);
        w[static_cast<size_t>(i)] = (0.6 * w[static_cast<size_t>(i)] + 0.5 * filter.band) *
                                    (0.35 * steadyExp(-t / 0.05) + 0.65 * steadyExp(-t / 0.55)) *
                                    std::min(1.0, t / 0.002);
    }
    return unpitched("crash.smp", "crash", w, 44);
}

S3mSample makeRiser(double seconds) {
    const int n = samplesFor(seconds, kDrumRate);
    std::vector<double> w(static_cast<size_t>(n));
    Noise noise{0x215E4u};
    StateVariable filter;
    double phase = 0;
    for (int i = 0; i < n; ++i) {
        const double x = static_cast<double>(i) / n;  // 0..1 through the sweep
        const double centre = 250.0 * steadyPow(28.0, x);
        filter.run(noise.next(), centre, kDrumRate, 0.25);
        phase += centre * 0.5 / kDrumRate;
        const double tone = 0.25 * sineCycles(phase);
        const double rise = x * x;
        // Ends quickly so the next downbeat lands on silence rather than on a cut.
        const double tail = std::min(1.0, (1.0 - x) * 60.0);
        w[static_cast<size_t>(i)] = (0.7 * filter.band + tone) * rise * tail;
    }
    return unpitched("riser.smp", "riser", w, 48);
}

S3mSample makeBass() {
    // A sawtooth whose brightness falls from 14 to 5 harmonics over the attack, then holds.
    const int attack = kPeriod * 48;
    const int n = attack + kPeriod * 8;
    std::vector<double> w(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i);
        const double fall = std::max(0.0, 1.0 - t / attack);
        const double cutoff = 5.0 + 9.0 * fall * fall;
        double v = 0.9 * sineCycles(t / kPeriod);  // the fundamental, for weight
        for (int h = 1; h <= 24; ++h) {
            const double hx = h / cutoff;
            v += 0.6 / h * sineCycles(t * h / kPeriod) / (1.0 + hx * hx * hx * hx);
        }
        w[static_cast<size_t>(i)] = steadyTanh(0.9 * v) * std::min(1.0, t / 24.0);
    }
    return pitchedLoop("bass.smp", "bass", w, attack, 52);
}

S3mSample makePad() {
    // Three saw-like voices detuned by 1/128 of a period count over the loop: the loop holds
    // 127, 128 and 129 of their periods, so it repeats exactly and beats twice a second.
    const int loop = kPeriod * 128;
    const int attack = kPeriod * 64;
    const int n = attack + loop;
    static const int kVoices[3] = {127, 128, 129};
    std::vector<double> w(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double x = static_cast<double>(i) / loop;  // loops counted
        double v = 0;
        for (int voice = 0; voice < 3; ++voice) {
            for (int h = 1; h <= 10; ++h) {
                const double offset = 0.13 * voice + 0.071 * h * voice;
                v += sineCycles(x * kVoices[voice] * h + offset) / (h * (1.0 + 0.08 * h * h));
            }
        }
        v += 0.25 * sineCycles(x * 256.0 + 0.3);  // a soft octave above
        const double swell = std::min(1.0, static_cast<double>(i) / attack);
        w[static_cast<size_t>(i)] = v * swell * swell * (3.0 - 2.0 * swell);
    }
    return pitchedLoop("pad.smp", "pad", w, attack, 40);
}

S3mSample makeLead() {
    // Two pulse-like voices, 128 and 129 periods to the loop, with a bright pluck at the start.
    const int loop = kPeriod * 128;
    const int attack = kPeriod * 16;
    const int n = attack + loop;
    std::vector<double> w(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double x = static_cast<double>(i) / loop;
        const double pluck = std::max(0.0, 1.0 - static_cast<double>(i) / attack);
        double v = 0;
        for (int h = 1; h <= 15; ++h) {
            const double weight = (h % 2 == 1 ? 1.0 : 0.35 + 0.4 * pluck) / (h * (1.0 + 0.02 * h * h));
            v += weight * (sineCycles(x * 128.0 * h) + 0.7 * sineCycles(x * 129.0 * h + 0.25));
        }
        w[static_cast<size_t>(i)] = steadyTanh(0.8 * v) * std::min(1.0, static_cast<double>(i) / 32.0);
    }
    return pitchedLoop("lead.smp", "lead", w, attack, 44);
}

S3mSample makeBells() {
    // Two-operator FM: modulator at twice the carrier, its depth fading with the note.
    const int n = samplesFor(1.3, kPitchedRate);
    std::vector<double> w(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kPitchedRate;
        const double cycles = static_cast<double>(i) / kPeriod;
        const double depth = 1.6 * steadyExp(-t / 0.25);
        const double v = sineCycles(cycles + depth / (2.0 * kPi) * sineCycles(cycles * 2.0));
        w[static_cast<size_t>(i)] = v * steadyExp(-t / 0.45) * std::min(1.0, t / 0.002);
    }
    endOnSilence(w, kPitchedRate / 20);
    S3mSample s;
    s.fileName = "bells.smp";
    s.name = "bells";
    s.data = toUnsigned8(w);
    s.volume = 40;
    s.c2spd = kPitchedRate;
    return s;
}
