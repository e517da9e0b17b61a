#include "engine/HtmlIconLinks.h"

#include "engine/StationInfoRules.h"

#include <QStringList>

namespace orvanta {

namespace {

// The code point at `index` and how many UTF-16 units it takes.
char32_t codePointAt(QStringView text, qsizetype index, qsizetype* units = nullptr) {
    const QChar c = text[index];
    if (c.isHighSurrogate() && index + 1 < text.size() && text[index + 1].isLowSurrogate()) {
        if (units)
            *units = 2;
        return QChar::surrogateToUcs4(c, text[index + 1]);
    }
    if (units)
        *units = 1;
    return c.unicode();
}

bool isSpace(QChar c) {
    return c.isSpace();
}

bool isWordCharacter(QStringView text, qsizetype index) {
    const char32_t c = codePointAt(text, index);
    return c == U'_' || QChar::isLetterOrNumber(c);
}

// Whether `text` at `index` spells the lower-case ASCII `word` in any letter
// case (Unicode simple case folding, so the Kelvin sign reads as "k").
bool spellsAt(QStringView text, qsizetype index, QLatin1StringView word) {
    if (index + word.size() > text.size())
        return false;
    for (qsizetype i = 0; i < word.size(); ++i) {
        if (QChar::toCaseFolded(text[index + i].unicode()) != word[i].unicode())
            return false;
    }
    return true;
}

qsizetype skipSpaces(QStringView text, qsizetype index) {
    while (index < text.size() && isSpace(text[index]))
        ++index;
    return index;
}

// The attributes of one tag (from its "<" to its ">"). A match is white
// space, a name, optional white space around "=", and a value; trying a
// start inside a run of white space gives the same answer as the run's
// start, so each run is tried once. A quoted value without its closing
// quote is read as a bare value (which then starts with the quote); once a
// closing quote has been looked for in vain there is none further on, so
// every character is looked at a bounded number of times.
HtmlLinkTag readAttributes(QStringView tag) {
    HtmlLinkTag result;
    qsizetype at = 0;
    while (at < tag.size()) {
        if (!isSpace(tag[at])) {
            ++at;
            continue;
        }
        at = skipSpaces(tag, at);
        bool isRel = false;
        qsizetype next = at;
        if (spellsAt(tag, at, QLatin1StringView("rel"))) {
            isRel = true;
            next += 3;
        } else if (spellsAt(tag, at, QLatin1StringView("href"))) {
            next += 4;
        } else {
            continue;
        }
        next = skipSpaces(tag, next);
        if (next >= tag.size() || tag[next] != u'=')
            continue;
        next = skipSpaces(tag, next + 1);
        if (next >= tag.size() || tag[next] == u'>')
            continue;
        QStringView value;
        const QChar quote = tag[next];
        const qsizetype closing =
            (quote == u'"' || quote == u'\'') ? tag.indexOf(quote, next + 1) : -1;
        if (closing >= 0) {
            value = tag.sliced(next + 1, closing - next - 1);
            at = closing + 1;
        } else {
            qsizetype end = next;
            while (end < tag.size() && !isSpace(tag[end]) && tag[end] != u'>')
                ++end;
            value = tag.sliced(next, end - next);
            at = end;
        }
        (isRel ? result.rel : result.href) = value.toString();
    }
    return result;
}

QStringList relTokens(const QString& rel) {
    QStringList tokens;
    const QString lowered = rel.toLower();
    qsizetype start = -1;
    for (qsizetype i = 0; i <= lowered.size(); ++i) {
        const bool space = i == lowered.size() || isSpace(lowered[i]);
        if (space && start >= 0) {
            tokens.append(lowered.sliced(start, i - start));
            start = -1;
        } else if (!space && start < 0) {
            start = i;
        }
    }
    return tokens;
}

}  // namespace

QList<HtmlLinkTag> htmlLinkTags(QStringView html) {
    QList<HtmlLinkTag> tags;
    const QLatin1StringView link("link");
    qsizetype at = 0;
    while ((at = html.indexOf(u'<', at)) >= 0) {
        const qsizetype afterName = at + 1 + link.size();
        if (!spellsAt(html, at + 1, link) ||
            (afterName < html.size() && isWordCharacter(html, afterName))) {
            ++at;
            continue;
        }
        const qsizetype close = html.indexOf(u'>', afterName);
        if (close < 0)
            break;  // no later tag can close either
        tags.append(readAttributes(html.sliced(at, close - at + 1)));
        at = close + 1;
    }
    return tags;
}

std::optional<WebUrl> htmlIconLink(QStringView html, const QUrl& pageUrl) {
    std::optional<WebUrl> icon;
    for (const HtmlLinkTag& tag : htmlLinkTags(html)) {
        if (!tag.href)
            continue;
        const QStringList tokens = relTokens(tag.rel.value_or(QString()));
        const bool touchIcon = tokens.contains(QLatin1StringView("apple-touch-icon")) ||
                               tokens.contains(QLatin1StringView("apple-touch-icon-precomposed"));
        const bool firstIcon = !icon && tokens.contains(QLatin1StringView("icon"));
        // Links of no interest are not resolved at all: a page may hold
        // thousands of them.
        if (!touchIcon && !firstIcon)
            continue;
        QString href = *tag.href;
        href.replace(QLatin1StringView("&amp;"), QLatin1StringView("&"));
        std::optional<WebUrl> candidate = webAddress(href, pageUrl);
        if (!candidate)
            continue;
        if (touchIcon)
            return candidate;
        icon = std::move(candidate);
    }
    return icon;
}

}  // namespace orvanta
