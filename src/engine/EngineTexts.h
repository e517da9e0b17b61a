#pragma once

#include <QString>

namespace orvanta::EngineTexts {

// What the listener is told when a stream cannot be played, all in one place
// so that the wording stays consistent across the engine's paths.

// The stream check could not establish a trusted secure connection.
inline const QString tlsCheckFailed = QStringLiteral("Не вдалося перевірити захищене з’єднання");
// The stream check failed in a way a later attempt may not (also a refusal
// that the server meant as permanent).
inline const QString temporarilyUnavailable = QStringLiteral("Потік тимчасово недоступний");
// The player's secure connection to the stream failed.
inline const QString unavailable = QStringLiteral("Потік недоступний");
// The player failed for any other reason.
inline const QString streamError = QStringLiteral("Помилка аудіопотоку");
// The server ended the stream.
inline const QString streamEnded = QStringLiteral("Ефір завершив з’єднання");
// The player claims to play but the position stopped moving.
inline const QString noAudio = QStringLiteral("Ефір не надходить");

}  // namespace orvanta::EngineTexts
