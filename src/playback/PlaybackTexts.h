#pragma once

#include <QString>

// What the playback subsystem tells the listener, kept together so that each
// text is written once and a change of wording touches one place. The engine
// words its own failures; these are the coordinator's and the recovery's.
namespace orvanta::PlaybackTexts {

// A start while the computer is offline.
inline const QString noNetwork = QStringLiteral("Немає з’єднання з інтернетом");
// The host could not open the audio output.
inline const QString audioUnavailable = QStringLiteral("Аудіовихід недоступний");
// An attempt or a stall that lasted too long.
inline const QString connectionTimedOut = QStringLiteral("З’єднання не відповідає");
// The catalog could not be loaded while no station is listed yet.
inline const QString firstCatalogLoadFailed =
    QStringLiteral("Не вдалося завантажити станції. Перевірте інтернет.");
// The catalog could not be refreshed (or came from the offline copy).
inline const QString catalogRefreshFailed = QStringLiteral("Не вдалося оновити список");

}  // namespace orvanta::PlaybackTexts
