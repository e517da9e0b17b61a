#pragma once

#include <QString>

namespace orvanta::StationTexts {

// Every text of the stations subsystem that the listener reads, in one place
// so that the wording is kept (and one day translated) together.

// The second line of a personal station that has no subtitle of its own.
inline const QString personalSubtitle = QStringLiteral("Власна станція");

// The station editor's refusals of what the listener typed.
inline const QString nameRefused = QStringLiteral("Введіть назву станції — від 1 до 80 символів.");
inline const QString addressRefused = QStringLiteral(
    "Введіть пряме HTTPS-посилання на аудіопотік без логіна, пароля та фрагмента #.");
inline const QString duplicateRefused = QStringLiteral("Цей потік уже є у ваших станціях.");

}  // namespace orvanta::StationTexts
