#pragma once

#include <QList>
#include <QString>

#include <cstdint>
#include <vector>

namespace orvanta::demo {

// A short piece of music for one demo programme: a chord progression played
// as a pad, an arpeggio, a bass line and, when it has a beat, drums. The
// demo loops it; a loop of a few bars is enough for a listener to hear music
// rather than a test tone.
struct DemoTune {
    double beatsPerMinute = 96;
    // Chords as semitone offsets from A4 (440 Hz); each lasts `barsPerChord` bars of four beats.
    QList<QList<int>> chords;
    int barsPerChord = 2;
    int repeats = 2;
    bool hasDrums = true;
    // Notes of the arpeggio per beat (2 = eighths, 4 = sixteenths).
    int arpeggioNotesPerBeat = 2;
    double padLevel = 0.25;
    double arpeggioLevel = 0.3;
    std::uint32_t seed = 1;
};

// Renders the tune as interleaved stereo float samples in [-1, 1].
std::vector<float> renderTune(const DemoTune& tune, int sampleRate);

// Length of the rendered tune in seconds.
double tuneSeconds(const DemoTune& tune);

}  // namespace orvanta::demo
