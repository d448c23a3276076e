// Generates the tiny data tree once and checks the formats and the content that the rest of the
// program relies on.

#include "core/config/tables.h"
#include "core/coords/coords.h"
#include "engine/layerfile/layer_file.h"
#include "platform/binio.h"
#include "platform/files.h"
#include "platform/text.h"
#include "tools/datagen/codes.h"
#include "tools/datagen/datagen.h"
#include "tools/datagen/geography.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>

namespace solvane {
namespace {

namespace fs = std::filesystem;

// mkdtemp overwrites the six X characters in place, which is why the template is a writable
// string. Two calls with the same name get different directories. An empty string means that no
// directory could be made.
std::string tempDir(const char* name) {
    std::string tmpl = (fs::temp_directory_path() / (std::string(name) + "_XXXXXX")).string();
    if (!mkdtemp(tmpl.data())) return {};
    return tmpl;
}

// What one generator run left behind. rc starts at a value other than 0, so a tree that was never
// generated cannot pass as a success.
struct Tree {
    std::string dir;
    DataGenReport report;
    int rc = -100;
};

// One generated tree for all tests (fonts from the build's cache).
const Tree& tinyTree() {
    // The generator runs inside the first call, whichever test makes it, and later calls return
    // the same object. Tests share the files on disk as well, so they may read them but must not
    // change them.
    static Tree t = [] {
        Tree t;
        t.dir = tempDir("datagen");
        DataGenOptions o;
        o.preset = DataPreset::Tiny;
        o.seed = 1;
        o.fontCacheDir = std::string(SOLVANE_BINARY_DIR) + "/fontcache";
        t.rc = generateDataTree(t.dir, o, t.report);
        return t;
    }();
    return t;
}

// Builds the geography of a seed on the first request and keeps it. The map holds pointers, so a
// reference handed out for seed 1 stays valid when seed 2 is added later.
const datagen::Geography& geography(std::uint64_t seed) {
    static std::map<std::uint64_t, std::unique_ptr<datagen::Geography>> cache;
    auto& g = cache[seed];
    if (!g) g = std::make_unique<datagen::Geography>(seed);
    return *g;
}

class TinyTree : public ::testing::Test {
protected:
    // Runs after the last test of this fixture. Only tests of the fixture may read the tree's
    // files, because the static Tree still names the directory once it is gone.
    static void TearDownTestSuite() { fs::remove_all(tinyTree().dir); }
    // A fatal failure in SetUp keeps the test body from running, so the tests can assume a
    // complete tree.
    void SetUp() override { ASSERT_EQ(tinyTree().rc, 0) << tinyTree().report.error; }
    std::string path(const std::string& rel) const { return joinPath(tinyTree().dir, rel); }
    // An unreadable file comes back as an empty string, so the tests check the size or emptiness
    // before they rely on the content.
    std::string bytes(const std::string& rel) const { return readWholeFile(path(rel)).value_or(""); }
    std::string meshDir(int number) const { return path("map/z" + std::to_string(number)); }
};

// One sheet of the mesh catalogue. x points east and y north, and a sheet extends 2000 from x and
// 1500 from y.
struct MeshRec {
    int number;
    double x, y; // south-west corner
};

// Decodes the fixed 96-byte records: level at byte 0, number at byte 2, the corner as two doubles
// at bytes 16 and 24. An incomplete record at the end is dropped without a word, so the caller
// checks the file size first.
std::vector<MeshRec> readMeshdef(const std::string& data) {
    std::vector<MeshRec> out;
    ByteReader r(data);
    while (r.remaining() >= 96) {
        size_t start = r.position();
        int level = r.i16();
        int number = r.i16();
        r.seek(start + 16);
        double x = r.f64(), y = r.f64();
        // Seeking from the record's own start skips the fields that are not read here and keeps
        // the next record aligned.
        r.seek(start + 96);
        EXPECT_EQ(level, 1);
        out.push_back({number, x, y});
    }
    return out;
}

TEST_F(TinyTree, CatalogHolds629MeshesInsideTheSearchBox) {
    std::string areadef = bytes("map/areadef");
    ASSERT_EQ(areadef.size(), 200u);
    ByteReader h(areadef);
    // The box is given by its north-west corner and its size, so its south edge is north - height,
    // as the checks on m.y below use it.
    double west = h.f64(), north = h.f64(), width = h.f64(), height = h.f64();
    h.seek(48);
    EXPECT_EQ(h.f64(), 2000.0);
    EXPECT_EQ(h.f64(), 1500.0);
    h.seek(188);
    EXPECT_EQ(h.i32(), 629);

    std::string meshdef = bytes("map/meshdef");
    ASSERT_EQ(meshdef.size(), 629u * 96);
    std::vector<MeshRec> meshes = readMeshdef(meshdef);
    // Corners are rounded to whole metres so that they compare exactly. The set serves twice:
    // insert reveals a mesh that is listed twice, and the neighbour search below looks corners up
    // in it.
    std::set<std::pair<long, long>> corners;
    setEllipsoid(kBessel);
    for (size_t k = 0; k < meshes.size(); ++k) {
        const MeshRec& m = meshes[k];
        // Numbers follow the file order and start at 1, so the mesh at index 0 is number 1 and the
        // last one is 629.
        EXPECT_EQ(m.number, static_cast<int>(k) + 1);
        EXPECT_TRUE(corners.insert({std::lround(m.x), std::lround(m.y)}).second) << "mesh twice";
        EXPECT_GE(m.x, west);
        EXPECT_LE(m.x + 2000, west + width + 1e-6);
        EXPECT_GE(m.y, north - height - 1e-6);
        EXPECT_LE(m.y + 1500, north + 1e-6);
        // Every corner lies in the box that the latitude/longitude search accepts.
        for (double dx : {0.0, 2000.0})
            for (double dy : {0.0, 1500.0}) {
                double phi, lambda;
                int it;
                // The plane coordinates go in with north before east, hence y before x. The angles
                // come back in radians and are turned into degrees on the next line.
                ASSERT_EQ(planeToGeographic(kMapZone, m.y + dy, m.x + dx, phi, lambda, it), 0);
                double lat = phi / kRadiansPerDegree, lon = lambda / kRadiansPerDegree;
                // The limits are whole minutes: 35 degrees 29 to 35 degrees 52 north, and 138
                // degrees 58 to 139 degrees 56 east. For example 29 / 60 = 0.48333.
                EXPECT_GE(lat, 35.48333);
                EXPECT_LE(lat, 35.86667);
                EXPECT_GE(lon, 138.96667);
                EXPECT_LE(lon, 139.93333);
            }
        for (const char* layer : {"Sin1Lin", "Sin1Srf", "Sin1Pnt", "Sin1Tfg"})
            ASSERT_EQ(layerExists(meshDir(m.number), layer), 1) << m.number << " " << layer;
    }
    // The meshes form one area: every mesh touches another.
    for (const MeshRec& m : meshes) {
        int neighbours = 0;
        // Only the four meshes that share a side count. One that touches just at a corner differs
        // in both coordinates and is not looked up.
        for (auto [dx, dy] : {std::pair{2000, 0}, {-2000, 0}, {0, 1500}, {0, -1500}})
            neighbours += corners.count({std::lround(m.x) + dx, std::lround(m.y) + dy});
        EXPECT_GT(neighbours, 0) << m.number;
    }
}

TEST_F(TinyTree, TablesParse) {
    // The tables are shared by the whole program, so they are cleared before and after; otherwise
    // rows of this tree would remain for other tests.
    resetTables();
    ASSERT_EQ(readFeatureTables(path("def")), 0);
    EXPECT_EQ(featureNameCount(), 195);
    EXPECT_GT(featureStyleCount(), 195);
    EXPECT_LE(featureStyleCount(), 223);
    ASSERT_EQ(readColourTable(path("def/color23.tab")), 0);
    std::set<int> numbers;
    // Collecting the numbers in a set makes the check independent of the row order and of repeated
    // numbers.
    for (int i = 0; i < colourCount(); ++i) numbers.insert(colourRows()[i].colourNumber);
    for (int n : {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 16, 21, 22, 25, 30, 42, 66})
        EXPECT_TRUE(numbers.count(n)) << n;
    ASSERT_EQ(readPatternTable(path("def/pattern.tab")), 0);
    EXPECT_GE(patternCount(), 12);
    // Every row of the style table points at a symbol row that exists.
    for (int r = 1; r <= 195; ++r) {
        const FeatureStyle* s = featureStyleRow(r);
        ASSERT_NE(s, nullptr);
        // A symbolRow of 0 or less points nowhere and is skipped. The others may also point past
        // row 195, up to the last style row.
        if (s->symbolRow > 0) {
            EXPECT_LE(s->symbolRow, featureStyleCount());
        }
    }
    resetTables();
}

TEST_F(TinyTree, TextFilesAreCp932AndStayWithinTheirLineLengths) {
    struct F {
        // maxLine counts bytes of the CP932 text without the line feed, which getline removes. A
        // two-byte character uses up two of them.
        const char* file;
        size_t maxLine;
    };
    for (F f : {F{"syspath.def", 127}, F{"opt.dat", 127}, F{"def/hcname.tab", 79}, F{"def/defcode.tab", 79},
                F{"def/color23.tab", 127}, F{"def/pattern.tab", 127}, F{"hanrei.dat", 127},
                F{"usrmap/category.def", 79}, F{"usrmap/userfile.dat", 127}, F{"usrmap/catgfile.dat", 127},
                F{"def/Name23k.dat", 127}, F{"svnprod.txt", 127}}) {
        std::string s = bytes(f.file);
        ASSERT_FALSE(s.empty()) << f.file;
        EXPECT_TRUE(cp932ToUtf8(s).has_value()) << f.file;
        std::istringstream in(s);
        std::string line;
        while (std::getline(in, line)) EXPECT_LE(line.size(), f.maxLine) << f.file << ": " << line;
    }
    std::string sys = cp932ToUtf8(bytes("syspath.def")).value();
    EXPECT_NE(sys.find("WORKPATH = work/"), std::string::npos);
    for (const char* d : {"map", "def", "work", "font/kanji", "font/kol", "usrmap"})
        EXPECT_TRUE(fs::is_directory(path(d))) << d;
}

// Reads a whole layer, checking that its files agree with the counts of its summary.
struct LayerCheck {
    // headers[k] and lines[k] describe the same record. records is set only after the whole layer
    // has been read, so it stays 0 when a check stops the reading.
    int records = 0;
    std::vector<LineRecordHeader> headers;
    std::vector<std::vector<PlanePoint>> lines;
};

// Reads the three files of a line layer side by side: lin holds the records, lfp one 4-byte offset
// for each record, and afg one byte for each. The function returns void because the ASSERT macros
// need that, and a failed one leaves only this function, not the calling test.
void checkLineFiles(const std::string& dir, const std::string& layer, LayerCheck& out) {
    LayerSummary s;
    ASSERT_EQ(readLayerSummary(dir, layer, s), 0);
    EXPECT_EQ(s.geometryType, kGeometryLine);
    auto lin = readWholeFile(layerPath(dir, layer, "lin")).value_or("");
    auto lfp = readWholeFile(layerPath(dir, layer, "lfp")).value_or("");
    auto afg = readWholeFile(layerPath(dir, layer, "afg")).value_or("");
    ASSERT_EQ(afg.size(), static_cast<size_t>(s.lineCount));
    ASSERT_EQ(lfp.size(), 4u * s.lineCount);
    ByteReader offsets(lfp), data(lin);
    int largest = 0;
    for (int k = 0; k < s.lineCount; ++k) {
        // The data is read straight through, so the position after one record must equal the
        // offset stored for the next. A record takes 12 bytes plus 16 for each point: after a
        // first record of 5 points the second offset has to be 92.
        ASSERT_EQ(static_cast<size_t>(offsets.i32()), data.position()) << layer << " record " << k + 1;
        LineRecordHeader h;
        h.first = data.i32();
        h.second = data.i32();
        h.pointCount = data.i16();
        // The header has two more bytes after the point count. They are not checked, but must be
        // consumed before the coordinates.
        data.i16();
        std::vector<PlanePoint> pts(h.pointCount);
        for (auto& p : pts) {
            p.x = data.f64();
            p.y = data.f64();
        }
        ASSERT_TRUE(data.ok());
        largest = std::max<int>(largest, h.pointCount);
        out.headers.push_back(h);
        out.lines.push_back(std::move(pts));
    }
    // Bytes left over would mean that the file holds more than its summary counts.
    EXPECT_EQ(data.remaining(), 0u) << layer;
    // The summary has to give the exact maximum, not just an upper bound. For a layer without
    // records both sides are 0.
    EXPECT_EQ(largest, s.maxPointCount) << layer;
    out.records = s.lineCount;
}

// Signed area by the shoelace formula, positive for a counter-clockwise ring. The ring must repeat
// its first point at the end, or the closing edge is left out. For (0,0) (2,0) (2,1) (0,1) (0,0)
// the terms are 0, 2, 2 and 0, which gives an area of 2.
double ringArea(const std::vector<PlanePoint>& r) {
    double a = 0;
    for (size_t i = 0; i + 1 < r.size(); ++i) a += r[i].x * r[i + 1].y - r[i + 1].x * r[i].y;
    return a / 2;
}

// Checks the four layers of each mesh against their summaries, then the records against the
// feature table, and gathers the codes seen. The totals are compared with the generator's own
// report at the end.
TEST_F(TinyTree, MeshLayersMatchTheirSummariesAndTheFeatureTable) {
    std::vector<MeshRec> meshes = readMeshdef(bytes("map/meshdef"));
    int withContent = 0, buildings = 0;
    std::set<int> codesSeen;
    for (const MeshRec& m : meshes) {
        std::string dir = meshDir(m.number);
        LayerCheck lin, srf;
        checkLineFiles(dir, "Sin1Lin", lin);
        checkLineFiles(dir, "Sin1Srf", srf);
        LayerSummary ps, ts;
        ASSERT_EQ(readLayerSummary(dir, "Sin1Pnt", ps), 0);
        ASSERT_EQ(readLayerSummary(dir, "Sin1Tfg", ts), 0);
        // Points and texts have fixed record sizes, 32 and 96 bytes, so the file length alone
        // confirms the count. Their afg files hold one byte for each record.
        EXPECT_EQ(fileSize(layerPath(dir, "Sin1Pnt", "pnt")), 32LL * ps.pointCount);
        EXPECT_EQ(fileSize(layerPath(dir, "Sin1Pnt", "afg")), ps.pointCount);
        EXPECT_EQ(fileSize(layerPath(dir, "Sin1Tfg", "tfg")), 96LL * ts.textCount);
        EXPECT_EQ(fileSize(layerPath(dir, "Sin1Tfg", "afg")), ts.textCount);
        // An empty mesh still needs its files with matching sizes, so this comes after the checks
        // above. Only the content checks are skipped.
        if (lin.records + srf.records + ps.pointCount + ts.textCount == 0) continue;
        ++withContent;
        for (const auto& h : lin.headers) {
            const auto* d = datagen::featureDef(h.second);
            ASSERT_NE(d, nullptr) << h.second;
            EXPECT_EQ(d->kind, datagen::kKindLine) << h.second;
            codesSeen.insert(h.second);
        }
        // Buildings: closed, counter-clockwise rings of the two building codes.
        for (size_t k = 0; k < srf.lines.size(); ++k) {
            const auto& r = srf.lines[k];
            int code = srf.headers[k].second;
            EXPECT_TRUE(code == 3001 || code == 3002) << code;
            // The smallest closed ring is a triangle whose first point is repeated, which makes 4
            // points.
            ASSERT_GE(r.size(), 4u);
            EXPECT_EQ(r.front(), r.back());
            EXPECT_GT(ringArea(r), 0) << "clockwise building in mesh " << m.number;
            codesSeen.insert(code);
        }
        buildings += static_cast<int>(srf.records);
        readPointLayer(dir, "Sin1Pnt", RecordFilter::All, [&](int, std::int8_t, const PointRecord& p) {
            const auto* d = datagen::featureDef(p.second);
            EXPECT_TRUE(d && d->kind == datagen::kKindPoint) << p.second;
            EXPECT_GE(p.x, m.x);
            // The east edge is excluded: a point at exactly m.x + 2000 belongs to the next mesh.
            EXPECT_LT(p.x, m.x + 2000);
            codesSeen.insert(p.second);
            return true;
        });
        readTextLayer(dir, "Sin1Tfg", RecordFilter::All, [&](int, std::int8_t, const TextRecord& t) {
            const auto* d = datagen::featureDef(t.second);
            EXPECT_TRUE(d && d->kind == datagen::kKindText) << t.second;
            EXPECT_FALSE(t.text.empty());
            if (t.textKind == 1) {
                // Two-byte text: only whole two-byte characters.
                EXPECT_EQ(t.text.size() % 2, 0u);
                // Steps over whole characters, because the second byte of a pair may have any
                // value that is valid there and must not be tested as a lead byte.
                for (size_t i = 0; i < t.text.size(); i += 2)
                    EXPECT_TRUE(isCp932LeadByte(t.text[i])) << t.text;
            }
            EXPECT_TRUE(cp932ToUtf8(t.text).has_value());
            codesSeen.insert(t.second);
            return true;
        });
    }
    // The report is counted while generating and the totals here come from the files, so a mesh or
    // building that was reported but not written is noticed.
    EXPECT_EQ(withContent, tinyTree().report.meshesWithContent);
    EXPECT_GE(withContent, 4);
    EXPECT_EQ(buildings, tinyTree().report.buildings);
    // The content covers the kinds of a city sheet.
    for (int code : {1103, 1106, 2101, 2103, 2301, 2421, 3001, 3002, 3515, 5102, 6321, 7101, 7102, 7201, 8110,
                     8112, 8124, 8151})
        EXPECT_TRUE(codesSeen.count(code)) << code;
}

TEST_F(TinyTree, WardMeshIsDenseAndFeaturesContinueAcrossBorders) {
    std::vector<MeshRec> meshes = readMeshdef(bytes("map/meshdef"));
    // Finds the mesh around a point, or null outside the area. West and south edges belong to the
    // mesh, east and north edges do not, so a point on a shared border has one owner. The result
    // points into meshes, which must stay unchanged while it is used.
    auto meshAt = [&](datagen::P p) -> const MeshRec* {
        for (const MeshRec& m : meshes)
            if (p.x >= m.x && p.x < m.x + 2000 && p.y >= m.y && p.y < m.y + 1500) return &m;
        return nullptr;
    };
    // A residential ward mesh holds at least 1500 buildings per square kilometre.
    const MeshRec* koenji = meshAt(datagen::planeOf(35.7054, 139.6497));
    ASSERT_NE(koenji, nullptr);
    // A mesh covers 2 km by 1.5 km, that is 3 square kilometres, so at least 4500 buildings are
    // required.
    EXPECT_GE(readLayerCount(meshDir(koenji->number), "Sin1Srf", kGeometryLine), 1500 * 3);
    // The Tokyo Station mesh and its eastern neighbour both have content.
    const MeshRec* a = meshAt(datagen::planeOf(35.6812, 139.7671));
    ASSERT_NE(a, nullptr);
    // One metre beyond the east edge and one metre above the south edge lies clearly inside the
    // neighbour, away from any rounding at the borders.
    const MeshRec* b = meshAt({a->x + 2000 + 1, a->y + 1});
    ASSERT_NE(b, nullptr);
    // Line ends on the shared border, on both sides.
    double border = a->x + 2000;
    // Collects where lines of a mesh begin or end on the shared border. An end is identified by
    // its feature code and its y in whole millimetres, so the same crossing gives the same pair
    // from either side. Lines that coincide there count once.
    auto ends = [&](const MeshRec& m) {
        std::set<std::pair<long long, long long>> out;
        readLineLayer(meshDir(m.number), "Sin1Lin", RecordFilter::All,
                      [&](int, std::int8_t, const LineRecordHeader& h, const PlanePoint* p) {
                          for (const PlanePoint* q : {p, p + h.pointCount - 1})
                              if (std::fabs(q->x - border) < 1e-6)
                                  out.insert({h.second, std::llround(q->y * 1000)});
                          return true;
                      });
        return out;
    };
    auto ea = ends(*a), eb = ends(*b);
    int shared = 0;
    for (const auto& e : ea) shared += static_cast<int>(eb.count(e));
    // Without a minimum number of ends, the share tested next would also hold for a border that
    // nothing crosses.
    EXPECT_GE(ea.size(), 20u);
    // Nine tenths of the ends in the western mesh need a partner in the eastern one: of 20 ends,
    // 18.
    EXPECT_GE(shared, static_cast<int>(ea.size()) * 9 / 10);
}

TEST_F(TinyTree, WholeAreaMapAndTownBlockLists) {
    std::string w = path("map/wholemap");
    EXPECT_FALSE(fileExists(layerPath(w, "kutown", "afg")));
    LayerCheck town;
    LayerSummary s;
    ASSERT_EQ(readLayerSummary(w, "kutown", s), 0);
    EXPECT_GT(s.lineCount, 50);
    std::vector<NameRecord> names;
    ASSERT_EQ(readNameRecords(w, "kuname", names), 0);
    // The 53 names are the 23 and 30 entries of the two lists checked at the end of this test.
    EXPECT_EQ(names.size(), 53u);
    EXPECT_EQ(fileSize(layerPath(w, "kuname", "txt")), 80LL * 53);
    EXPECT_EQ(cp932ToUtf8(names[0].name).value(), "千代田区");

    // Every town block of a list lies inside its own ward or municipality.
    const datagen::Geography& g = geography(1);
    // Walks one list and the block file of each entry. The municipality borders are not in these
    // files, so they come from a geography built with seed 1, the seed of the tree. With another
    // seed the borders would differ and blocks would seem misplaced.
    auto check = [&](const char* list, int expected) {
        std::istringstream in(bytes(std::string("def/") + list));
        std::string line;
        int count = 0;
        while (std::getline(in, line)) {
            ++count;
            // atoi stops at the first character that is not a digit, so it reads just the code at
            // the start. The name begins at byte 4.
            int code = std::atoi(line.c_str());
            int muni = -1;
            for (size_t m = 0; m < g.municipalities().size(); ++m)
                if (g.municipalities()[m].code == code) muni = static_cast<int>(m);
            ASSERT_GE(muni, 0) << line;
            EXPECT_EQ(line.substr(4), g.municipalities()[muni].name);
            char name[32];
            // Codes below 100 are padded to two digits, so code 5 would lead to choname.05.
            std::snprintf(name, sizeof name, code < 100 ? "def/choname.%02d" : "def/choname.%d", code);
            std::istringstream blocks(bytes(name));
            std::string b;
            int n = 0;
            while (std::getline(blocks, b)) {
                ++n;
                // A block line has fixed columns: x in the first 12 bytes, y in the next 18, and
                // the name from byte 30 on. A line of 30 bytes or fewer would have no name.
                ASSERT_GT(b.size(), 30u) << name;
                double x = std::atof(b.substr(0, 12).c_str()), y = std::atof(b.substr(12, 18).c_str());
                EXPECT_EQ(g.municipalityAt({x, y}), muni) << name << ": " << cp932ToUtf8Lossy(b.substr(30));
                EXPECT_LE(b.size() - 30, 40u);
            }
            EXPECT_GT(n, 0) << name;
            EXPECT_LE(n, 300) << name;
        }
        // Blocks and names were checked line by line; this catches a list that is cut short or
        // empty.
        EXPECT_EQ(count, expected);
    };
    check("Name23k.dat", 23);
    check("Nametoka.dat", 30);
}

TEST_F(TinyTree, FontsCoverKanaAndCommonKanji) {
    if (!tinyTree().report.fontsFromCache && !fileExists(path("font/kanji/kstidx.bin")))
        GTEST_SKIP() << "no stroke fonts";
    for (const char* idx : {"font/kanji/kstidx.bin", "font/kol/kolidx.bin"}) {
        std::string data = bytes(idx);
        // The index holds one 4-byte entry for each code from 0x2120 to 0x7A20, unused codes
        // included: 22785 entries or 91140 bytes.
        ASSERT_EQ(data.size(), static_cast<size_t>(0x7A20 - 0x2120 + 1) * 4) << idx;
        ByteReader r(data);
        // Looks up the entry of a character code; a negative value means that there is no glyph.
        // Code 0x2422 is entry 770 and lies at byte 3080.
        auto entry = [&](int code) {
            r.seek(static_cast<size_t>(code - 0x2120) * 4);
            return r.i32();
        };
        int missing = 0;
        for (int c = 0x2422; c <= 0x2473; ++c) missing += entry(c) < 0; // hiragana
        for (int c = 0x2521; c <= 0x2576; ++c) missing += entry(c) < 0; // katakana
        // 東 京 日 本 区 駅 川 町 丁 目 山 田 中 学 校 神 社 寺 公 園
        for (int c : {0x456C, 0x357E, 0x467C, 0x4B5C, 0x3668, 0x3158, 0x406E, 0x4E2E, 0x437B, 0x4C5C,
                      0x3B33, 0x4544, 0x4366, 0x3358, 0x3B3B, 0x3F40, 0x3C52, 0x3B7B, 0x387C, 0x3160})
            missing += entry(c) < 0;
        for (int c = 0x2321; c <= 0x232C; ++c) missing += entry(c) < 0; // vertical forms
        EXPECT_EQ(missing, 0) << idx;
    }
}

// Generates the tree a second time in another directory and with its own thread count, so the
// bytes may depend on the seed but not on the path or on how the work is divided.
TEST_F(TinyTree, SameSeedSameBytes) {
    std::string again = tempDir("datagen_again");
    DataGenOptions o;
    o.preset = DataPreset::Tiny;
    o.seed = 1;
    o.withFonts = false;
    o.threads = 3;
    DataGenReport r;
    ASSERT_EQ(generateDataTree(again, o, r), 0) << r.error;
    int compared = 0;
    // The walk goes over the new tree, which was made without fonts, so font files that exist only
    // in the shared tree are not compared.
    for (auto it = fs::recursive_directory_iterator(again); it != fs::recursive_directory_iterator(); ++it) {
        if (!it->is_regular_file()) continue;
        std::string rel = fs::relative(it->path(), again).string();
        ASSERT_EQ(readWholeFile(it->path().string()), readWholeFile(path(rel))) << rel;
        ++compared;
    }
    // Each of the 629 meshes has 4 layers of at least 3 files, which makes 7548. The minimum keeps
    // a nearly empty tree from passing.
    EXPECT_GT(compared, 629 * 4 * 3);
    fs::remove_all(again);
}

TEST(ForecastViewerLink, ReplacesWhatLiesThere) {
    const std::string dir = tempDir("datagen_link");
    const std::string viewer = joinPath(dir, "viewer-program");
    ASSERT_EQ(writeFileAtomically(viewer, "#!/bin/sh\n"), 0);
    const fs::path link = fs::path(dir) / kForecastViewerLink;
    ASSERT_EQ(writeFileAtomically(link.string(), "an old file"), 0);
    DataGenReport r;
    for (int round = 0; round < 2; ++round) { // over the old file, then over its own link
        ASSERT_EQ(linkForecastViewer(dir, viewer, r), 0) << r.error;
        // is_symlink looks at the link itself and not at its target, so a copy of the viewer would
        // fail here.
        ASSERT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(fs::read_symlink(link), fs::path(viewer));
    }
    // A folder that does not exist is reported by -1 and an error text.
    EXPECT_EQ(linkForecastViewer(joinPath(dir, "missing/folder"), viewer, r), -1);
    EXPECT_NE(r.error.find("Varivaro.exe"), std::string::npos);
    fs::remove_all(dir);
}

TEST(Geography, AnotherSeedGivesAnotherMap) {
    const datagen::Geography& a = geography(1);
    const datagen::Geography& b = geography(2);
    // The same municipalities and lines, but other borders, blocks and names.
    ASSERT_EQ(a.municipalities().size(), b.municipalities().size());
    int differ = 0;
    // Blocks are compared by position, and a different name or a different centre is enough. More
    // than half of the first 50 must differ, so a few chance matches do no harm.
    for (size_t k = 0; k < 50 && k < a.chomes().size() && k < b.chomes().size(); ++k)
        differ += a.chomes()[k].name != b.chomes()[k].name || !(a.chomes()[k].centre == b.chomes()[k].centre);
    EXPECT_GT(differ, 25);
}

} // namespace
} // namespace solvane
