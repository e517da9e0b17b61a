#pragma once

#include "stations/WebUrl.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <QUrl>

#include <optional>

namespace orvanta {

// The "rel" and "href" attributes of one `<link ...>` tag, as written (a
// later attribute of the same name replaces an earlier one); none when the
// tag has no such attribute.
struct HtmlLinkTag {
    std::optional<QString> rel;
    std::optional<QString> href;

    friend bool operator==(const HtmlLinkTag&, const HtmlLinkTag&) = default;
};

// Every link tag of a page in document order: a case-insensitive "<link"
// that ends a word, up to the next ">", and in it each attribute written as
// white space, "rel" or "href", "=", and a double-quoted, single-quoted or
// bare value. Runs in time linear in the page, whatever the page holds
// (unclosed tags, unclosed quotes, attributes without values).
QList<HtmlLinkTag> htmlLinkTags(QStringView html);

// The station's icon a page names: the first link whose rel tokens include
// "apple-touch-icon" or "apple-touch-icon-precomposed", else the first one
// whose tokens include "icon"; only links whose "href" (with "&amp;"
// unescaped) is an HTTPS address relative to `pageUrl` count.
std::optional<WebUrl> htmlIconLink(QStringView html, const QUrl& pageUrl);

}  // namespace orvanta
