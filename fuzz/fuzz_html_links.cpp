// The link scan of station web pages over arbitrary bytes. Every page gives
// an answer without crash; on pages small enough for a backtracking engine
// the scan finds exactly the tags and attributes that the two regular
// expressions it stands in for find; and an icon it picks is an HTTPS
// address.

#include "engine/HtmlIconLinks.h"

#include <QRegularExpression>

#include <cstdint>
#include <cstdlib>

using namespace orvanta;

namespace {

QList<HtmlLinkTag> referenceTags(const QString& html) {
    static const QRegularExpression tagPattern(
        QStringLiteral("<link\\b[^>]*>"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression attributePattern(
        QStringLiteral("\\s+(rel|href)\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s>]+))"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    QList<HtmlLinkTag> tags;
    for (const QRegularExpressionMatch& tag : tagPattern.globalMatch(html)) {
        HtmlLinkTag found;
        for (const QRegularExpressionMatch& attribute :
             attributePattern.globalMatch(tag.captured(0))) {
            QString value;
            for (int group : {2, 3, 4}) {
                if (attribute.capturedStart(group) >= 0) {
                    value = attribute.captured(group);
                    break;
                }
            }
            (attribute.captured(1).toLower() == QLatin1StringView("rel") ? found.rel : found.href) =
                value;
        }
        tags.append(found);
    }
    return tags;
}

// Characters on which the regular expression library and the scan are
// allowed to disagree: PCRE counts the Mongolian vowel separator as
// horizontal space, Unicode (and the scan) no longer do.
bool comparable(const QString& html) {
    return !html.contains(QChar(0x180E));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const QUrl page(QStringLiteral("https://radio.example/about/"));
    const QString html = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QList<HtmlLinkTag> tags = htmlLinkTags(html);
    if (size <= 2048 && comparable(html) && tags != referenceTags(html))
        std::abort();
    const std::optional<WebUrl> icon = htmlIconLink(html, page);
    if (icon && !icon->text().startsWith(QLatin1StringView("https://")))
        std::abort();
    return 0;
}
