// The application model's cost per second of playing when nothing changes:
// 200 personal stations, one playing, and the once-a-second tick driven by a
// manual clock. Reports the time per tick and how many change signals the
// model sent (there should be none); then the cost of one announced change
// (the listener steps to the next station) with the same list.
//   bench_model_ticks [TICKS]

#include "ModelHarness.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMetaMethod>
#include <QSignalSpy>

#include <cstdio>

using namespace orvanta;
using namespace orvanta::test;

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const int ticks = argc > 1 ? std::max(1, atoi(argv[1])) : 20000;
    // The playback log would measure the terminal, not the model.
    QLoggingCategory::setFilterRules(QStringLiteral("com.orvanta.radio.*.info=false"));

    ModelHarness h;
    h.markSeeded();
    QList<PersonalStation> stations;
    for (int n = 0; n < 200; ++n) {
        stations.append(personal(QStringLiteral("%1").arg(n + 100, 12, 10, QLatin1Char('0')),
                                 QStringLiteral("Станція %1").arg(n),
                                 QStringLiteral("https://s%1.example/live").arg(n)));
    }
    h.storePersonal(stations);
    RadioModel& model = h.make();
    model.togglePlayback();
    h.engine->report(EngineEvent::playing(), h.c().state().generation);
    QCoreApplication::processEvents();

    std::vector<std::unique_ptr<QSignalSpy>> spies;
    const QMetaObject* meta = model.metaObject();
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        if (meta->method(i).methodType() == QMetaMethod::Signal)
            spies.push_back(std::make_unique<QSignalSpy>(&model, meta->method(i)));
    }

    QElapsedTimer timer;
    timer.start();
    for (int tick = 0; tick < ticks; ++tick)
        h.clock.advance(1.0);
    const qint64 elapsed = timer.nsecsElapsed();
    QCoreApplication::processEvents();

    qsizetype signals_ = 0;
    for (const auto& spy : spies)
        signals_ += spy->count();
    std::printf("%d ticks, 200 stations, playing: %.2f µs per tick, %lld change signals\n", ticks,
                double(elapsed) / ticks / 1000.0, static_cast<long long>(signals_));

    const int steps = 500;
    timer.restart();
    for (int step = 0; step < steps; ++step)
        h.c().step(1);
    const qint64 stepping = timer.nsecsElapsed();
    std::printf("%d station steps, 200 stations: %.1f µs per step\n", steps,
                double(stepping) / steps / 1000.0);
    return 0;
}
