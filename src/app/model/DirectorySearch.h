#pragma once

#include "app/model/PictureStore.h"
#include "directory/DirectoryClient.h"
#include "platform/Cancellation.h"
#include "platform/Clock.h"
#include "platform/Lifetime.h"
#include "platform/Task.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace orvanta {

// The station panel's search of the public station directory: results
// appear as the listener types, a short pause after the last key, each new
// text cancelling the search before it. Each row has the station's name, a
// line of details (tags, country, codec and bit rate), its favicon's address
// (loaded into the picture store) and, for a stream the listener could not
// save, the reason the address rules give; such rows cannot be chosen. When
// the directory cannot be reached one quiet line says so and the panel
// works on. Main thread only.
class DirectorySearch final : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(bool isSearching READ isSearching NOTIFY isSearchingChanged)
    // "Каталог станцій недоступний", "Нічого не знайдено" or empty.
    Q_PROPERTY(QString notice READ notice NOTIFY noticeChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(orvanta::PictureStore* pictures READ pictures CONSTANT)

public:
    enum Role { nameRole = Qt::UserRole + 1, detailsRole, faviconRole, refusalRole, usableRole };

    // The pause after the last key before the directory is asked.
    static constexpr double typingPause = 0.3;
    static const QString unavailableText;
    static const QString nothingFoundText;

    DirectorySearch(DirectoryClient& client, PictureStore& pictures, Clock& clock,
                    QObject* parent = nullptr);
    ~DirectorySearch() override;

    const QString& text() const { return text_; }
    void setText(const QString& text);
    bool isSearching() const { return isSearching_; }
    const QString& notice() const { return notice_; }
    int count() const { return int(rows_.size()); }
    PictureStore* pictures() const { return &pictures_; }
    const QList<DirectoryStation>& results() const { return rows_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Takes the row's station: announces it with `chosen` and reports the
    // choice to the directory. False for a row that cannot be chosen.
    Q_INVOKABLE bool choose(int row);
    // Closes the list and keeps the text; typing again opens it.
    Q_INVOKABLE void dismiss();

    // The details line of a station, and why its stream cannot be saved
    // (empty when it can).
    static QString details(const DirectoryStation& station);
    static QString refusal(const DirectoryStation& station);

    // The running search, for tests; none before the first.
    std::optional<Task<Done>> searchTask() const { return searching_; }

signals:
    void textChanged();
    void isSearchingChanged();
    void noticeChanged();
    void countChanged();
    void chosen(const QString& name, const QString& address, const QUrl& favicon);

private:
    void startSearch();
    Task<Done> run(DirectoryQuery query, CancelToken token);
    void setRows(QList<DirectoryStation> rows);
    void setSearching(bool searching);
    void setNotice(const QString& notice);

    DirectoryClient& client_;
    PictureStore& pictures_;
    Clock& clock_;
    QString text_;
    bool isSearching_ = false;
    QString notice_;
    QList<DirectoryStation> rows_;
    TimerHandle pause_;
    std::optional<CancelSource> cancel_;
    std::optional<Task<Done>> searching_;
    Lifetime lifetime_;
};

}  // namespace orvanta
