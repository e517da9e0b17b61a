/*
 * Provides a list model of directory search results for the views. setText waits out a typing
 * pause through the clock, startSearch begins a cancellable query, and run awaits the client. run
 * then either fills the rows and the notice, or shows the unavailable text. A new query drops the
 * pending pause and cancels any search in flight. choose turns a usable row into the chosen
 * signal, with the name cut to a personal station's length, reports the click and clears the list.
 */
#include "app/model/DirectorySearch.h"

#include "stations/PersonalStation.h"

#include <QTextBoundaryFinder>

#include <variant>

namespace orvanta {

namespace {

using namespace Qt::StringLiterals;

// Tags beyond these few make the line too long to read.
constexpr qsizetype shownTags = 3;
// The longest name a personal station may have, in characters as the
// listener sees them; the directory has longer ones.
constexpr int longestName = 80;

// Counts grapheme boundaries, so a character made of several code points counts once. At the 80th
// boundary the name is cut there and trimmed: a 100-grapheme name keeps its first 80. Names under
// 80 graphemes come back unchanged.
QString keepableName(const QString& name) {
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, name);
    int count = 0;
    while (graphemes.toNextBoundary() >= 0) {
        if (++count == longestName)
            return name.left(graphemes.position()).trimmed();
    }
    return name;
}

}  // namespace

const QString DirectorySearch::unavailableText = u"Каталог станцій недоступний"_s;
const QString DirectorySearch::nothingFoundText = u"Нічого не знайдено"_s;

DirectorySearch::DirectorySearch(DirectoryClient& client, PictureStore& pictures, Clock& clock,
                                 QObject* parent)
    : QAbstractListModel(parent), client_(client), pictures_(pictures), clock_(clock) {}

// The lifetime is ended first, so guarded callbacks no longer run. Then the pending pause is
// dropped and any search in flight is cancelled.
DirectorySearch::~DirectorySearch() {
    lifetime_.end();
    pause_.reset();
    if (cancel_)
        cancel_->cancel();
}

void DirectorySearch::setText(const QString& text) {
    if (text == text_)
        return;
    // A change that only touches surrounding spaces, such as "jazz" to "jazz ", updates the text
    // but starts no new search.
    const bool sameQuery = text.trimmed() == text_.trimmed();
    text_ = text;
    emit textChanged();
    if (sameQuery)
        return;
    // A new text makes the search before it pointless, whether it still
    // waits for the pause or for the directory.
    pause_.reset();
    if (cancel_) {
        cancel_->cancel();
        cancel_.reset();
    }
    // Clearing the text clears the results, the notice and the busy flag at once, without waiting
    // for the pause.
    if (text_.trimmed().isEmpty()) {
        setSearching(false);
        setNotice({});
        setRows({});
        return;
    }
    // The search starts only after typingPause passes with no further change, because each new
    // text replaces pause_.
    pause_ = clock_.schedule(typingPause, lifetime_.guard([this] { startSearch(); }));
}

void DirectorySearch::startSearch() {
    pause_.reset();
    // Each search gets a fresh cancel source, which setText cancels if the text changes again.
    cancel_.emplace(CancelSource::linkedTo(lifetime_.token()));
    searching_ = run(DirectoryQuery{text_.trimmed(), {}, {}}, cancel_->token());
}

Task<Done> DirectorySearch::run(DirectoryQuery query, CancelToken token) {
    co_await tieTo(lifetime_);
    setSearching(true);
    Task<Outcome<QList<DirectoryStation>>> asking = client_.search(std::move(query), token);
    const Outcome<QList<DirectoryStation>> found = co_await asking;
    // A later text took over; its own search says what is shown.
    if (found.cancelled())
        co_return Done{};
    setSearching(false);
    // A failure empties the list and shows unavailableText. The busy flag has already been cleared
    // above.
    if (found.failed()) {
        setRows({});
        setNotice(unavailableText);
        co_return Done{};
    }
    // Starts loading each result's favicon in the picture store before the rows appear.
    for (const DirectoryStation& station : *found) {
        if (station.favicon)
            pictures_.load(station.favicon, 0);
    }
    setRows(*found);
    // An empty successful result shows nothingFoundText. Any rows clear the notice.
    setNotice(found->isEmpty() ? nothingFoundText : QString());
    co_return Done{};
}

void DirectorySearch::setRows(QList<DirectoryStation> rows) {
    // Skips the model reset when going from empty to empty. countChanged fires only when the count
    // actually differs.
    if (rows.isEmpty() && rows_.isEmpty())
        return;
    const int before = count();
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
    if (count() != before)
        emit countChanged();
}

void DirectorySearch::setSearching(bool searching) {
    if (searching == isSearching_)
        return;
    isSearching_ = searching;
    emit isSearchingChanged();
}

void DirectorySearch::setNotice(const QString& notice) {
    if (notice == notice_)
        return;
    notice_ = notice;
    emit noticeChanged();
}

int DirectorySearch::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant DirectorySearch::data(const QModelIndex& index, int role) const {
    // Rows outside the list and unknown roles give an invalid QVariant.
    if (!index.isValid() || index.row() < 0 || index.row() >= count())
        return {};
    const DirectoryStation& station = rows_.at(index.row());
    switch (role) {
        case Qt::DisplayRole:
        case nameRole:
            return station.name;
        case detailsRole:
            return details(station);
        case faviconRole:
            return station.favicon.value_or(QUrl());
        case refusalRole:
            return refusal(station);
        case usableRole:
            // True exactly when refusal gives an empty text.
            return refusal(station).isEmpty();
        default:
            return {};
    }
}

QHash<int, QByteArray> DirectorySearch::roleNames() const {
    return {{nameRole, "name"},
            {detailsRole, "details"},
            {faviconRole, "favicon"},
            {refusalRole, "refusal"},
            {usableRole, "usable"}};
}

bool DirectorySearch::choose(int row) {
    // Rows out of range and refused streams return false, and nothing is emitted.
    if (row < 0 || row >= count() || !refusal(rows_.at(row)).isEmpty())
        return false;
    // Copied, so the station stays valid if rows_ changes while chosen is handled and when dismiss
    // clears it.
    const DirectoryStation station = rows_.at(row);
    // Nobody waits for the report: the directory counts it, the listener
    // goes on.
    detach(client_.reportClick(station.uuid));
    emit chosen(keepableName(station.name), station.streamUrl, station.favicon.value_or(QUrl()));
    // The list has done its job; typing again brings it back.
    dismiss();
    return true;
}

void DirectorySearch::dismiss() {
    setRows({});
    setNotice({});
}

QString DirectorySearch::details(const DirectoryStation& station) {
    QStringList parts;
    if (!station.tags.isEmpty())
        parts.append(station.tags.mid(0, shownTags).join(u", "_s));
    if (!station.countryCode.isEmpty())
        parts.append(station.countryCode);
    QString format = station.hls ? u"HLS"_s : station.codec;
    if (station.bitrate > 0)
        format =
            (format.isEmpty() ? QString() : format + u' ') + u"%1 кбіт/с"_s.arg(station.bitrate);
    if (!format.isEmpty())
        parts.append(format);
    return parts.join(u" · "_s);
}

QString DirectorySearch::refusal(const DirectoryStation& station) {
    // Runs the personal-station validation with a fixed title, so only the stream address can
    // fail. The refusal is the validation error's message, or empty when the address passes.
    const auto validated = PersonalStation::validated(u"Station"_s, station.streamUrl);
    if (const auto* error = std::get_if<PersonalStation::ValidationError>(&validated))
        return PersonalStation::message(*error);
    return {};
}

}  // namespace orvanta
