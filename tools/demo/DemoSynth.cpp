/*
 * Renders a DemoTune into one interleaved stereo float buffer. tuneSeconds fixes the length from
 * tempo, bars per chord, chord count and repeats, and renderTune walks the chords in order. For
 * each chord it asks the voice makers (pad, pluck, bass, kick, noiseHit) for mono sample vectors
 * and hands each one to Mix::add with a level and a pan. Mix sums every voice into the shared
 * buffer and wraps past the end, so the buffer loops without a gap. A single mt19937 seeded from
 * the tune feeds all the noise, so a tune renders the same samples on each run of the same build.
 */
#include "DemoSynth.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace orvanta::demo {

namespace {

constexpr double twoPi = 2 * std::numbers::pi;

double frequencyOf(int semitonesFromA4) {
    // Equal temperament: 12 semitones double the frequency, so 12 gives 880 Hz and -12 gives 220
    // Hz.
    return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0);
}

// A mono layer mixed into the stereo buffer with a fixed pan (-1 left, 1 right).
struct Mix {
    std::vector<float>& samples;
    int sampleRate;

    void add(std::size_t start, const std::vector<float>& voice, double level, double pan) const {
        // Constant-power pan. At pan 0 both gains are level·√0.5 ≈ 0.707·level; at pan -1 the left
        // gain is level and the right gain is 0.
        const double left = level * std::sqrt((1 - pan) / 2);
        const double right = level * std::sqrt((1 + pan) / 2);
        // frames must be above zero or the modulo below divides by zero; renderTune returns before
        // any add when the buffer is empty.
        const std::size_t frames = samples.size() / 2;
        for (std::size_t i = 0; i < voice.size(); ++i) {
            // Wraps around, so that a note ringing past the end sounds at the
            // start of the next loop instead of being cut off.
            const std::size_t frame = (start + i) % frames;
            samples[2 * frame] += static_cast<float>(voice[i] * left);
            samples[2 * frame + 1] += static_cast<float>(voice[i] * right);
        }
    }
};

// A plucked string (Karplus-Strong): a burst of noise in a delay line whose
// averaging filter lets the high partials die first.
std::vector<float> pluck(double frequency, double seconds, int sampleRate, std::mt19937& random) {
    // The delay line is one period long, so its length sets the pitch: at 44100 Hz, 440 Hz gives
    // 100.2, rounded to 100 samples. At least 2 samples keeps the neighbour average meaningful.
    const std::size_t period = std::max<std::size_t>(2, std::lround(sampleRate / frequency));
    std::vector<double> line(period);
    std::uniform_real_distribution<double> noise(-1, 1);
    for (double& value : line)
        value = noise(random);
    std::vector<float> out(static_cast<std::size_t>(seconds * sampleRate));
    for (std::size_t i = 0; i < out.size(); ++i) {
        const std::size_t at = i % period;
        const double next = line[(at + 1) % period];
        out[i] = static_cast<float>(line[at]);
        // Averaging a sample with its neighbour is a low-pass, so high partials fade first; the
        // 0.996 loss on each pass makes the whole note die away.
        line[at] = 0.996 * 0.5 * (line[at] + next);
    }
    return out;
}

// A soft pad note: a few detuned partials with a slow rise and fall.
std::vector<float> pad(double frequency, double seconds, int sampleRate) {
    std::vector<float> out(static_cast<std::size_t>(seconds * sampleRate));
    const double attack = 0.35 * seconds;
    const double release = 0.35 * seconds;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = double(i) / sampleRate;
        // The envelope rises linearly over the first 35% of the note, stays at 1, and falls over
        // the last 35%.
        const double envelope = std::min({1.0, t / attack, (seconds - t) / release});
        double value = 0;
        for (const double detune : {0.997, 1.0, 1.003}) {
            const double f = frequency * detune;
            value += std::sin(twoPi * f * t) + 0.3 * std::sin(twoPi * 2 * f * t) +
                     0.12 * std::sin(twoPi * 3 * f * t);
        }
        // Each detuned voice peaks at 1 + 0.3 + 0.12 = 1.42, and three of them reach 4.26, so
        // dividing by 4.3 keeps the note within [-1, 1].
        out[i] = static_cast<float>(envelope * value / 4.3);
    }
    return out;
}

std::vector<float> bass(double frequency, double seconds, int sampleRate) {
    std::vector<float> out(static_cast<std::size_t>(seconds * sampleRate));
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = double(i) / sampleRate;
        // A 10 ms linear attack removes the click at the start, then the note decays as e^(-3t).
        const double envelope = std::min(1.0, t / 0.01) * std::exp(-t * 3.0);
        out[i] = static_cast<float>(envelope * (std::sin(twoPi * frequency * t) +
                                                0.25 * std::sin(twoPi * 2 * frequency * t)));
    }
    return out;
}

std::vector<float> kick(int sampleRate) {
    std::vector<float> out(static_cast<std::size_t>(0.3 * sampleRate));
    double phase = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = double(i) / sampleRate;
        // The pitch sweeps from 135 Hz down toward 45 Hz. Accumulating the phase, rather than
        // computing sin(2πft), keeps the wave continuous while f changes.
        phase += twoPi * (45 + 90 * std::exp(-t * 30)) / sampleRate;
        out[i] = static_cast<float>(std::exp(-t * 12) * std::sin(phase));
    }
    return out;
}

// Noise through a one-pole high-pass: a snare's rattle or, short, a hi-hat.
std::vector<float> noiseHit(double seconds, double decay, double tone, int sampleRate,
                            std::mt19937& random) {
    std::vector<float> out(static_cast<std::size_t>(seconds * sampleRate));
    std::uniform_real_distribution<double> noise(-1, 1);
    double previousIn = 0;
    double previousOut = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = double(i) / sampleRate;
        const double in = noise(random);
        // A one-pole high-pass, y = 0.85·(y₋₁ + x − x₋₁), removes the low rumble of the noise.
        // `tone` adds a 190 Hz body for a snare; it is 0 for a hi-hat.
        previousOut = 0.85 * (previousOut + in - previousIn);
        previousIn = in;
        out[i] = static_cast<float>(std::exp(-t * decay) *
                                    (previousOut + tone * std::sin(twoPi * 190 * t)));
    }
    return out;
}

}  // namespace

double tuneSeconds(const DemoTune& tune) {
    const double beat = 60.0 / tune.beatsPerMinute;
    // At 96 bpm a beat lasts 0.625 s, so 2 bars per chord, 4 chords and 2 repeats give
    // 0.625·4·2·4·2 = 40 s.
    return beat * 4 * tune.barsPerChord * tune.chords.size() * tune.repeats;
}

std::vector<float> renderTune(const DemoTune& tune, int sampleRate) {
    const double beat = 60.0 / tune.beatsPerMinute;
    const auto frames = static_cast<std::size_t>(tuneSeconds(tune) * sampleRate);
    std::vector<float> samples(frames * 2, 0.0f);
    if (frames == 0)
        return samples;
    Mix mix{samples, sampleRate};
    std::mt19937 random(tune.seed);
    const auto at = [&](double seconds) { return static_cast<std::size_t>(seconds * sampleRate); };
    const double chordSeconds = beat * 4 * tune.barsPerChord;
    const std::vector<float> kickDrum = kick(sampleRate);

    double start = 0;
    for (int repeat = 0; repeat < tune.repeats; ++repeat) {
        for (const QList<int>& chord : tune.chords) {
            // An empty chord must be skipped because the steps below read chord.front() and
            // chord[index].
            if (chord.isEmpty())
                continue;
            // Each pad note sits an octave below the chord and lasts 1.1 chords, so it overlaps
            // the next chord. The pad level is shared among the notes, and the note modulo 3 (kept
            // non-negative for negative notes) spreads the pans over -0.4, 0 and 0.4.
            for (int note : chord)
                mix.add(at(start), pad(frequencyOf(note - 12), chordSeconds * 1.1, sampleRate),
                        tune.padLevel / chord.size(), ((note % 3 + 3) % 3 - 1) * 0.4);
            const int beats = 4 * tune.barsPerChord;
            const int steps = beats * tune.arpeggioNotesPerBeat;
            const double step = beat / tune.arpeggioNotesPerBeat;
            for (int i = 0; i < steps; ++i) {
                // Up and down through the chord an octave higher, with the
                // odd passing octave so that it does not sound mechanical.
                const int span = chord.size() * 2 - 2;
                // Indices bounce between the ends of the chord. For three notes, span is 4, so i =
                // 0,1,2,3 gives 0,1,2,1 and then repeats. A one-note chord has span 0 and always
                // uses index 0.
                int index = span > 0 ? i % span : 0;
                if (index >= chord.size())
                    index = span - index;
                const int octave = (i % 7 == 5) ? 12 : 0;
                // Each pluck rings for three steps. Notes on the beat play at full level and the
                // others at 0.7, and the pan alternates from side to side.
                mix.add(at(start + i * step),
                        pluck(frequencyOf(chord[index] + octave), step * 3, sampleRate, random),
                        tune.arpeggioLevel * (i % tune.arpeggioNotesPerBeat == 0 ? 1.0 : 0.7),
                        (i % 2 ? 0.35 : -0.35));
            }
            for (int b = 0; b < beats; ++b) {
                const double when = start + b * beat;
                // The bass plays the chord's first note two octaves down, once per beat.
                mix.add(at(when), bass(frequencyOf(chord.front() - 24), beat * 0.95, sampleRate),
                        0.35, 0);
                if (!tune.hasDrums)
                    continue;
                // Even beats get the kick and odd beats the snare. The hi-hats below fall on every
                // half beat, with the one on the beat louder.
                if (b % 2 == 0)
                    mix.add(at(when), kickDrum, 0.6, 0);
                else
                    mix.add(at(when), noiseHit(0.2, 18, 0.4, sampleRate, random), 0.22, 0.1);
                for (int h = 0; h < 2; ++h)
                    mix.add(at(when + h * beat / 2), noiseHit(0.05, 70, 0, sampleRate, random),
                            h ? 0.06 : 0.1, 0.3);
            }
            start += chordSeconds;
        }
    }
    // A soft limiter keeps the sum in range without hard clipping.
    for (float& sample : samples)
        sample = static_cast<float>(std::tanh(1.2 * sample) * 0.85);
    return samples;
}

}  // namespace orvanta::demo
