/*
 * Tests FrontendSpectrumMapping, which turns a spectrum of per-bin decibel values into
 * spectrumBarCount bar levels. binsOfBand gives the inclusive bin range each band reads for a
 * given bin count and sample rate. bandLevels averages those bins, applies the silence gates,
 * tilts the result towards the treble and saturates at 1. Most tests make one bin loud against a
 * quiet background and check which bars light up. Others check the gates, the tilt, the saturation
 * and input with no usable values.
 */
#include "spectrum/FrontendSpectrumMapping.h"

#include <QTest>

#include <cmath>
#include <limits>
#include <vector>

using namespace orvanta;

namespace {

// 1024 bins span zero up to half the sample rate, so at 44.1 kHz each bin is about 21.5 Hz wide
// (22050 / 1024).
constexpr int binCount = 1024;
// Far below both silence gates, so bins at this level never light a bar on their own.
constexpr float quiet = -120.0f;

std::vector<float> spectrum(float level, int count = binCount) {
    return std::vector<float>(std::size_t(count), level);
}

// The indexes of the bars whose level is above zero, in rising order.
QList<int> litBars(const SpectrumLevels& levels) {
    QList<int> lit;
    for (int bar = 0; bar < spectrumBarCount; ++bar) {
        if (levels[std::size_t(bar)] > 0)
            lit.append(bar);
    }
    return lit;
}

// Both ends are included: range(0, 4) is 0, 1, 2, 3, 4.
QList<int> range(int first, int last) {
    QList<int> values;
    for (int value = first; value <= last; ++value)
        values.append(value);
    return values;
}

bool allZero(const SpectrumLevels& levels) {
    return litBars(levels).isEmpty();
}

}  // namespace

class SpectrumMappingTest : public QObject {
    Q_OBJECT

private slots:
    void binsOfBand_data() {
        QTest::addColumn<int>("band");
        QTest::addColumn<double>("sampleRate");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        // 21.5 Hz per bin: the lowest bands read the same two bins.
        QTest::newRow("lowest band") << 0 << 44100.0 << 2 << 3;
        QTest::newRow("second band shares its bins") << 1 << 44100.0 << 2 << 3;
        // Bin 46 lies near 990 Hz at 21.5 Hz per bin and falls in both band 37 (42–47) and band 38
        // (46–51).
        QTest::newRow("bands around 1 kHz share bin 46 (a)") << 37 << 44100.0 << 42 << 47;
        QTest::newRow("bands around 1 kHz share bin 46 (b)") << 38 << 44100.0 << 46 << 51;
        // Bin 744 is about 744 × 21.5 ≈ 16 kHz.
        QTest::newRow("top band ends at 16 kHz") << 71 << 44100.0 << 684 << 744;
        // At 48 kHz the lowest range is expected to start at bin 1, so bin 0 (zero frequency) is
        // left out.
        QTest::newRow("bin 0 is never read") << 0 << 48000.0 << 1 << 3;
        // Above the Nyquist frequency every band reads the last bin.
        QTest::newRow("band beyond half the sample rate") << 71 << 8000.0 << 1023 << 1023;
    }

    void binsOfBand() {
        QFETCH(int, band);
        QFETCH(double, sampleRate);
        QFETCH(int, first);
        QFETCH(int, last);
        QCOMPARE(FrontendSpectrumMapping::binsOfBand(band, binCount, sampleRate),
                 (FrontendSpectrumMapping::BinRange{first, last}));
    }

    void oneLoudBinLightsTheBandsThatReadIt_data() {
        QTest::addColumn<double>("sampleRate");
        QTest::addColumn<int>("bin");
        QTest::addColumn<QList<int>>("bars");
        // Bin 2 lights bars 0 to 4, so the lowest five bands all include it.
        QTest::newRow("lowest bins") << 44100.0 << 2 << range(0, 4);
        QTest::newRow("1 kHz") << 44100.0 << 46 << QList<int>{37, 38};
        QTest::newRow("16 kHz") << 44100.0 << 744 << QList<int>{71};
        // One bin past band 71's last bin, 744, so no bar reads it.
        QTest::newRow("above 16 kHz") << 44100.0 << 745 << QList<int>{};
        QTest::newRow("below 45 Hz") << 44100.0 << 1 << QList<int>{};
        QTest::newRow("DC") << 44100.0 << 0 << QList<int>{};
        // At 8 kHz bands 54 to 71 lie beyond half the sample rate, and all of them read bin 1023.
        QTest::newRow("Nyquist bin at 8 kHz") << 8000.0 << 1023 << range(54, 71);
    }

    void oneLoudBinLightsTheBandsThatReadIt() {
        QFETCH(double, sampleRate);
        QFETCH(int, bin);
        QFETCH(QList<int>, bars);
        auto decibels = spectrum(quiet);
        decibels[std::size_t(bin)] = 0.0f;
        QCOMPARE(litBars(FrontendSpectrumMapping::bandLevels(decibels, sampleRate)), bars);
    }

    void silenceGate_data() {
        QTest::addColumn<float>("background");
        QTest::addColumn<float>("loudest");
        QTest::addColumn<bool>("shown");
        // The rows place one bin at 500 against a background: the peak gate lies between -64 and
        // -62 dB on the loudest bin, and an even -70 dB background passes the mean gate while -80
        // dB does not.
        QTest::newRow("digital silence") << quiet << quiet << false;
        QTest::newRow("quiet noise") << -80.0f << -80.0f << false;
        QTest::newRow("one bin just below the peak gate") << quiet << -64.0f << false;
        QTest::newRow("one bin above the peak gate") << quiet << -62.0f << true;
        QTest::newRow("even noise above the mean gate") << -70.0f << -70.0f << true;
    }

    void silenceGate() {
        QFETCH(float, background);
        QFETCH(float, loudest);
        QFETCH(bool, shown);
        auto decibels = spectrum(background);
        decibels[500] = loudest;
        // bandLevels takes a double sample rate, so the integer 44100 is converted.
        QCOMPARE(!allZero(FrontendSpectrumMapping::bandLevels(decibels, 44100)), shown);
    }

    void flatSpectrumIsTiltedTowardsTheTreble() {
        // At -70 dB in every bin a band's value is -70; only the tilt differs.
        const auto levels = FrontendSpectrumMapping::bandLevels(spectrum(-70.0f), 44100);
        // Lowest bar (2/49)^1.48 and top bar (9/49)^1.48, each within 1e-4, with every bar
        // strictly above the one before.
        QVERIFY(std::abs(levels[0] - std::pow(2.0f / 49.0f, 1.48f)) < 1e-4f);
        QVERIFY(std::abs(levels[71] - std::pow(9.0f / 49.0f, 1.48f)) < 1e-4f);
        for (int bar = 1; bar < spectrumBarCount; ++bar)
            QVERIFY(levels[std::size_t(bar)] > levels[std::size_t(bar - 1)]);
    }

    void loudBandsSaturateAtOne() {
        // 0 dB in every bin drives every bar to exactly 1.0, with no bar above it.
        const auto levels = FrontendSpectrumMapping::bandLevels(spectrum(0.0f), 44100);
        for (float level : levels)
            QCOMPARE(level, 1.0f);
    }

    void unusableInputGivesZeros_data() {
        constexpr float nan = std::numeric_limits<float>::quiet_NaN();
        constexpr float inf = std::numeric_limits<float>::infinity();
        QTest::addColumn<std::vector<float>>("decibels");
        QTest::addColumn<double>("sampleRate");
        // Each row must give all-zero bars: no bins, only the zero-frequency bin, a zero, negative
        // or NaN sample rate, NaN in every bin, or +inf in every bin.
        QTest::newRow("no bins") << std::vector<float>{} << 44100.0;
        QTest::newRow("only DC") << std::vector<float>{0.0f} << 44100.0;
        QTest::newRow("zero sample rate") << spectrum(0.0f) << 0.0;
        QTest::newRow("negative sample rate") << spectrum(0.0f) << -44100.0;
        QTest::newRow("NaN sample rate") << spectrum(0.0f) << double(nan);
        QTest::newRow("no finite bin") << spectrum(nan) << 44100.0;
        QTest::newRow("infinite bins") << spectrum(inf) << 44100.0;
    }

    void unusableInputGivesZeros() {
        QFETCH(std::vector<float>, decibels);
        QFETCH(double, sampleRate);
        QVERIFY(allZero(FrontendSpectrumMapping::bandLevels(decibels, sampleRate)));
    }

    void brokenBinsAreSkipped() {
        auto decibels = spectrum(quiet);
        decibels[46] = -40.0f;
        auto broken = decibels;
        broken[45] = std::numeric_limits<float>::quiet_NaN();
        broken[500] = -std::numeric_limits<float>::infinity();
        // Band 37 reads bins 42…47: its energy is averaged over the five finite ones.
        const auto clean = FrontendSpectrumMapping::bandLevels(decibels, 44100);
        const auto skipped = FrontendSpectrumMapping::bandLevels(broken, 44100);
        // Dropping the NaN bin shrinks band 37's average from six bins to five, so bin 46's -40 dB
        // weighs more. Band 38 (46–51) has no broken bin and is unchanged, and the -inf at bin 500
        // lights nothing.
        QVERIFY(skipped[37] > clean[37]);
        QCOMPARE(skipped[38], clean[38]);
        QCOMPARE(litBars(skipped), (QList<int>{37, 38}));
    }

    void tinySpectrumUsesItsOnlyBin() {
        // Two bins: every band reads bin 1.
        const auto levels =
            FrontendSpectrumMapping::bandLevels(std::vector<float>{quiet, 0.0f}, 44100);
        QCOMPARE(litBars(levels), range(0, 71));
    }
};

QTEST_GUILESS_MAIN(SpectrumMappingTest)
#include "test_spectrum_mapping.moc"
