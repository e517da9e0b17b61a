#pragma once

#include "artwork/MatchingText.h"

#include <QString>

#include <string>

namespace orvanta::CatalogMatching {

// How close two spellings of a performer's name are: the tests behind the
// "one letter apart" and "other script" rungs of result picking. Pure.

// The keys of a set joined with blanks, as Unicode scalars.
std::u32string sortedKeyText(const KeySet& keys);

// At most one substitution (equal lengths) or one insertion or deletion.
bool withinOneEdit(const std::u32string& a, const std::u32string& b);

enum class Script { cyrillic, latin };

// Only letters of `script`, digits and blanks, with at least one letter.
bool isWrittenIn(const QString& key, Script script);

// Whether the Cyrillic key `cyrillic` spells the Latin key `latin`, allowing
// both usual spellings of х (kh, h) and г (h, g), and a country name after
// the name on one side.
bool spellsAlike(const QString& cyrillic, const QString& latin);

}  // namespace orvanta::CatalogMatching
