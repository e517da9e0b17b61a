#pragma once

#include "cloud/LibraryRecordStore.h"
#include "platform/HttpSession.h"

#include <QUrl>

namespace orvanta {

// Where the library lives: a WebDAV folder the listener already has, with
// the user name and app password it is reached with.
struct WebDavAccount {
    QUrl folder;
    QString user;
    QString password;

    // "user@host" of the server: one checkpoint per account.
    QString name() const;
    // https, or http on the loopback interface only (test servers).
    static bool isAcceptableFolder(const QUrl& folder);
};

// The library record as a file on a WebDAV server:
// <folder>/OrvantaRadio/PersonalStations/library-v1.plist holding the
// archive. The file's strong ETag is the change tag; saves are PUTs with
// If-Match (or If-None-Match: * for the first one), so nothing is ever
// written over a change this computer has not seen. Servers that give no
// ETag or only weak ones are refused rather than written to blindly.
class WebDavRecordStore final : public LibraryRecordStore {
public:
    WebDavRecordStore(HttpSession& session, WebDavAccount account);

    QString account() const override { return account_.name(); }
    Task<Outcome<Done>> prepare(CancelToken token) override;
    Task<Outcome<QString>> fetchTag(CancelToken token) override;
    Task<Outcome<LibraryRecord>> fetchRecord(CancelToken token) override;
    Task<Outcome<std::optional<QString>>> save(QByteArray archive,
                                               std::optional<QString> expectedTag,
                                               CancelToken token) override;

    // A PROPFIND of the folder itself, for the account dialog's check.
    Task<Outcome<Done>> checkFolder(CancelToken token);

    QUrl recordUrl() const;

    // The change tag of a PROPFIND answer (a WebDAV multistatus); none when
    // it names none. Public for its fuzz target.
    static std::optional<QString> etagOfMultistatus(const QByteArray& xml);

private:
    HttpRequest request(const QUrl& url, const QByteArray& method) const;
    HttpRequest tagRequest(const QUrl& url) const;
    Task<Outcome<HttpBody>> send(HttpRequest request, qint64 maxBytes, CancelToken token);
    Task<Outcome<Done>> makeCollection(QUrl url, CancelToken token);

    HttpSession& session_;
    WebDavAccount account_;
};

}  // namespace orvanta
