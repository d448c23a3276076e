/*
 * Holds the feature, marker, colour and pattern tables of the sample tree and turns them into the
 * text of its definition files. One feature row feeds several outputs: its code and name go to
 * hcnameTab, its drawing columns to defcodeTab and, for a point feature, its symbol to
 * markerRequests. The tables refer to each other by number, so a change in one can call for a
 * change in another. They are constant and the builders keep no state, so the builders can run in
 * any order and give the same text each time.
 */
#include "tools/datagen/codes.h"

#include "tools/datagen/names.h"

#include <cstdio>

namespace solvane::datagen {
namespace {

using S = MapSymbol;
// Short aliases that keep the feature rows on one line. The kind decides more than a column of
// defcodeTab: markerRequests picks its features by comparing it with kKindPoint, so a row moved
// from P_ to another kind also loses its marker.
constexpr int P_ = kKindPoint, L_ = kKindLine, A_ = kKindArea, T_ = kKindText;

// Colour numbers of color23.tab used below.
enum Colour {
    // These values are palette numbers, not positions in this list, and each must exist as the
    // number of a kColours row. The enum is unscoped so that a name converts to int in the screen,
    // mono and print columns of the feature table; defcodeTab then writes the bare number.
    // Changing a value here repoints the features that use the name, while changing the colour
    // itself is done in kColours.
    Black = 0,
    Blue = 1,
    Red = 2,
    Magenta = 3,
    Green = 4,
    Cyan = 5,
    White = 7,
    // Besides Black, the one colour found in the mono column: the town-block borders 1106 and
    // 1107, the underpass 2211 and the pavement 2215 use it there, so they stay lighter than their
    // neighbours without colour.
    Grey = 8,
    DarkGrey = 16,
    // Palette row 21, 170 50 130. The names of wards and of municipalities, 8110 and 8111, share
    // it, so recolouring one recolours both.
    WardName = 21,
    WardLine = 22,
    // Used on screen and again in print for the water features. The cistern 4235 is the exception:
    // blue on screen, but Black in print like the other small objects.
    Water = 23,
    // Has a palette row of its own, 175 105 45, apart from Brown, so relief lines can be
    // recoloured without touching the embankments.
    Contour = 24,
    // Like Road and Rail, this appears in the screen column only. Rows that use one of the three
    // have Black in the print column, so their palette entries can be tuned for the display
    // without changing the printed map.
    Building = 26,
    Road = 27,
    // Forest and Field each stand in both the screen and the print column of their rows, so a
    // change of the palette entry shows in both places.
    Forest = 28,
    Field = 29,
    Rail = 31,
    // Listed out of numeric order. Palette row 15 is a general purple, 130 40 150, and not a row
    // named for borders as 21 and 22 are; changing that purple changes the border lines and the
    // note 8116.
    Boundary = 15,
    // Also a general palette colour, 140 80 30. The embankment 5231 and the mining site 6233 take
    // it for screen and print.
    Brown = 13,
};

// code, name, kind, scale, pattern, width, screen, mono, print, symbolRow, symbol, shown, e1, e2, e3
const std::vector<FeatureDef> kDefs = {
    // 1 行政界
    {1101, "都府県界", L_, 0, 3, 3, Boundary, Black, Boundary, 0, S::Generic, 1, 0, 0, 0},
    {1103, "郡市・東京都の区界", L_, 0, 2, 2, Boundary, Black, Boundary, 0, S::Generic, 1, 0, 0, 0},
    {1104, "町村・指定都市の区界", L_, 0, 2, 1, Boundary, Black, Boundary, 0, S::Generic, 1, 0, 0, 0},
    {1106, "大字・町・丁目界", L_, 12500, 1, 1, Boundary, Grey, Boundary, 0, S::Generic, 1, 0, 0, 0},
    {1107, "小字界", L_, 5000, 9, 1, Boundary, Grey, Boundary, 0, S::Generic, 1, 0, 0, 0},
    {8110, "都・区名", T_, 0, 0, 2, WardName, Black, WardName, 0, S::Generic, 1, 0, 0, 0},
    {8111, "市町村名", T_, 0, 0, 2, WardName, Black, WardName, 0, S::Generic, 1, 0, 0, 0},
    {8112, "大字・町名", T_, 15000, 0, 1, Black, Black, Black, 0, S::Generic, 1, 0, 0, 0},
    {8114, "丁目名", T_, 10000, 0, 1, Black, Black, Black, 0, S::Generic, 1, 0, 0, 0},
    {8115, "小字名", T_, 5000, 0, 1, Black, Black, Black, 0, S::Generic, 1, 0, 0, 0},
    {8116, "行政界注記", T_, 5000, 0, 1, Boundary, Black, Boundary, 0, S::Generic, 1, 0, 0, 0},
    // 2 道路及び道路施設
    {2101, "道路縁（国道・都道）", L_, 40000, 0, 1, Road, Black, Black, 0, S::Generic, 1, 0, 0, 0},
    {2103, "道路縁（区市町村道）", L_, 12500, 0, 1, Road, Black, Black, 0, S::Generic, 1, 0, 0, 0},
    {2106, "軽車道", L_, 5000, 0, 1, Road, Black, Black, 0, S::Generic, 1, 0, 0, 0},
    {2110, "徒歩道", L_, 5000, 9, 1, Road, Black, Black, 0, S::Generic, 1, 0, 0, 0},
    {2203, "道路橋（高架部）", L_, 25000, 0, 2, Road, Black, Black, 0, S::Generic, 1, 0, 0, 0},
    {2205, "横断歩道橋", L_, 5000, 0, 1, Road, Black, Black, 0, S::Generic, 1, 0, 0, 0},
    {2211, "地下横断歩道", L_, 2500, 9, 1, Road, Grey, Black, 0, S::Generic, 0, 0, 0, 0},
    {2213, "分離帯", L_, 10000, 0, 1, Road, Black, Black, 0, S::Generic, 1, 0, 0, 0},
    {2214, "安全地帯", L_, 5000, 0, 1, Road, Black, Black, 0, S::Generic, 1, 0, 0, 0},
    {2215, "歩道", L_, 5000, 0, 1, Road, Grey, Black, 0, S::Generic, 1, 0, 0, 0},
    {2219, "道路標識", P_, 2500, 0, 1, Road, Black, Black, 0, S::Generic, 1, 0, 0, 0},
    {2226, "道路のトンネル", L_, 12500, 9, 1, Road, Black, Black, 0, S::Generic, 1, 0, 0, 0},
    {2228, "石段", L_, 5000, 0, 1, Road, Black, Black, 0, S::Generic, 1, 0, 0, 0},
    {2238, "道路情報板", P_, 2500, 0, 1, Road, Black, Black, 0, S::Generic, 0, 0, 0, 0},
    {8121, "道路名（国道・都道）", T_, 25000, 0, 1, Road, Black, Black, 0, S::Generic, 1, 0, 0, 0},
    {8122, "道路名（その他）", T_, 10000, 0, 1, Road, Black, Black, 0, S::Generic, 1, 0, 0, 0},
    {8125, "橋名", T_, 5000, 0, 1, Black, Black, Black, 0, S::Generic, 1, 0, 0, 0},
    // 3 鉄道及び鉄道施設
    {2301, "普通鉄道（ＪＲ）", L_, 40000, 0, 3, Rail, Black, Black, 0, S::Generic, 1, 0, 0, 0},
    {2303, "普通鉄道（ＪＲ以外）", L_, 40000, 0, 2, Rail, Black, Black, 0, S::Generic, 1, 0, 0, 0},
    {2304, "地下鉄（地上部）", L_, 25000, 0, 2, Rail, Black, Black, 0, S::Generic, 1, 0, 0, 0},
    {2305, "路面の鉄道", L_, 25000, 0, 1, Rail, Black, Black, 0, S::Generic, 1, 0, 0, 0},
    {2306, "特殊鉄道（モノレール等）", L_, 25000, 1, 2, Rail, Black, Black, 0, S::Generic, 1, 0, 0, 0},
    {2401, "鉄道橋（高架部）", L_, 25000, 0, 1, Rail, Black, Black, 0, S::Generic, 1, 0, 0, 0},
    {2411, "鉄道のトンネル", L_, 12500, 9, 1, Rail, Black, Black, 0, S::Generic, 1, 0, 0, 0},
    {2419, "停留所", P_, 10000, 0, 1, Rail, Black, Black, 0, S::Generic, 1, 0, 0, 0},
    {2421, "駅（プラットホーム）", L_, 12500, 0, 1, Rail, Black, Black, 0, S::Generic, 1, 0, 0, 0},
    {2424, "地下鉄出入口", L_, 2500, 0, 1, Rail, Black, Black, 0, S::Generic, 1, 0, 0, 0},
    {2426, "跨線橋", L_, 5000, 0, 1, Rail, Black, Black, 0, S::Generic, 1, 0, 0, 0},
    {2428, "踏切", L_, 5000, 0, 1, Rail, Black, Black, 0, S::Generic, 1, 0, 0, 0},
    {8123, "鉄道名", T_, 25000, 0, 1, Rail, Black, Black, 0, S::Generic, 1, 0, 0, 0},
    {8124, "駅名", T_, 25000, 0, 1, Black, Black, Black, 0, S::Generic, 1, 0, 0, 0},
    {8126, "鉄道施設名", T_, 5000, 0, 1, Black, Black, Black, 0, S::Generic, 1, 0, 0, 0},
    // 4 建物及び付属物
    {3001, "普通建物", A_, 10000, 0, 1, Building, Black, Black, 0, S::Generic, 1, 0, 0, 0},
    {3002, "堅ろう建物", A_, 10000, 0, 2, Building, Black, Black, 0, S::Generic, 1, 0, 0, 0},
    {3003, "普通無壁舎", L_, 5000, 9, 1, Building, Black, Black, 0, S::Generic, 1, 0, 0, 0},
    {3401, "門", L_, 2500, 0, 1, Building, Black, Black, 0, S::Generic, 1, 0, 0, 0},
    {3402, "プール", L_, 5000, 0, 1, Water, Black, Water, 0, S::Generic, 1, 0, 0, 0},
    {3404, "門（記号）", P_, 2500, 0, 1, Building, Black, Black, 0, S::Gate, 1, 0, 0, 0},
    {8131, "建物名（官公署）", T_, 10000, 0, 1, Black, Black, Black, 0, S::Generic, 1, 0, 0, 0},
    {8132, "建物名（学校）", T_, 10000, 0, 1, Black, Black, Black, 0, S::Generic, 1, 0, 0, 0},
    {8133, "建物名（病院）", T_, 10000, 0, 1, Black, Black, Black, 0, S::Generic, 1, 0, 0, 0},
    {8134, "建物名（神社・寺院）", T_, 10000, 0, 1, Black, Black, Black, 0, S::Generic, 1, 0, 0, 0},
    {8135, "建物名（会社・工場）", T_, 5000, 0, 1, Black, Black, Black, 0, S::Generic, 1, 0, 0, 0},
    {8136, "建物名（商業施設）", T_, 5000, 0, 1, Black, Black, Black, 0, S::Generic, 1, 0, 0, 0},
    {8137, "建物名（集合住宅）", T_, 5000, 0, 1, Black, Black, Black, 0, S::Generic, 1, 0, 0, 0},
    {8138, "建物名（その他）", T_, 5000, 0, 1, Black, Black, Black, 0, S::Generic, 1, 0, 0, 0},
    {8139, "建物の階数", T_, 2500, 0, 1, DarkGrey, Black, Black, 0, S::Generic, 0, 0, 0, 0},
    {8181, "付属物名", T_, 2500, 0, 1, Black, Black, Black, 0, S::Generic, 1, 0, 0, 0},
    // 5 建物記号
    {3503, "官公署", P_, 10000, 0, 1, Black, Black, Black, 0, S::Generic, 1, 0, 0, 0},
    {3504, "裁判所", P_, 10000, 0, 1, Black, Black, Black, 0, S::Court, 1, 0, 0, 0},
    {3505, "税務署", P_, 10000, 0, 1, Black, Black, Black, 0, S::TaxOffice, 1, 0, 0, 0},
    {3507, "森林管理署", P_, 10000, 0, 1, Black, Black, Black, 0, S::Generic, 1, 0, 0, 0},
    {3509, "気象台", P_, 10000, 0, 1, Black, Black, Black, 0, S::Generic, 1, 0, 0, 0},
    {3510, "郵便局", P_, 10000, 0, 1, Black, Black, Black, 0, S::PostOffice, 1, 0, 0, 0},
    {3515, "小・中学校", P_, 10000, 0, 1, Black, Black, Black, 0, S::School, 1, 0, 0, 0},
    {3516, "高等学校", P_, 10000, 0, 1, Black, Black, Black, 0, S::HighSchool, 1, 0, 0, 0},
    {3517, "大学", P_, 10000, 0, 1, Black, Black, Black, 0, S::HighSchool, 1, 0, 0, 0},
    {3519, "幼稚園・保育所", P_, 5000, 0, 1, Black, Black, Black, 0, S::Generic, 1, 0, 0, 0},
    {3521, "病院", P_, 10000, 0, 1, Black, Black, Black, 0, S::Hospital, 1, 0, 0, 0},
    {3522, "診療所", P_, 5000, 0, 1, Black, Black, Black, 0, S::Clinic, 1, 0, 0, 0},
    {3523, "保健所", P_, 10000, 0, 1, Black, Black, Black, 0, S::Clinic, 1, 0, 0, 0},
    {3524, "老人ホーム", P_, 10000, 0, 1, Black, Black, Black, 0, S::NursingHome, 1, 0, 0, 0},
    {3525, "図書館", P_, 10000, 0, 1, Black, Black, Black, 0, S::Library, 1, 0, 0, 0},
    {3526, "博物館・美術館", P_, 10000, 0, 1, Black, Black, Black, 0, S::Museum, 1, 0, 0, 0},
    {3528, "神社", P_, 10000, 0, 1, Black, Black, Black, 0, S::Shrine, 1, 0, 0, 0},
    {3529, "寺院", P_, 10000, 0, 1, Black, Black, Black, 0, S::Temple, 1, 0, 0, 0},
    {3531, "教会", P_, 10000, 0, 1, Black, Black, Black, 0, S::Generic, 1, 0, 0, 0},
    {3532, "交番", P_, 10000, 0, 1, Black, Black, Black, 5, S::PoliceBox, 1, 0, 0, 0},
    {3534, "警察署", P_, 10000, 0, 1, Black, Black, Black, 0, S::PoliceStation, 1, 0, 0, 0},
    {3536, "消防署", P_, 10000, 0, 1, Black, Black, Black, 0, S::FireStation, 1, 0, 0, 0},
    {3538, "区役所・市役所", P_, 25000, 0, 1, Black, Black, Black, 0, S::WardOffice, 1, 0, 0, 0},
    {3539, "町村役場", P_, 25000, 0, 1, Black, Black, Black, 0, S::TownOffice, 1, 0, 0, 0},
    {3545, "工場", P_, 10000, 0, 1, Black, Black, Black, 0, S::Factory, 1, 0, 0, 0},
    {3546, "発電所・変電所", P_, 10000, 0, 1, Black, Black, Black, 0, S::PowerStation, 1, 0, 0, 0},
    {3548, "自衛隊", P_, 10000, 0, 1, Black, Black, Black, 0, S::Generic, 1, 0, 0, 0},
    {3549, "倉庫", P_, 5000, 0, 1, Black, Black, Black, 0, S::Generic, 1, 0, 0, 0},
    {3550, "公会堂・集会所", P_, 5000, 0, 1, Black, Black, Black, 0, S::Generic, 1, 0, 0, 0},
    {3556, "銀行", P_, 5000, 0, 1, Black, Black, Black, 0, S::Generic, 1, 0, 0, 0},
    {3560, "駐在所", P_, 10000, 0, 1, Black, Black, Black, 5, S::PoliceBox, 1, 0, 0, 0},
    {3570, "その他の建物記号", P_, 5000, 0, 1, Black, Black, Black, 0, S::Generic, 1, 0, 0, 0},
    // 6 小物体
    {4201, "墓碑", P_, 5000, 0, 1, Black, Black, Black, 0, S::Cemetery, 1, 0, 0, 0},
    {4202, "記念碑", P_, 5000, 0, 1, Black, Black, Black, 0, S::Monument, 1, 0, 0, 0},
    {4203, "立像", P_, 5000, 0, 1, Black, Black, Black, 0, S::Statue, 1, 0, 0, 0},
    {4207, "送電線", L_, 12500, 1, 1, DarkGrey, Black, Black, 0, S::Generic, 1, 0, 0, 0},
    {4219, "索道", L_, 12500, 2, 1, Black, Black, Black, 0, S::Generic, 1, 0, 0, 0},
    {4220, "煙突", P_, 5000, 0, 1, Black, Black, Black, 0, S::Chimney, 1, 0, 0, 0},
    {4221, "電波塔", P_, 10000, 0, 1, Black, Black, Black, 8, S::Tower, 1, 0, 0, 0},
    {4222, "灯台", P_, 10000, 0, 1, Black, Black, Black, 0, S::Lighthouse, 1, 0, 0, 0},
    {4225, "井戸（小物体）", P_, 2500, 0, 1, Black, Black, Black, 0, S::Well, 1, 0, 0, 0},
    {4231, "煙突（外形）", L_, 2500, 0, 1, Black, Black, Black, 0, S::Generic, 1, 0, 0, 0},
    {4232, "鳥居", P_, 5000, 0, 1, Black, Black, Black, 0, S::Gate, 1, 0, 0, 0},
    {4233, "火の見櫓", P_, 5000, 0, 1, Black, Black, Black, 8, S::Tower, 1, 0, 0, 0},
    {4234, "タンク", L_, 5000, 0, 1, Black, Black, Black, 0, S::Generic, 1, 0, 0, 0},
    {4235, "貯水槽", L_, 5000, 0, 1, Water, Black, Black, 0, S::Generic, 1, 0, 0, 0},
    {4236, "給水塔", P_, 5000, 0, 1, Black, Black, Black, 8, S::Tower, 1, 0, 0, 0},
    {4241, "電波塔（外形）", L_, 5000, 0, 1, Black, Black, Black, 0, S::Generic, 1, 0, 0, 0},
    {4242, "送電線の鉄塔", P_, 10000, 0, 1, DarkGrey, Black, Black, 8, S::Tower, 1, 0, 0, 0},
    {4243, "路傍の祠", P_, 2500, 0, 1, Black, Black, Black, 0, S::Shrine, 1, 0, 0, 0},
    {4251, "坑口", P_, 5000, 0, 1, Black, Black, Black, 0, S::Generic, 1, 0, 0, 0},
    {4261, "擁壁（小物体）", L_, 5000, 0, 1, Black, Black, Black, 0, S::Generic, 1, 0, 0, 0},
    {4262, "階段", L_, 2500, 0, 1, Black, Black, Black, 0, S::Generic, 1, 0, 0, 0},
    {4263, "電柱", P_, 1000, 0, 1, Grey, Black, Black, 0, S::Generic, 0, 0, 0, 0},
    {4264, "マンホール", P_, 1000, 0, 1, Grey, Black, Black, 0, S::Generic, 0, 0, 0, 0},
    {4265, "その他の小物体", L_, 2500, 0, 1, Black, Black, Black, 0, S::Generic, 1, 0, 0, 0},
    {8142, "小物体名", T_, 5000, 0, 1, Black, Black, Black, 0, S::Generic, 1, 0, 0, 0},
    // 7 水部
    {5101, "流水方向", P_, 10000, 0, 1, Water, Black, Water, 0, S::Generic, 1, 0, 0, 0},
    {5102, "河川（水涯線）", L_, 40000, 0, 1, Water, Black, Water, 0, S::Generic, 1, 0, 0, 0},
    {5103, "湖池（水涯線）", L_, 25000, 0, 1, Water, Black, Water, 0, S::Generic, 1, 0, 0, 0},
    {5202, "海岸線", L_, 40000, 0, 2, Water, Black, Water, 0, S::Generic, 1, 0, 0, 0},
    {5203, "用水路", L_, 10000, 0, 1, Water, Black, Water, 0, S::Generic, 1, 0, 0, 0},
    {5211, "水門", L_, 5000, 0, 2, Water, Black, Water, 0, S::Generic, 1, 0, 0, 0},
    {5221, "滝", P_, 10000, 0, 1, Water, Black, Water, 0, S::Waterfall, 1, 0, 0, 0},
    {5225, "せき", L_, 10000, 0, 2, Water, Black, Water, 0, S::Generic, 1, 0, 0, 0},
    {5226, "湧水", P_, 5000, 0, 1, Water, Black, Water, 0, S::Spring, 1, 0, 0, 0},
    {5227, "井戸", P_, 2500, 0, 1, Water, Black, Water, 0, S::Well, 1, 0, 0, 0},
    {5228, "水位観測所", P_, 5000, 0, 1, Water, Black, Water, 0, S::Generic, 1, 0, 0, 0},
    {5231, "堤防", L_, 25000, 0, 1, Brown, Black, Brown, 0, S::Generic, 1, 0, 0, 0},
    {5232, "護岸", L_, 12500, 0, 1, Water, Black, Water, 0, S::Generic, 1, 0, 0, 0},
    {5233, "捨石", L_, 5000, 9, 1, Water, Black, Water, 0, S::Generic, 1, 0, 0, 0},
    {5239, "桟橋", L_, 5000, 0, 1, Water, Black, Water, 0, S::Generic, 1, 0, 0, 0},
    {5241, "灯標", P_, 10000, 0, 1, Water, Black, Water, 0, S::Lighthouse, 1, 0, 0, 0},
    {5242, "船着場", P_, 5000, 0, 1, Water, Black, Water, 0, S::Generic, 1, 0, 0, 0},
    {8151, "河川名", T_, 40000, 0, 1, Water, Black, Water, 0, S::Generic, 1, 1, 0, 70},
    {8152, "湖池・海名", T_, 25000, 0, 1, Water, Black, Water, 0, S::Generic, 1, 1, 0, 70},
    // 8 構囲・被覆
    {6101, "へい", L_, 5000, 0, 1, DarkGrey, Black, Black, 0, S::Generic, 1, 0, 0, 0},
    {6102, "さく", L_, 5000, 9, 1, DarkGrey, Black, Black, 0, S::Generic, 1, 0, 0, 0},
    {6110, "生垣", L_, 5000, 2, 1, Forest, Black, Forest, 0, S::Generic, 1, 0, 0, 0},
    {6130, "かき（その他）", L_, 5000, 1, 1, DarkGrey, Black, Black, 0, S::Generic, 1, 0, 0, 0},
    {6140, "擁壁", L_, 5000, 0, 1, DarkGrey, Black, Black, 0, S::Generic, 1, 0, 0, 0},
    // 9 場地
    {6201, "場地界", L_, 12500, 9, 1, Grey, Black, Black, 0, S::Generic, 1, 0, 0, 0},
    {6205, "墓地", P_, 10000, 0, 1, Black, Black, Black, 0, S::Cemetery, 1, 0, 0, 0},
    {6212, "運動場", P_, 10000, 0, 1, Black, Black, Black, 0, S::Generic, 1, 0, 0, 0},
    {6214, "駐車場", P_, 5000, 0, 1, Black, Black, Black, 0, S::Generic, 1, 0, 0, 0},
    {6216, "材料置場", P_, 5000, 0, 1, Black, Black, Black, 0, S::Generic, 1, 0, 0, 0},
    {6221, "公園", P_, 10000, 0, 1, Forest, Black, Forest, 0, S::Generic, 1, 0, 0, 0},
    {6222, "遊園地", P_, 10000, 0, 1, Black, Black, Black, 0, S::Generic, 1, 0, 0, 0},
    {6225, "温室", P_, 5000, 0, 1, Black, Black, Black, 0, S::Generic, 1, 0, 0, 0},
    {6231, "牧草地", P_, 10000, 0, 1, Field, Black, Field, 4, S::Grassland, 1, 0, 0, 0},
    {6233, "採鉱地", P_, 10000, 0, 1, Brown, Black, Brown, 0, S::Generic, 1, 0, 0, 0},
    {6240, "空地", P_, 5000, 0, 1, Field, Black, Field, 4, S::Grassland, 1, 0, 0, 0},
    {6241, "ゴルフ場", P_, 10000, 0, 1, Field, Black, Field, 0, S::Generic, 1, 0, 0, 0},
    {8162, "場地名", T_, 10000, 0, 1, Black, Black, Black, 0, S::Generic, 1, 0, 0, 0},
    // 10 植生
    {6301, "植生界", L_, 12500, 9, 1, Forest, Black, Forest, 0, S::Generic, 1, 0, 0, 0},
    {6302, "耕地界", L_, 12500, 9, 1, Field, Black, Field, 0, S::Generic, 1, 0, 0, 0},
    {6311, "田", P_, 12500, 0, 1, Field, Black, Field, 0, S::PaddyField, 1, 0, 0, 0},
    {6313, "畑", P_, 12500, 0, 1, Field, Black, Field, 0, S::Field, 1, 0, 0, 0},
    {6317, "果樹園", P_, 12500, 0, 1, Field, Black, Field, 0, S::Orchard, 1, 0, 0, 0},
    {6318, "茶畑", P_, 12500, 0, 1, Field, Black, Field, 0, S::TeaField, 1, 0, 0, 0},
    {6319, "桑畑", P_, 12500, 0, 1, Field, Black, Field, 0, S::Orchard, 1, 0, 0, 0},
    {6321, "広葉樹林", P_, 12500, 0, 1, Forest, Black, Forest, 2, S::DeciduousTree, 1, 0, 0, 0},
    {6323, "針葉樹林", P_, 12500, 0, 1, Forest, Black, Forest, 3, S::ConiferousTree, 1, 0, 0, 0},
    {6331, "竹林", P_, 12500, 0, 1, Forest, Black, Forest, 0, S::BambooGrove, 1, 0, 0, 0},
    {6332, "笹地", P_, 12500, 0, 1, Forest, Black, Forest, 4, S::Grassland, 1, 0, 0, 0},
    {6333, "荒地", P_, 12500, 0, 1, Field, Black, Field, 4, S::Grassland, 1, 0, 0, 0},
    {6334, "ハイマツ地", P_, 12500, 0, 1, Forest, Black, Forest, 3, S::ConiferousTree, 1, 0, 0, 0},
    {6335, "しゅろ科樹林", P_, 12500, 0, 1, Forest, Black, Forest, 2, S::DeciduousTree, 1, 0, 0, 0},
    {6336, "芝地", P_, 12500, 0, 1, Field, Black, Field, 4, S::Grassland, 1, 0, 0, 0},
    {6337, "花畑", P_, 12500, 0, 1, Field, Black, Field, 0, S::Field, 1, 0, 0, 0},
    {6338, "草地", P_, 12500, 0, 1, Field, Black, Field, 4, S::Grassland, 1, 0, 0, 0},
    {6340, "植生その他", P_, 12500, 0, 1, Field, Black, Field, 4, S::Grassland, 1, 0, 0, 0},
    {8163, "植生名", T_, 10000, 0, 1, Forest, Black, Forest, 0, S::Generic, 1, 0, 0, 0},
    // 11 等高線・地形
    {7101, "主曲線", L_, 12500, 0, 1, Contour, Black, Contour, 0, S::Generic, 1, 0, 0, 0},
    {7102, "計曲線", L_, 25000, 0, 2, Contour, Black, Contour, 0, S::Generic, 1, 0, 0, 0},
    {7103, "補助曲線", L_, 5000, 9, 1, Contour, Black, Contour, 0, S::Generic, 1, 0, 0, 0},
    {7105, "凹地（主曲線）", L_, 12500, 0, 1, Contour, Black, Contour, 0, S::Generic, 1, 0, 0, 0},
    {7106, "凹地（計曲線）", L_, 25000, 0, 2, Contour, Black, Contour, 0, S::Generic, 1, 0, 0, 0},
    {7107, "凹地（補助曲線）", L_, 5000, 9, 1, Contour, Black, Contour, 0, S::Generic, 1, 0, 0, 0},
    {7199, "凹地記号", P_, 10000, 0, 1, Contour, Black, Contour, 0, S::Generic, 1, 0, 0, 0},
    {7201, "標高点（現地測量）", P_, 12500, 0, 1, Black, Black, Black, 1, S::SpotHeight, 1, 0, 0, 0},
    {7202, "標高点（図化）", P_, 12500, 0, 1, Black, Black, Black, 1, S::SpotHeight, 1, 0, 0, 0},
    {7206, "水準点標高", P_, 12500, 0, 1, Black, Black, Black, 1, S::SpotHeight, 1, 0, 0, 0},
    {7211, "岩", P_, 10000, 0, 1, Contour, Black, Contour, 0, S::Generic, 1, 0, 0, 0},
    {7212, "土がけ", L_, 12500, 0, 1, Contour, Black, Contour, 0, S::Generic, 1, 0, 0, 0},
    {7213, "雨裂", P_, 10000, 0, 1, Contour, Black, Contour, 0, S::Generic, 1, 0, 0, 0},
    {8171, "地形名・標高", T_, 25000, 0, 1, Contour, Black, Contour, 0, S::Generic, 1, 0, 0, 0},
    // 12 基準点
    {7301, "三角点", P_, 25000, 0, 1, Black, Black, Black, 7, S::TriangulationPoint, 1, 0, 0, 0},
    {7302, "水準点", P_, 25000, 0, 1, Black, Black, Black, 6, S::Benchmark, 1, 0, 0, 0},
    {7303, "多角点", P_, 12500, 0, 1, Black, Black, Black, 7, S::TriangulationPoint, 1, 0, 0, 0},
    {7304, "公共基準点", P_, 12500, 0, 1, Black, Black, Black, 7, S::TriangulationPoint, 1, 0, 0, 0},
    {7305, "電子基準点", P_, 25000, 0, 1, Black, Black, Black, 0, S::ElectronicControlPoint, 1, 0, 0, 0},
    {7311, "公共水準点", P_, 12500, 0, 1, Black, Black, Black, 6, S::Benchmark, 1, 0, 0, 0},
    {7312, "その他の基準点", P_, 10000, 0, 1, Black, Black, Black, 0, S::Generic, 1, 0, 0, 0},
    {8173, "基準点名", T_, 10000, 0, 1, Black, Black, Black, 0, S::Generic, 1, 0, 0, 0},
    {8199, "基準点（補助記号）", P_, 5000, 0, 1, Black, Black, Black, 0, S::Generic, 1, 0, 0, 0},
};

// The order is part of the data. The symbolRow column of a feature counts these rows from 1, and 0
// stands where the feature's symbol isn't in this list. For example the police box 3532 has
// symbolRow 5, and the fifth row is 9005 with the same PoliceBox symbol; the towers have 8, the
// last row. Add new rows at the end: one inserted higher up would shift the rows after it, and the
// feature table would have to be renumbered to match.
const std::vector<SymbolRowDef> kSymbolRows = {
    {9001, "標高点", S::SpotHeight},
    {9002, "広葉樹", S::DeciduousTree},
    {9003, "針葉樹", S::ConiferousTree},
    {9004, "草地", S::Grassland},
    {9005, "交番", S::PoliceBox},
    {9006, "水準点", S::Benchmark},
    {9007, "三角点", S::TriangulationPoint},
    {9008, "塔", S::Tower},
};

// One palette entry. The number is stored with the colour because the palette has gaps, so the
// position in the array can't replace it. The three colour parts are written in plain decimal, and
// the values in the table run from 0 to 255.
struct ColourDef {
    int number, r, g, b;
    const char* name;
};
// Numbers run without a gap from 0 to 35, then jump to 40 to 43, 50, 60, 66, 70 and 99. From 40
// on, number and position differ: colour 40 is the 37th row. The heading that colourTab writes
// says the rows are in palette order, so keep the order when adding one. Removing a row needs a
// look at the Colour enum first, because nothing here checks that its numbers exist.
const ColourDef kColours[] = {
    {0, 0, 0, 0, "黒"},           {1, 0, 0, 255, "青"},        {2, 255, 0, 0, "赤"},
    {3, 255, 0, 255, "マゼンタ"}, {4, 0, 170, 0, "緑"},        {5, 0, 200, 230, "シアン"},
    {6, 240, 200, 0, "黄"},       {7, 255, 255, 255, "白"},    {8, 128, 128, 128, "灰"},
    {9, 128, 0, 0, "暗赤"},       {10, 0, 100, 0, "暗緑"},     {11, 0, 0, 128, "紺"},
    {12, 255, 128, 0, "橙"},      {13, 140, 80, 30, "茶"},     {14, 110, 110, 0, "オリーブ"},
    {15, 130, 40, 150, "紫"},     {16, 64, 64, 64, "濃灰"},    {17, 192, 192, 192, "淡灰"},
    {18, 120, 170, 255, "淡青"},  {19, 140, 210, 140, "淡緑"}, {20, 255, 160, 190, "桃"},
    {21, 170, 50, 130, "区名"},   {22, 150, 60, 170, "区界"},  {23, 30, 110, 220, "水部"},
    {24, 175, 105, 45, "等高線"}, {25, 0, 128, 128, "青緑"},   {26, 40, 40, 40, "建物"},
    {27, 95, 70, 55, "道路"},     {28, 30, 130, 60, "植生"},   {29, 110, 150, 40, "耕地"},
    {30, 80, 160, 230, "空色"},   {31, 20, 20, 20, "鉄道"},    {32, 200, 200, 255, "淡紫"},
    {33, 255, 230, 150, "淡黄"},  {34, 255, 200, 150, "肌色"}, {35, 100, 60, 20, "焦茶"},
    {40, 255, 80, 80, "朱"},      {41, 80, 80, 255, "群青"},   {42, 200, 100, 0, "黄土"},
    {43, 0, 160, 120, "若竹"},    {50, 220, 0, 110, "紅"},     {60, 90, 90, 150, "藍鼠"},
    {66, 140, 100, 200, "藤"},    {70, 180, 180, 120, "砂"},   {99, 100, 100, 100, "中灰"},
};

struct PatternDef {
    const char* name;
    // Eight bytes, one for each line of an 8x8 cell, from the top down. An initialiser with fewer
    // values would still compile and leave the remaining lines zero.
    unsigned char rows[8];
};
// Written out in this order by patternTab, without a number, so an entry can be told only by its
// name and its place in the list.
const PatternDef kPatterns[] = {
    {"横線", {0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00}},
    {"縦線", {0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88}},
    {"右上り斜線", {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80}},
    {"右下り斜線", {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}},
    {"格子", {0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88}},
    {"斜め格子", {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81}},
    {"点", {0x80, 0x00, 0x08, 0x00, 0x80, 0x00, 0x08, 0x00}},
    {"密な点", {0xAA, 0x00, 0x55, 0x00, 0xAA, 0x00, 0x55, 0x00}},
    {"市松", {0xF0, 0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F, 0x0F}},
    {"れんが", {0xFF, 0x80, 0x80, 0x80, 0xFF, 0x08, 0x08, 0x08}},
    {"波", {0x00, 0x18, 0x24, 0xC3, 0x00, 0x18, 0x24, 0xC3}},
    {"砂地", {0x20, 0x02, 0x80, 0x08, 0x01, 0x40, 0x04, 0x10}},
    {"田", {0x00, 0x44, 0x7C, 0x44, 0x00, 0x00, 0x00, 0x00}},
    {"芝", {0x00, 0x00, 0x24, 0x18, 0x00, 0x00, 0x42, 0x81}},
};

} // namespace

// Returns the table itself, not a copy. kDefs is a vector built during static initialisation, so
// this and the other users of the table must not be called from the static initialisers of another
// source file, which may run earlier.
const std::vector<FeatureDef>& featureDefs() {
    return kDefs;
}

// Searches the table from the front. Codes aren't sorted across it, as the names 8110 to 8116
// stand between 1107 and 2101, so a binary search would miss rows. If a code were entered twice,
// the first row would be found here while the text builders would write both. The pointer leads
// into the constant table and stays valid while the program runs.
const FeatureDef* featureDef(int code) {
    for (const FeatureDef& d : kDefs)
        if (d.code == code) return &d;
    // Callers must expect null for an unknown code. That includes the marker codes 9001 to 9008,
    // which are kept in kSymbolRows and not searched here.
    return nullptr;
}

// Same lifetime as the feature table. Position matters to a caller that resolves symbolRow: value
// n belongs to index n - 1, and 0 must be kept out before subtracting.
const std::vector<SymbolRowDef>& symbolRows() {
    return kSymbolRows;
}

// One line per feature: the code, a space and the name, as in "3521 病院". Only kDefs is listed, so
// the marker rows that defcodeTab adds have no line here.
std::string hcnameTab() {
    std::string out;
    char buf[128];
    for (const FeatureDef& d : kDefs) {
        std::snprintf(buf, sizeof buf, "%d ", d.code);
        out += buf;
        // The name is appended straight to the result and doesn't pass through buf, so its length
        // isn't bound by the 128 bytes. It is converted to CP932 on the way; the digits and line
        // ends are plain ASCII and need no conversion.
        out += toCp932(d.name);
        out += "\n";
    }
    return out;
}

// Writes thirteen numbers per line, first for the features and then for the marker rows. Two
// things of a feature are left out: the name, which hcnameTab writes, and the symbol, which
// reaches the outside through markerRequests. Features whose shown column is 0, such as the
// utility pole 4263, are written like the others, with the 0 passed on in the fifth column.
std::string defcodeTab() {
    std::string out;
    char buf[128];
    for (const FeatureDef& d : kDefs) {
        // The columns don't follow the order of the table's initialisers: the scale comes before
        // the kind, and shown moves up between pattern and width. The river name 8151 becomes
        // 8151, 40000, its kind, 0, 1, 1, 23, 0, 23, 0, 1, 0, 70. The arguments are matched to the
        // format by position alone, so a new column has to be added to both, and to the fixed line
        // for the marker rows below.
        std::snprintf(buf, sizeof buf, "%d %d %d %d %d %d %d %d %d %d %d %d %d\n", d.code, d.scaleLimit,
                      d.kind, d.pattern, d.shown, d.width, d.screen, d.mono, d.print, d.symbolRow, d.extra1,
                      d.extra2, d.extra3);
        out += buf;
    }
    for (const SymbolRowDef& s : kSymbolRows) {
        // The same thirteen columns with fixed values: scale 0, kind 1, pattern 0, shown 1, width
        // 1, and zeros for the colours, symbolRow and extras. The kind is a literal and doesn't
        // follow kKindPoint. SymbolRowDef carries none of these settings, so a marker row that
        // needs its own width or colour needs a field there first.
        std::snprintf(buf, sizeof buf, "%d 0 1 0 1 1 0 0 0 0 0 0 0\n", s.code);
        out += buf;
    }
    return out;
}

// Starts with a heading in comment marks, converted to CP932 because it holds Japanese text. One
// line per colour follows, in the order of the array.
std::string colourTab() {
    std::string out = toCp932("/* 色番号 赤 緑 青 （並びはパレット順） */\n");
    char buf[128];
    for (const ColourDef& c : kColours) {
        // The width of 3 only lines the columns up: black starts with "  0   0   0   0". The name
        // comes last, after the # sign, and is converted separately.
        std::snprintf(buf, sizeof buf, "%3d %3d %3d %3d   # ", c.number, c.r, c.g, c.b);
        out += buf;
        out += toCp932(c.name);
        out += "\n";
    }
    return out;
}

// Each line is the name followed by its eight row bytes, the top row first. The name is written
// without quotes and a space is the only separator, so a name that contains a space would read as
// two fields.
std::string patternTab() {
    std::string out = toCp932("/* 名前 と 8x8 の各行 （上から） */\n");
    char buf[16];
    for (const PatternDef& p : kPatterns) {
        out += toCp932(p.name);
        for (unsigned char r : p.rows) {
            // Always two hex digits, so a zero row appears as 0x00 and the lines of the file keep
            // the same number of fields. The leading space separates the value from the name or
            // from the byte before it.
            std::snprintf(buf, sizeof buf, " 0x%02X", r);
            out += buf;
        }
        out += "\n";
    }
    return out;
}

// Lists the code and symbol of each point feature in table order, beginning with the road sign
// 2219. Features with a Generic symbol are included, and so are those not shown by default, such
// as the manhole 4264. Equal symbols aren't merged: the gate 3404 and the shrine gate 4232 both
// ask for Gate and give two requests. The markers of kSymbolRows aren't part of the result; a
// caller that needs them takes them from symbolRows.
std::vector<MarkerRequest> markerRequests() {
    std::vector<MarkerRequest> out;
    for (const FeatureDef& d : kDefs)
        if (d.kind == kKindPoint) out.push_back({d.code, d.symbol});
    return out;
}

} // namespace solvane::datagen
