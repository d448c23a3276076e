#pragma once
// Japanese place and facility names for the sample map (CP932).

#include "tools/datagen/rng.h"

#include <string>

namespace solvane::datagen {

std::string toCp932(const char* utf8);
// A plausible town name (町名) of two to four characters, e.g. 桜台, 東松原, 梅ヶ丘.
std::string makeTownName(Rng& rng);
// "一丁目" .. "十九丁目".
std::string chomeSuffix(int n);
// Kanji numerals (1..99) as CP932.
std::string kanjiNumber(int n);
// A short proper name for facilities and buildings (CP932), e.g. 若葉, 第三, 中央.
std::string makeShortName(Rng& rng);
// Digits converted to full-width CP932 ("123" -> "１２３").
std::string fullWidthDigits(const std::string& ascii);

} // namespace solvane::datagen
