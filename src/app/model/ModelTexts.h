#pragma once

#include <QString>

// What the application model shows the listener, written once.
namespace orvanta::ModelTexts {

// The status line by playback phase.
inline const QString statusIdle = QStringLiteral("Готовий до ефіру");
inline const QString statusConnecting = QStringLiteral("Підключення…");
inline const QString statusPlaying = QStringLiteral("Прямий ефір");
inline const QString statusPaused = QStringLiteral("Пауза");
inline const QString statusInterrupted = QStringLiteral("Перервано");
inline const QString statusFailed = QStringLiteral("Немає зв’язку");

// The headline and the second line when there is nothing to name.
inline const QString noStationTitle = QStringLiteral("Оберіть радіостанцію");
inline const QString noStationSubtitle = QStringLiteral("Personal Internet Radio");
inline const QString internetRadio = QStringLiteral("Інтернет-радіо");

// The genre lines of the catalog server's own programmes.
inline const QString worshipGenre = QStringLiteral("Християнська музика");
inline const QString ukraineGenre = QStringLiteral("Українська музика");
inline const QString loungeGenre = QStringLiteral("Музика для відпочинку");

// Titles of the stations a first start adds.
inline const QString worshipSeed = QStringLiteral("Worship");
inline const QString ukraineSeed = QStringLiteral("Українські хіти");
inline const QString loungeSeed = QStringLiteral("Lounge Music");

// The stream quality line.
inline const QString onlineRadio = QStringLiteral("Онлайн-радіо");
inline const QString bitrateSeparator = QStringLiteral(" кбіт/с · ");
inline const QString audioFormat = QStringLiteral("Аудіо");

// The result of a refresh that went through.
inline const QString refreshDone = QStringLiteral("Станції та обкладинки оновлено");

}  // namespace orvanta::ModelTexts
