/*
 * Draws Japanese names from fixed UTF-8 word tables and spells out numbers, returning CP932 bytes.
 * The parts of a drawn name are joined as UTF-8 and converted once at the end through toCp932;
 * fullWidthDigits alone writes CP932 bytes directly. A draw is an index into a table, so a given
 * Rng state repeats its name only while table order, table sizes and the number of draws stay the
 * same.
 */
#include "tools/datagen/names.h"

#include "platform/text.h"

#include <mutex>
#include <vector>

namespace solvane::datagen {

// The platform converter keeps one conversion state; the mesh workers share it one at a time.
std::string toCp932(const char* utf8) {
    static std::mutex m;
    std::lock_guard<std::mutex> lock(m);
    // A failed conversion becomes an empty string, and the caller gets no other sign of it.
    return utf8ToCp932(utf8).value_or(std::string());
}

namespace {
const char* const kPrefix[] = {"東", "西", "南", "北", "中", "新", "上",
                               "下", "本", "元", "若", "大", "小", "高"};
const char* const kFirst[] = {
    "桜", "松", "竹", "梅", "柳", "杉", "榎", "栗", "藤", "菊", "青",   "緑",   "旭", "朝日", "日吉", "永",
    "宮", "寺", "石", "岩", "白", "赤", "金", "清", "長", "平", "和",   "泉",   "千", "亀",   "鶴",   "鷹",
    "駒", "鳥", "竜", "幸", "福", "豊", "栄", "光", "明", "春", "富士", "三田", "神", "仲",   "錦",   "柏",
    "桃", "萩", "葛", "芦", "荻", "蓮", "野", "沼", "浜", "川", "池",   "森",   "林", "丸",   "相",   "羽",
};
const char* const kSecond[] = {
    "田", "川", "谷", "山", "丘", "台", "原", "野", "橋", "島", "坂", "沢", "森",   "宮",   "井", "窪",
    "塚", "瀬", "崎", "戸", "里", "岡", "林", "木", "池", "堀", "根", "町", "が丘", "ヶ谷", "見", "園",
};
const char* const kWhole[] = {"本町",   "元町",   "栄町",   "緑町", "幸町",   "錦町", "宮前",
                              "仲町",   "寿町",   "曙町",   "旭町", "末広町", "若葉", "昭和町",
                              "平和台", "富士見", "高砂",   "八幡", "天神",   "弥生", "常盤",
                              "桜丘",   "旭が丘", "日の出", "宝町", "清水",   "稲荷", "松が谷"};
const char* const kShort[] = {"中央", "第一",   "第二",   "第三",   "第四",   "第五", "東",
                              "西",   "南",     "北",     "若葉",   "桜",     "緑",   "旭",
                              "青葉", "けやき", "さくら", "ひかり", "あおば", "双葉", "明星",
                              "朝日", "白鳥",   "みどり", "泉",     "松風",   "千代", "春日"};
const char* const kDigits[] = {"", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
} // namespace

std::string makeTownName(Rng& rng) {
    double r = rng.uniform();
    std::string s;
    // The lowest 12% of draws take a whole name and stop. From 0.12 up to 0.42 a prefix goes
    // before the two parts; above that there is none. range() includes both ends, hence the - 1.
    if (r < 0.12) return toCp932(kWhole[rng.range(0, sizeof(kWhole) / sizeof(kWhole[0]) - 1)]);
    if (r < 0.42) s += kPrefix[rng.range(0, sizeof(kPrefix) / sizeof(kPrefix[0]) - 1)];
    s += kFirst[rng.range(0, sizeof(kFirst) / sizeof(kFirst[0]) - 1)];
    s += kSecond[rng.range(0, sizeof(kSecond) / sizeof(kSecond[0]) - 1)];
    if (rng.chance(0.08)) s += "町";
    return toCp932(s.c_str());
}

std::string kanjiNumber(int n) {
    std::string s;
    // A leading one is not written: 15 gives 十五 and 25 gives 二十五. 20 gives 二十 because the digit
    // zero is empty text.
    if (n >= 10) {
        if (n >= 20) s += kDigits[(n / 10) % 10];
        s += "十";
    }
    s += kDigits[n % 10];
    return toCp932(s.c_str());
}

std::string chomeSuffix(int n) {
    return kanjiNumber(n) + toCp932("丁目");
}

std::string makeShortName(Rng& rng) {
    return toCp932(kShort[rng.range(0, sizeof(kShort) / sizeof(kShort[0]) - 1)]);
}

std::string fullWidthDigits(const std::string& ascii) {
    std::string out;
    for (char c : ascii) {
        if (c >= '0' && c <= '9') {
            // CP932 keeps the full-width digits in a row from 0x82 0x4F, so '7' becomes 0x82 0x56.
            out += static_cast<char>(0x82);
            out += static_cast<char>(0x4F + (c - '0'));
        } else if (c == '.') {
            out += "\x81\x44";
        } else if (c == '-') {
            out += "\x81\x7C";
        } else {
            // Any other byte turns into a full-width space, so the result is exactly twice as long
            // as the input.
            out += "\x81\x40";
        }
    }
    return out;
}

} // namespace solvane::datagen
