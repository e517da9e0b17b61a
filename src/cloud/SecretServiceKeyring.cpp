/*
 * Wraps QtKeychain's asynchronous password jobs as tasks. Each call builds a job for the fixed
 * service name, connects its finished signal to a completion, and starts the job; the returned
 * task ends when the job reports. Keyring errors become file failures that keep the QtKeychain
 * error number in the code field.
 */
#include "cloud/SecretServiceKeyring.h"

#include <qt6keychain/keychain.h>

namespace orvanta {

namespace {

Failure keyringFailure(const QKeychain::Job& job) {
    Failure failure =
        Failure::file(QStringLiteral("Сховище паролів недоступне: ") + job.errorString());
    failure.code = static_cast<long>(job.error());
    return failure;
}

template <typename JobType>
JobType* prepared(const QString& key) {
    // Auto-delete lets QtKeychain delete the job after it finishes, so nothing here frees it. The
    // insecure fallback is off, so no plain storage is used.
    auto* job = new JobType(SecretServiceKeyring::service);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

}  // namespace

Task<Outcome<std::optional<QString>>> SecretServiceKeyring::read(QString key) {
    Completion<Outcome<std::optional<QString>>> completion;
    auto* job = prepared<QKeychain::ReadPasswordJob>(key);
    // A missing entry is not an error: it gives an empty optional, so callers can tell "no
    // password" apart from a failing keyring.
    QObject::connect(job, &QKeychain::Job::finished, [completion](QKeychain::Job* finished) {
        if (finished->error() == QKeychain::EntryNotFound)
            completion.complete(std::optional<QString>());
        else if (finished->error() != QKeychain::NoError)
            completion.complete(keyringFailure(*finished));
        else
            completion.complete(std::optional<QString>(
                static_cast<QKeychain::ReadPasswordJob*>(finished)->textData()));
    });
    // The finished signal is connected before the job starts, so its result reaches the
    // completion.
    job->start();
    return completion.task();
}

Task<Outcome<Done>> SecretServiceKeyring::write(QString key, QString password) {
    Completion<Outcome<Done>> completion;
    auto* job = prepared<QKeychain::WritePasswordJob>(key);
    job->setTextData(password);
    QObject::connect(job, &QKeychain::Job::finished, [completion](QKeychain::Job* finished) {
        if (finished->error() != QKeychain::NoError)
            completion.complete(keyringFailure(*finished));
        else
            completion.complete(Done{});
    });
    job->start();
    return completion.task();
}

Task<Outcome<Done>> SecretServiceKeyring::remove(QString key) {
    Completion<Outcome<Done>> completion;
    auto* job = prepared<QKeychain::DeletePasswordJob>(key);
    QObject::connect(job, &QKeychain::Job::finished, [completion](QKeychain::Job* finished) {
        // Removing an entry that is already gone counts as success, so remove can be repeated.
        if (finished->error() != QKeychain::NoError &&
            finished->error() != QKeychain::EntryNotFound)
            completion.complete(keyringFailure(*finished));
        else
            completion.complete(Done{});
    });
    job->start();
    return completion.task();
}

}  // namespace orvanta
