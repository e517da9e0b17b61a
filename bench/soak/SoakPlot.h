#pragma once

#include <QList>
#include <QString>

namespace orvanta::bench {

struct SoakSample {
    double minutes = 0;
    double residentMiB = 0;
};

// A small PNG of resident memory over time, for the record of a soak run.
bool writeSoakPlot(const QList<SoakSample>& samples, const QString& title, const QString& path);

}  // namespace orvanta::bench
