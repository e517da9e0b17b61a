#pragma once

#include "stations/PersonalStation.h"

#include <QString>
#include <QUuid>

namespace orvanta::test {

// Station "n": a fixed id, title and stream address made from one letter, so
// that lists in the tests read as short strings.
inline QUuid stationUuid(char name) {
    return QUuid(QStringLiteral("00000000-0000-4000-8000-0000000000%1")
                     .arg(static_cast<int>(name), 2, 16, QLatin1Char('0')));
}

inline PersonalStation station(char name, const QString& title = {}, const QString& address = {},
                               std::optional<QString> photo = std::nullopt) {
    const QString letter = QString(QChar::fromLatin1(name));
    return PersonalStation(
        stationUuid(name), title.isEmpty() ? QStringLiteral("Радіо ") + letter : title,
        *WebUrl::parse(address.isEmpty() ? QStringLiteral("https://stream.example/") + letter
                                         : address),
        std::move(photo));
}

// The station letters of a list, in order ("?" for an unknown id).
inline QString letters(const QList<PersonalStation>& stations) {
    QString text;
    for (const PersonalStation& s : stations) {
        char found = '?';
        for (char c = 'a'; c <= 'z'; ++c) {
            if (s.id == stationUuid(c))
                found = c;
        }
        text += QLatin1Char(found);
    }
    return text;
}

inline QString photoName(int n) {
    return QStringLiteral("00000000-0000-4000-8000-%1.jpg").arg(n, 12, 10, QLatin1Char('0'));
}

}  // namespace orvanta::test
