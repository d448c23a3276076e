/*
 * Builds the contents of the sample data's text files and one small PNG picture as strings in
 * memory; nothing here writes to disk. Fixed texts are UTF-8 literals that pass through lines()
 * into CP932, while areaList and chonameFile lay out records from a Geography and append its names
 * byte for byte, without conversion. The PNG is assembled by hand from chunks, with its checksums
 * computed here, so no image or compression library is needed.
 */
#include "tools/datagen/textfiles.h"

#include "tools/datagen/geography.h"
#include "tools/datagen/names.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace solvane::datagen {

namespace {
// The literals go through here whole, so a text whose conversion fails comes back empty rather
// than cut short.
std::string lines(const char* utf8) {
    return toCp932(utf8);
}
} // namespace

std::string syspathDef() {
    return lines("; Solvane のデータパス（このフォルダから見た相対パス）\n"
                 "MAPPATH = map\n"
                 "DEFPATH = def\n"
                 "WORKPATH = work/\n"
                 "KNJPATH = font/kanji\n"
                 "KOLPATH = font/kol\n"
                 "USRMAP = usrmap\n");
}

// Names such as 色コード and 線号 occur under several <...> headings, so a value is identified by its
// heading as well as its name; moving a row changes what it sets. The ユーザ blocks and their カテゴリー
// counterparts carry equal defaults, so a change to one usually needs the same change in the
// other.
std::string optDat() {
    return lines("/* Solvane 表示オプション（既定値） */\n"
                 "[一般]\n"
                 "<線号>\n"
                 "細線 1\n"
                 "中太 2\n"
                 "太線 3\n"
                 "<小縮尺図形表示>\n"
                 "全域移行縮尺 41000\n"
                 "区名表示縮尺 19900\n"
                 "区名サイズ 240.0\n"
                 "[表示倍率]\n"
                 "<ＤＭ>\n"
                 "注記 1.0\n"
                 "地図記号 1.0\n"
                 "<印刷>\n"
                 "北マーク 1.0\n"
                 "縮尺 1.0\n"
                 "スケールバー 1.0\n"
                 "[初期表示]\n"
                 "<ユーザ形状>\n"
                 "色コード 4\n"
                 "スタイル 23\n"
                 "輪郭線号 1\n"
                 "<ユーザ注記>\n"
                 "色コード 1\n"
                 "線号 1\n"
                 "文字高 3.0\n"
                 "文字幅 2.1\n"
                 "文字間隔 0.0\n"
                 "書式 0\n"
                 "文字列角度 0.0\n"
                 "斜字体指定 0\n"
                 "基底角 0.0\n"
                 "夾角 60.0\n"
                 "<ユーザ囲み記号>\n"
                 "色コード 3\n"
                 "図形コード 1\n"
                 "線号 1\n"
                 "倍率 1.0\n"
                 "白抜き指定 0\n"
                 "<ユーザ矢線>\n"
                 "色コード 1\n"
                 "スタイル 1\n"
                 "線号 1\n"
                 "線種 0\n"
                 "<ユーザシンボル>\n"
                 "色コード 0\n"
                 "線号 1\n"
                 "高さ 3.0\n"
                 "<カテゴリー形状>\n"
                 "色コード 4\n"
                 "スタイル 23\n"
                 "輪郭線号 1\n"
                 "<カテゴリー注記>\n"
                 "色コード 1\n"
                 "線号 1\n"
                 "文字高 3.0\n"
                 "文字幅 2.1\n"
                 "文字間隔 0.0\n"
                 "書式 0\n"
                 "文字列角度 0.0\n"
                 "斜字体指定 0\n"
                 "基底角 0.0\n"
                 "夾角 60.0\n"
                 "<カテゴリー囲み記号>\n"
                 "色コード 3\n"
                 "図形コード 1\n"
                 "線号 1\n"
                 "倍率 1.0\n"
                 "白抜き指定 0\n"
                 "<カテゴリー矢線>\n"
                 "色コード 1\n"
                 "スタイル 1\n"
                 "線号 1\n"
                 "線種 0\n"
                 "<カテゴリーシンボル>\n"
                 "色コード 0\n"
                 "線号 1\n"
                 "高さ 3.0\n");
}

// The mesh count and mesh size are plain text, not taken from the catalog, so they have to be
// edited by hand when the catalog changes.
std::string svnprodTxt() {
    return lines("Solvane 地図システム\n"
                 "１／２５００ 数値地形図（ＤＭ）表示・日影図作成\n"
                 "\n"
                 "収録データ：サンプル都市（２３区・多摩地域）\n"
                 "  図葉数 ６２９（２０００ｍ×１５００ｍ）\n"
                 "  平面直角座標系 第Ⅸ系\n"
                 "\n"
                 "このデータはサンプルとして自動生成されたものです。\n"
                 "実在の地形・建物とは一致しません。\n");
}

// Samples start at x = 4 and are 9 wide, ending at 13; captions start at 17. The symbol is placed
// at 8.5, the middle of that span. The number after <Figure> equals the count of vertex rows below
// it.
std::string hanreiDat() {
    return lines("/ 印刷用凡例（単位 ｍｍ）\n"
                 "[Frame]\n"
                 "<Size> 62 46\n"
                 "<Outline> 1 0\n"
                 "<Background> 7\n"
                 "[Kol]\n"
                 "<Pos> 4 38\n"
                 "<Size> 5 4 0.5\n"
                 "<Style> 1 0\n"
                 "<Outline> 1 0\n"
                 "<String> 凡例\n"
                 "[Rect]\n"
                 "<Pos> 4 28\n"
                 "<Size> 9 5\n"
                 "<Style> 23 4\n"
                 "<Outline> 1 4\n"
                 "[Kanji]\n"
                 "<Pos> 17 29\n"
                 "<Size> 3.5 3 0.3\n"
                 "<Outline> 1 0\n"
                 "<String> 計画敷地\n"
                 "[Polygon]\n"
                 "<Pos> 4 19\n"
                 "<Style> 1 2\n"
                 "<Outline> 1 2\n"
                 "<Figure> 3\n"
                 "0 0\n"
                 "9 0\n"
                 "4.5 5\n"
                 "[Kanji]\n"
                 "<Pos> 17 20\n"
                 "<Size> 3.5 3 0.3\n"
                 "<Outline> 1 0\n"
                 "<String> 対象建物\n"
                 "[Polyline]\n"
                 "<Pos> 4 13\n"
                 "<Spec> 1 0\n"
                 "<Outline> 1 1\n"
                 "<Figure> 2\n"
                 "0 0\n"
                 "9 0\n"
                 "[Kanji]\n"
                 "<Pos> 17 12\n"
                 "<Size> 3.5 3 0.3\n"
                 "<Outline> 1 0\n"
                 "<String> 日影の方向\n"
                 "[Symbol]\n"
                 "<Pos> 8.5 6\n"
                 "<Size> 4\n"
                 "<Outline> 1 3\n"
                 "<Order> 1\n"
                 "[Text]\n"
                 "<Pos> 17 4\n"
                 "<Size> 3 2.5 0.2\n"
                 "<Outline> 1 0\n"
                 "<String> POINT\n"
                 "[End]\n");
}

// Entry 4 uses N, which is none of S, L or P and so falls under the header's "other" case, a
// category without a shape.
std::string categoryDef() {
    return lines("/ カテゴリー定義：番号 種類（S 面 / L 線 / P 点 / その他 なし） 名称\n"
                 "1 S 建物用途調査\n"
                 "2 P 防災施設\n"
                 "3 L 道路整備計画\n"
                 "4 N 調査メモ\n");
}

// Rows without a photo keep their last comma, so each record has the seven fields of the header.
std::string usrDb1Csv() {
    return lines("キー,名称,用途,階数,構造,竣工,写真\n"
                 "K-0001,\"丸の内中央ビル\",事務所,12,ＳＲＣ,1998,bldg001.png\n"
                 "K-0002,\"八重洲第二ビル\",事務所・店舗,9,ＲＣ,1985,bldg001.png\n"
                 "K-0003,\"日本橋会館\",集会所,4,ＲＣ,1972,\n"
                 "K-0004,\"京橋倉庫\",倉庫,2,Ｓ,1965,\n"
                 "K-0005,\"大手町タワー\",事務所,38,Ｓ,2014,bldg001.png\n");
}

namespace {
// Shared body of the user map and category map samples; the flag changes just the opening comment
// and the label of the area.
std::string importFile(P o, bool category) {
    char head[160];
    // Shapes below are offsets in metres from this point: with origin (1000, 2000), the corner "40
    // 30" lies at (1040, 2030). The text is pure ASCII and needs no conversion.
    std::snprintf(head, sizeof head, "[Origin]\n%.1f %.1f\n", o.x, o.y);
    std::string s = lines(category ? "/* カテゴリーマップ取り込みサンプル（座標は原点からのｍ） */\n"
                                   : "/* ユーザマップ取り込みサンプル（座標は原点からのｍ） */\n");
    s += head;
    // The first number under a shape heading is the count of rows that follow: 4 for the polygon,
    // 3 for the polyline, 2 for the points. Adding a vertex means raising it too.
    s += lines("[PolygonStyle]\n"
               "色コード 2\n"
               "スタイル 23\n"
               "輪郭線号 2\n"
               "[Polygon]\n"
               "4 0\n"
               "0 0\n"
               "40 0\n"
               "40 30\n"
               "0 30\n"
               "[LineStyle]\n"
               "色コード 1\n"
               "スタイル 1\n"
               "線号 2\n"
               "線種 0\n"
               "[Polyline]\n"
               "3 1\n"
               "50 0\n"
               "60 90\n"
               "30 90\n"
               "[PointStyle]\n"
               "色コード 3\n"
               "線号 1\n"
               "高さ 4.0\n"
               "[Point]\n"
               "2 0\n"
               "10 10 1\n"
               "25 10 2\n"
               "[TextStyle]\n"
               "色コード 0\n"
               "線号 1\n"
               "書式 0\n"
               "斜字体指定 0\n"
               "文字高 3.0\n"
               "文字幅 2.5\n"
               "文字間隔 0.2\n"
               "文字列角度 0\n"
               "基底角 0\n"
               "夾角 60\n"
               "[Kanji]\n"
               "1 0\n");
    // At y = 35 the label stands just above the polygon, whose top edge is at y = 30.
    s += lines(category ? "5 35 調査区域Ａ\n" : "5 35 計画地\n");
    s += lines("[Text]\n"
               "1 0\n"
               "5 45 SOLVANE\n"
               "[End]\n");
    return s;
}
} // namespace

std::string userfileDat(P origin) {
    return importFile(origin, false);
}
std::string catgfileDat(P origin) {
    return importFile(origin, true);
}

// Kind 1 lists the wards; any other value lists all municipalities that are not wards.
std::string areaList(const Geography& g, int kind) {
    std::string out;
    char buf[16];
    for (const Municipality& m : g.municipalities()) {
        bool ward = m.kind == MuniKind::Ward;
        if (ward != (kind == 1)) continue;
        // The code is left-aligned in four columns, so 13 becomes "13" and two spaces and the name
        // starts in the fifth.
        std::snprintf(buf, sizeof buf, "%-4d", m.code);
        out += buf;
        out += m.name;
        out += "\n";
    }
    return out;
}

std::string chonameName(const Geography& g, int m) {
    const Municipality& mu = g.municipalities()[m];
    char buf[32];
    // Ward codes are padded to two digits, others are not: ward 3 gives choname.03.
    std::snprintf(buf, sizeof buf, mu.kind == MuniKind::Ward ? "choname.%02d" : "choname.%d", mu.code);
    return buf;
}

std::string chonameFile(const Geography& g, int m) {
    std::vector<int> list;
    // Blocks that own no cells are left out. Indices are collected instead of copies, so the sort
    // moves only integers.
    for (size_t c = 0; c < g.chomes().size(); ++c)
        if (g.chomes()[c].muni == m && g.chomes()[c].cells > 0) list.push_back(static_cast<int>(c));
    // Town by town in the order of their names' first appearance, blocks by number.
    std::stable_sort(list.begin(), list.end(), [&](int a, int b) {
        // Town index decides first: block 2 of town 4 comes before block 1 of town 5.
        const Chome& ca = g.chomes()[a];
        const Chome& cb = g.chomes()[b];
        return ca.town != cb.town ? ca.town < cb.town : ca.number < cb.number;
    });
    // The cap comes after sorting, so what is lost beyond 300 entries is the end of the list, the
    // towns with the highest indices.
    if (list.size() > 300) list.resize(300);
    std::string out;
    char buf[64];
    for (int c : list) {
        const Chome& ch = g.chomes()[c];
        // Fixed columns: x right-aligned in 12 characters and y in 18, so the name starts after
        // 30. An x of -1234.5 gets five spaces in front.
        std::snprintf(buf, sizeof buf, "%12.1f%18.1f", ch.centre.x, ch.centre.y);
        out += buf;
        // The limit counts bytes: 40 hold twenty double-byte characters.
        out += ch.name.substr(0, 40);
        out += "\n";
    }
    return out;
}

// ---- PNG ----

namespace {
// The CRC-32 that PNG requires, one table lookup per byte. The table holds the remainder for each
// of the 256 byte values and is kept after the first call.
std::uint32_t crc32(const std::string& s) {
    static std::uint32_t table[256];
    static bool init = false;
    if (!init) {
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            // Bits are handled lowest first, which is why the polynomial is in its reflected form
            // and the shifts go right.
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
        init = true;
    }
    std::uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : s) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}
// PNG and the zlib trailer store numbers with the highest byte first: 96 is written as 00 00 00
// 60.
void be32(std::string& s, std::uint32_t v) {
    for (int i = 3; i >= 0; --i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}
// The length counts the data alone, whereas the CRC covers the four type letters and the data;
// hence body is built before the checksum.
void chunk(std::string& png, const char* type, const std::string& data) {
    be32(png, static_cast<std::uint32_t>(data.size()));
    std::string body = std::string(type, 4) + data;
    png += body;
    be32(png, crc32(body));
}
} // namespace

std::string samplePng() {
    const int w = 96, h = 72;
    std::string raw;
    for (int y = 0; y < h; ++y) {
        // Each row is this byte plus 96 * 3 colour bytes, 289 in all, so raw ends up with 72 * 289
        // = 20808 bytes.
        raw += '\0'; // no filter
        for (int x = 0; x < w; ++x) {
            unsigned char r = 200, g = 225, b = 250; // sky
            if (y > 60) r = 120, g = 160, b = 90;    // ground
            bool body = x >= 28 && x < 68 && y >= 12 && y <= 60;
            if (body) {
                r = g = b = 170;
                // x >= 32 is needed because left of it the remainder is negative and would pass
                // the < 5 test, painting windows onto the wall's edge.
                bool window = ((x - 32) % 8 < 5) && ((y - 16) % 8 < 4) && x < 64 && y < 56 && x >= 32;
                if (window) r = 70, g = 110, b = 160;
                // Painted after the windows, so the door wins in row 51, where both apply.
                if (x >= 44 && x < 52 && y > 50) r = 90, g = 60, b = 40; // door
            }
            raw += static_cast<char>(r);
            raw += static_cast<char>(g);
            raw += static_cast<char>(b);
        }
    }
    // zlib stream of stored deflate blocks.
    std::string z = "\x78\x01";
    size_t pos = 0;
    while (pos < raw.size()) {
        // A stored block's length field has 16 bits, hence the 65535 limit. The 20808 bytes here
        // fit into one block, which is also the last.
        size_t n = std::min<size_t>(65535, raw.size() - pos);
        bool last = pos + n == raw.size();
        z += static_cast<char>(last ? 1 : 0);
        // Length, then its complement, both low byte first, unlike the rest of the file: 20808 is
        // 0x5148, giving 48 51 B7 AE.
        z += static_cast<char>(n & 0xFF);
        z += static_cast<char>((n >> 8) & 0xFF);
        z += static_cast<char>(~n & 0xFF);
        z += static_cast<char>((~n >> 8) & 0xFF);
        z.append(raw, pos, n);
        pos += n;
    }
    // Adler-32 over the uncompressed bytes, not over z; a starts at 1, and b sums the successive
    // values of a.
    std::uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    be32(z, (b << 16) | a);
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string ihdr;
    be32(ihdr, w);
    be32(ihdr, h);
    // Eight bits per channel, RGB colour, then compression, filter and interlace methods, all 0.
    // The explicit length 5 keeps those zero bytes, which would otherwise end the string.
    ihdr += std::string("\x08\x02\x00\x00\x00", 5);
    // IHDR has to come first and IEND last; IEND carries no data.
    chunk(png, "IHDR", ihdr);
    chunk(png, "IDAT", z);
    chunk(png, "IEND", "");
    return png;
}

} // namespace solvane::datagen
