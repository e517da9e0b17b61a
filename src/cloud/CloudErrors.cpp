/*
 * Builds Failure values for the cloud and file domains and tests a failure's domain and code; each
 * cloud message is a fixed Ukrainian text per code, with any detail appended.
 */
#include "cloud/CloudErrors.h"

namespace orvanta {

namespace {

// Codes without their own text, serverRejectedRequest among them, get the default message.
QString describeCode(long code) {
    switch (code) {
        case CloudError::networkUnavailable:
            return QStringLiteral("Немає з’єднання з мережею.");
        case CloudError::networkFailure:
            return QStringLiteral("Не вдалося зв’язатися із сервером синхронізації.");
        case CloudError::serviceUnavailable:
            return QStringLiteral("Сервер синхронізації тимчасово недоступний.");
        case CloudError::requestRateLimited:
            return QStringLiteral("Сервер синхронізації просить зачекати.");
        case CloudError::notAuthenticated:
            return QStringLiteral("Сервер не прийняв ім’я користувача або пароль.");
        case CloudError::unknownItem:
            return QStringLiteral("Бібліотеки станцій на сервері ще немає.");
        case CloudError::serverRecordChanged:
            return QStringLiteral("Бібліотеку станцій щойно змінив інший комп’ютер.");
        case CloudError::zoneBusy:
            return QStringLiteral("Бібліотека станцій на сервері заблокована.");
        case CloudError::zoneNotFound:
            return QStringLiteral("На сервері немає теки для бібліотеки станцій.");
        default:
            return QStringLiteral("Сервер синхронізації відповів неочікувано.");
    }
}

}  // namespace

Failure cloudFailure(long code, const QString& detail, std::optional<double> retryAfter) {
    QString message = describeCode(code);
    // The detail follows in parentheses; for code 9 with detail "x", the result is the code-9 text
    // followed by " (x)".
    if (!detail.isEmpty())
        message += QStringLiteral(" (") + detail + QStringLiteral(")");
    return Failure{ErrorDomain::cloud, code, message, retryAfter};
}

Failure libraryFileFailure(long code, const QString& detail) {
    // Starts from a plain file failure carrying the detail, then overwrites its code.
    Failure failure = Failure::file(detail);
    failure.code = code;
    return failure;
}

bool isCloudFailure(const Failure& failure, long code) {
    // Domain and code must both match; the same number in the file domain is not a cloud failure.
    return failure.domain == ErrorDomain::cloud && failure.code == code;
}

}  // namespace orvanta
