/*
 * Offers tests for comparing two spellings of a performer's name. It flattens a key set into
 * scalar text, checks for at most one edit, checks that a key is written in one script, and checks
 * that a Cyrillic name transliterates to a Latin one. The last test runs each word through
 * artistKeys.
 */
#include "artwork/NameSpelling.h"

#include <QChar>
#include <QList>
#include <QStringList>

#include <algorithm>

namespace orvanta::CatalogMatching {

using namespace Qt::Literals::StringLiterals;

std::u32string sortedKeyText(const KeySet& keys) {
    QString joined;
    for (const QString& key : keys) {
        if (!joined.isEmpty())
            joined += u' ';
        joined += key;
    }
    const QList<uint> scalars = joined.toUcs4();
    return std::u32string(scalars.begin(), scalars.end());
}

// Examples: "abc" and "abd" differ after index 2 with equal lengths, so the tails after the
// mismatch are compared and match. "abc" and "abxc" are compared from index 2 against index 3.
bool withinOneEdit(const std::u32string& a, const std::u32string& b) {
    const std::u32string& longer = a.size() >= b.size() ? a : b;
    const std::u32string& shorter = a.size() >= b.size() ? b : a;
    // The subtraction cannot wrap because longer is never shorter.
    if (longer.size() - shorter.size() > 1)
        return false;
    size_t i = 0;
    while (i < shorter.size() && shorter[i] == longer[i])
        ++i;
    // The shorter text is a prefix, and the lengths differ by at most one.
    if (i == shorter.size())
        return true;
    if (longer.size() == shorter.size())
        return std::equal(shorter.begin() + i + 1, shorter.end(), longer.begin() + i + 1);
    return std::equal(shorter.begin() + i, shorter.end(), longer.begin() + i + 1);
}

bool isWrittenIn(const QString& key, Script script) {
    const QChar::Script wanted =
        script == Script::cyrillic ? QChar::Script_Cyrillic : QChar::Script_Latin;
    bool hasLetter = false;
    for (const char32_t scalar : key.toUcs4()) {
        // Blanks and digits are allowed but do not count as letters, so "2 3" gives false, as does
        // an empty key.
        if (scalar == U' ' || QChar::isDigit(scalar))
            continue;
        if (!QChar::isLetter(scalar) || QChar::script(scalar) != wanted)
            return false;
        hasLetter = true;
    }
    return hasLetter;
}

namespace {

qsizetype letterCount(const QString& text) {
    const QList<uint> scalars = text.toUcs4();
    return std::count_if(scalars.begin(), scalars.end(),
                         [](uint scalar) { return QChar::isLetter(char32_t(scalar)); });
}

// Each blank-separated word through artistKeys; a word it drops stays as an
// empty word.
QString transliteratedWords(const QString& text) {
    QStringList words;
    for (const QString& word : text.split(u' ', Qt::SkipEmptyParts)) {
        const KeySet keys = artistKeys(word);
        words.append(QStringList(keys.begin(), keys.end()).join(u' '));
    }
    return words.join(u' ');
}

}  // namespace

bool spellsAlike(const QString& cyrillic, const QString& latin) {
    static const QString kha(QChar(0x0445));
    static const QString he(QChar(0x0433));
    const QStringList cyrillicVariants = nameVariants(cyrillic);
    const QStringList latinVariants = nameVariants(latin);
    for (qsizetype i = 0; i < cyrillicVariants.size(); ++i) {
        for (qsizetype j = 0; j < latinVariants.size(); ++j) {
            const QString& target = latinVariants[j];
            // At least one side must be its first variant, and a target with fewer than 4 letters
            // is never matched.
            if ((i > 0 && j > 0) || letterCount(target) < 4)
                continue;
            // Four respellings are tried, one for each pairing of the two spellings of each
            // letter.
            for (const QString& kh : {u"kh"_s, u"h"_s}) {
                for (const QString& g : {u"h"_s, u"g"_s}) {
                    const QString respelled =
                        QString(cyrillicVariants[i]).replace(kha, kh).replace(he, g);
                    if (transliteratedWords(respelled) == target)
                        return true;
                }
            }
        }
    }
    return false;
}

}  // namespace orvanta::CatalogMatching
