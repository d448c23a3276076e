/*
 * Builds a complete sample data folder: definition tables, a mesh catalog, map layers per mesh, a
 * whole-area map, user-map samples and optional stroke fonts. One geography, made from the seed,
 * feeds the name lists, the catalog, the meshes and the whole-area map, which keeps them
 * consistent with each other. Folders come first, then the tables and catalog, then a pool of
 * threads that generates and writes the meshes, and last the steps that need the finished folders.
 * Functions return 0 on success and a negative value on failure, and the first failure ends the
 * run with its message in the report; files already written stay on disk.
 */
#include "tools/datagen/datagen.h"

#include "engine/layerfile/layer_file.h"
#include "platform/files.h"
#include "tools/datagen/boundaries.h"
#include "tools/datagen/catalog.h"
#include "tools/datagen/codes.h"
#include "tools/datagen/geography.h"
#include "tools/datagen/meshgen.h"
#include "tools/datagen/names.h"
#include "tools/datagen/textfiles.h"
#include "tools/fontgen/fontgen.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace solvane {

// Matches the lower-case name exactly. For an unknown name it returns false and leaves out as it
// was, so a default set by the caller survives.
bool parseDataPreset(const std::string& name, DataPreset& out) {
    if (name == "tiny")
        out = DataPreset::Tiny;
    else if (name == "small")
        out = DataPreset::Small;
    else if (name == "standard")
        out = DataPreset::Standard;
    else if (name == "full")
        out = DataPreset::Full;
    else
        return false;
    return true;
}

// Gives back the names that parseDataPreset accepts. The "?" is reached only for a value outside
// the enumeration and can't be parsed back.
const char* dataPresetName(DataPreset preset) {
    switch (preset) {
    case DataPreset::Tiny:
        return "tiny";
    case DataPreset::Small:
        return "small";
    case DataPreset::Standard:
        return "standard";
    case DataPreset::Full:
        return "full";
    }
    return "?";
}

namespace {

using namespace datagen;
namespace fs = std::filesystem;

// Returns 0 or -1 rather than a bool, so that calls can be chained with ||: the chain stops at the
// first failure and report.error names that file.
int writeText(const std::string& path, const std::string& content, DataGenReport& report) {
    if (writeFileAtomically(path, content) != 0) {
        report.error = "cannot write " + path;
        return -1;
    }
    return 0;
}

// Creates missing parents too, and a folder that already exists is no error, so a run can go into
// an existing tree. Unlike writeText it returns true on success.
bool makeDir(const std::string& path, DataGenReport& report) {
    std::error_code ec;
    fs::create_directories(path, ec);
    if (ec) {
        report.error = "cannot create " + path + ": " + ec.message();
        return false;
    }
    return true;
}

// Which meshes of the catalog get map content in a preset.
std::vector<char> contentMeshes(const std::vector<MeshDef>& meshes, DataPreset preset) {
    // One flag per mesh, in the same order as meshes. The result is indexed with the catalog
    // index, so the two vectors must stay parallel.
    std::vector<char> on(meshes.size(), 0);
    // Linear search; -1 means that no mesh holds the point. The half-open test keeps a point on a
    // shared edge from counting for both neighbours.
    auto meshAt = [&](P p) -> int {
        for (size_t k = 0; k < meshes.size(); ++k)
            if (meshes[k].rect.containsHalfOpen(p)) return static_cast<int>(k);
        return -1;
    };
    switch (preset) {
    case DataPreset::Tiny: {
        // Tokyo Station and its eastern neighbour, Shinjuku, a residential ward (Koenji) and the
        // mountains at Takao.
        P tokyo = planeOf(35.6812, 139.7671);
        for (P p : {tokyo, tokyo + P{kDataMeshWidth, 0}, planeOf(35.6896, 139.7006),
                    planeOf(35.7054, 139.6497), planeOf(35.6251, 139.2437)}) {
            // A place outside the catalog is skipped, and two places in one mesh just set the same
            // flag twice.
            int k = meshAt(p);
            if (k >= 0) on[k] = 1;
        }
        break;
    }
    case DataPreset::Small: {
        int k = meshAt(planeOf(35.6812, 139.7671));
        // The row of the central mesh and the rows directly above and below are switched on: row
        // 13 selects rows 12 to 14. 13 is also the fallback when no mesh holds the point.
        int row = k >= 0 ? meshes[k].row : 13;
        for (size_t m = 0; m < meshes.size(); ++m)
            if (std::abs(meshes[m].row - row) <= 1) on[m] = 1;
        break;
    }
    case DataPreset::Standard:
    case DataPreset::Full:
        std::fill(on.begin(), on.end(), 1);
        break;
    }
    return on;
}

// Computes once what all meshes and the whole-area map need in common. It must run before the
// worker threads start, since they only read the result.
SharedFeatures sharedFeatures(const Geography& g) {
    SharedFeatures sh;
    sh.boundaries = buildBoundaries(g);
    size_t nm = g.municipalities().size(), nt = g.towns().size();
    // Sums for the centroids. Municipalities weight each block centre by its cell count, while
    // towns take the plain mean, so tw is a number of blocks and mw a number of cells. Blocks
    // without cells are left out of both.
    std::vector<double> mx(nm, 0), my(nm, 0), mw(nm, 0), tx(nt, 0), ty(nt, 0), tw(nt, 0);
    for (const Chome& c : g.chomes()) {
        if (c.cells <= 0) continue;
        mx[c.muni] += c.centre.x * c.cells;
        my[c.muni] += c.centre.y * c.cells;
        mw[c.muni] += c.cells;
        tx[c.town] += c.centre.x;
        ty[c.town] += c.centre.y;
        tw[c.town] += 1;
    }
    // A name stands at the town block nearest to the centre of its area.
    sh.muniCentre.resize(nm);
    for (size_t m = 0; m < nm; ++m) {
        // Without any cells the division would be by zero, so the seed point stands in for the
        // centroid. It then also stays the final anchor, because no block passes the test below.
        P centre = mw[m] > 0 ? P{mx[m] / mw[m], my[m] / mw[m]} : g.municipalities()[m].seed;
        double best = 1e18;
        sh.muniCentre[m] = centre;
        for (const Chome& c : g.chomes())
            if (c.muni == static_cast<int>(m) && c.cells > 0 && distance(c.centre, centre) < best) {
                // The distance is measured to the block centre itself; the shift of 40 applies
                // only to the stored anchor and doesn't affect the choice. On a tie the earlier
                // block wins.
                best = distance(c.centre, centre);
                sh.muniCentre[m] = c.centre + P{0, 40};
            }
    }
    sh.townCentre.resize(nt);
    sh.townHasBlocks.assign(nt, 0);
    for (size_t t = 0; t < nt; ++t) {
        // A town without blocks keeps a default townCentre and the flag 0, so townHasBlocks must
        // be checked before its centre is used.
        if (tw[t] <= 0) continue;
        sh.townHasBlocks[t] = 1;
        P centre{tx[t] / tw[t], ty[t] / tw[t]};
        double best = 1e18;
        for (const Chome& c : g.chomes())
            if (c.town == static_cast<int>(t) && c.cells > 0 && distance(c.centre, centre) < best) {
                best = distance(c.centre, centre);
                sh.townCentre[t] = c.centre + P{0, 12};
            }
    }
    return sh;
}

// Writes the four layers of one mesh in a fixed order and stops at the first failure, leaving the
// layers before it in the folder.
int writeMeshLayers(const std::string& dir, const MeshContent& c) {
    if (c.lin.write(dir, "Sin1Lin", true, true) != 0) return -1;
    if (c.srf.write(dir, "Sin1Srf", true, true) != 0) return -1;
    if (c.pnt.write(dir, "Sin1Pnt", true, true) != 0) return -1;
    if (c.tfg.write(dir, "Sin1Tfg", true, true) != 0) return -1;
    return 0;
}

int writeWholeMap(const std::string& dir, const Geography& g, const SharedFeatures& sh) {
    LayerBuffer town(kGeometryLine);
    // Running number shared by the boundary lines and the outline pieces, so that no two lines in
    // this layer get the same one.
    int element = 1;
    for (const BoundaryLine& b : sh.boundaries)
        if (b.municipal) town.addLine({element++, b.code, 0, 0}, simplify(b.points, 20));
    // The outer border, in pieces of one kind each (coast or land border).
    const auto& o = g.outline();
    const auto& kinds = g.outlineKinds();
    size_t n = o.size();
    // Looks for a point where the kind changes, so that a run wrapping past the end of the array
    // isn't cut in two. With kinds 1,1,2,2,1 start becomes 2, and the pieces are points 2-3-4 and
    // 4-0-1-2. If the whole border is of one kind, no change exists and start falls back to 0.
    size_t start = 0;
    while (start < n && kinds[start] == kinds[(start + n - 1) % n]) ++start;
    if (start == n) start = 0;
    size_t k = start;
    // The test has to come at the end, because k equals start on entry as well as after the full
    // round.
    do {
        int kind = kinds[k];
        Line l{o[k]};
        // The first point of the next run is added before the loop stops, so neighbouring pieces
        // share that point and the border has no gap.
        do {
            k = (k + 1) % n;
            l.push_back(o[k]);
        } while (k != start && kinds[k] == kind);
        Line s = simplify(l, 20);
        // Splits a long piece into records of at most 800 points. Steps of 799 repeat the last
        // point of one record as the first of the next: 1700 points give 0-799, 799-1598 and
        // 1598-1699. The a + 1 test prevents a final record with a single point.
        for (size_t a = 0; a + 1 < s.size(); a += 799) {
            size_t e = std::min(s.size(), a + 800);
            town.addLine({element++, kind == 1 ? 5202 : 1101, 0, 0}, s.data() + a, static_cast<int>(e - a));
        }
    } while (k != start);
    if (town.write(dir, "kutown", false) != 0) return -1;
    // Ward names, centred on their anchors for the whole-area text size (600 m high, 450 m wide).
    std::vector<NameRecord> names;
    for (size_t m = 0; m < g.municipalities().size(); ++m) {
        const Municipality& mu = g.municipalities()[m];
        // The names hold two bytes per character, so half the byte length is the character count.
        // A name of 6 bytes has 3 characters and is 1350 m wide, so its origin lies 675 m left of
        // the anchor and 300 m below it.
        double chars = static_cast<double>(mu.name.size() / 2);
        P c = sh.muniCentre[m];
        names.push_back({c.x - chars * 450 / 2, c.y - 300, mu.name});
    }
    return writeNameLayer(dir, "kuname", names);
}

// Sample category shapes with database keys around buildings near Tokyo Station.
int writeCategorySample(const std::string& usr) {
    P base = planeOf(35.6812, 139.7650);
    const char* keys[] = {"K-0001", "K-0002", "K-0005"};
    const P offsets[] = {{-180, 60}, {160, -40}, {-60, 230}};
    // The summary is created only if the layer doesn't exist yet; it has to be there before
    // records are appended.
    if (layerExists(usr, "cg1srf") == 0 && createLayerSummaryUnchecked(usr, "cg1srf", kGeometryLine) != 0)
        return -1;
    for (int k = 0; k < 3; ++k) {
        P o = base + offsets[k];
        // The first corner is repeated as the fifth point to close the 45 by 32 rectangle.
        std::vector<PlanePoint> ring{o, o + P{45, 0}, o + P{45, 32}, o + P{0, 32}, o};
        LineRecordHeader h{23 + 100, 2, 5, 0};
        if (appendLineRecordUnchecked(usr, "cg1srf", h, ring) != 0) return -1;
        // Each key is appended straight after its shape, so shapes and keys are in the same order.
        if (appendKeyRecordUnchecked(usr, "cg1srf", 0, keys[k]) != 0) return -1;
    }
    return 0;
}

// Text that identifies the font source by path and size. The cache is valid only while its stamp
// equals this text, so changing the first line forces every cache to be rebuilt.
std::string exeStamp(const std::string& ttf) {
    long long size = fileSize(ttf);
    char buf[512];
    std::snprintf(buf, sizeof buf, "stroke fonts v1\nttf=%s\nsize=%lld\n", ttf.c_str(), size);
    return buf;
}

int copyFile(const std::string& from, const std::string& to) {
    auto data = readWholeFile(from);
    if (!data) return -1;
    return writeFileAtomically(to, *data);
}

// Generates the fonts into the cache unless it already holds them, then copies them.
int installFonts(const std::string& knj, const std::string& kol, const DataGenOptions& o,
                 DataGenReport& report) {
    // An explicit path takes precedence over the search. Return code -2 means that the fonts can't
    // be made, -1 that a folder or file operation failed.
    std::string ttf = o.ttfPath.empty() ? findJapaneseTtf() : o.ttfPath;
    if (ttf.empty()) {
        report.error = "no Japanese TrueType font found for the stroke fonts";
        return -2;
    }
    if (o.fontCacheDir.empty()) {
        if (generateStrokeFonts(knj, kol, ttf) != 0) {
            report.error = "the stroke fonts cannot be generated from " + ttf;
            return -2;
        }
        return 0;
    }
    const std::string cache = o.fontCacheDir;
    const std::string stamp = exeStamp(ttf);
    const char* files[][2] = {
        {"kanji", "kstidx.bin"}, {"kanji", "kstrok.bin"}, {"kol", "kolidx.bin"}, {"kol", "kol.bin"}};
    // Needs both a matching stamp and all four files, so a cache with a missing file is rebuilt.
    auto cacheValid = [&] {
        auto s = readWholeFile(joinPath(cache, "stamp.txt"));
        if (!s || *s != stamp) return false;
        for (auto& f : files)
            if (!fileExists(joinPath(joinPath(cache, f[0]), f[1]))) return false;
        return true;
    };
    if (cacheValid()) {
        report.fontsFromCache = true;
    } else {
        // Built beside the cache and moved in, so that parallel runs never see half a font.
        std::string tmp = cache + ".tmp" + std::to_string(::getpid());
        std::error_code ec;
        fs::remove_all(tmp, ec);
        if (!makeDir(tmp, report)) return -1;
        if (generateStrokeFonts(joinPath(tmp, "kanji"), joinPath(tmp, "kol"), ttf) != 0) {
            fs::remove_all(tmp, ec);
            report.error = "the stroke fonts cannot be generated from " + ttf;
            return -2;
        }
        // The stamp goes into the temporary folder before the move, so it arrives in the cache
        // together with the fonts it describes.
        writeFileAtomically(joinPath(tmp, "stamp.txt"), stamp);
        fs::remove_all(cache, ec);
        fs::create_directories(fs::path(cache).parent_path(), ec);
        fs::rename(tmp, cache, ec);
        // The rename can fail because a parallel run has put its own cache there first. That is
        // accepted if the cache is valid; the removal below then clears the unused temporary
        // folder.
        if (ec && !cacheValid()) {
            fs::remove_all(tmp, ec);
            report.error = "cannot store the font cache in " + cache;
            return -1;
        }
        fs::remove_all(tmp, ec);
    }
    for (auto& f : files) {
        std::string to = joinPath(std::string(f[0]) == "kanji" ? knj : kol, f[1]);
        if (copyFile(joinPath(joinPath(cache, f[0]), f[1]), to) != 0) {
            report.error = "cannot copy the fonts into " + to;
            return -1;
        }
    }
    return 0;
}

} // namespace

int generateDataTree(const std::string& dir, const DataGenOptions& options, DataGenReport& report) {
    // Clears results of an earlier run; the workers count meshesWithContent up from zero.
    report = DataGenReport{};
    const std::string def = joinPath(dir, "def"), map = joinPath(dir, "map"), usr = joinPath(dir, "usrmap"),
                      work = joinPath(dir, "work"), knj = joinPath(dir, "font/kanji"),
                      kol = joinPath(dir, "font/kol"), whole = joinPath(map, "wholemap");
    for (const std::string& d : {dir, def, map, usr, work, knj, kol, whole})
        if (!makeDir(d, report)) return -1;

    Geography g(options.seed);

    // The program's current directory.
    if (writeText(joinPath(dir, "syspath.def"), syspathDef(), report) ||
        writeText(joinPath(dir, "opt.dat"), optDat(), report) ||
        writeText(joinPath(dir, "svnprod.txt"), svnprodTxt(), report) ||
        writeText(joinPath(dir, "hanrei.dat"), hanreiDat(), report))
        return -1;

    // Definition tables, symbols and search lists.
    if (writeText(joinPath(def, "hcname.tab"), hcnameTab(), report) ||
        writeText(joinPath(def, "defcode.tab"), defcodeTab(), report) ||
        writeText(joinPath(def, "color23.tab"), colourTab(), report) ||
        writeText(joinPath(def, "pattern.tab"), patternTab(), report))
        return -1;
    if (generateMarkers(def, markerRequests()) != 0 || generateUserSymbols(def) != 0) {
        report.error = "cannot write the marker or user-symbol files into " + def;
        return -1;
    }
    if (writeText(joinPath(def, "Name23k.dat"), areaList(g, 1), report) ||
        writeText(joinPath(def, "Nametoka.dat"), areaList(g, 2), report))
        return -1;
    for (size_t m = 0; m < g.municipalities().size(); ++m)
        if (writeText(joinPath(def, chonameName(g, static_cast<int>(m))), chonameFile(g, static_cast<int>(m)),
                      report))
            return -1;

    // Catalog.
    std::vector<MeshDef> meshes = selectMeshes(g);
    if (meshes.size() != static_cast<size_t>(kDataMeshCount)) {
        report.error = "the area holds " + std::to_string(meshes.size()) + " meshes instead of 629";
        return -1;
    }
    if (writeText(joinPath(map, "areadef"), areadefFile(meshes), report) ||
        writeText(joinPath(map, "meshdef"), meshdefFile(meshes), report))
        return -1;

    // Meshes, in parallel: each mesh depends only on the shared geography.
    SharedFeatures shared = sharedFeatures(g);
    Density density;
    if (options.preset == DataPreset::Full) {
        density.lotResidential = 130;
        density.lotCommercial = 1400;
        density.emptyLot = 0.05;
        density.treeSpacing = 16;
        density.forestSpacing = 32;
    }
    std::vector<char> content = contentMeshes(meshes, options.preset);
    int threads =
        options.threads > 0 ? options.threads : static_cast<int>(std::thread::hardware_concurrency());
    // hardware_concurrency may return 0 when the count is unknown, which becomes 1 thread here. A
    // request for 40 threads becomes 16.
    threads = std::clamp(threads, 1, 16);
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    std::mutex statsMutex;
    MeshStats total;
    std::string failure;
    // Each worker takes the next free index until the catalog is used up, so no mesh is handled
    // twice and uneven meshes balance out. After a failure the others finish their current mesh
    // and stop at the loop test.
    auto worker = [&] {
        while (!failed) {
            size_t k = next++;
            if (k >= meshes.size()) break;
            std::string mdir = joinPath(map, "z" + std::to_string(meshes[k].number));
            // Uses its own error code instead of makeDir, which would write to the report shared
            // by all threads without the lock.
            std::error_code ec;
            fs::create_directories(mdir, ec);
            MeshContent c;
            MeshStats s;
            // A mesh without content skips this but is still written below with empty layers, so
            // every catalog entry gets its folder.
            if (content[k]) generateMesh(g, shared, meshes[k].rect, density, c, s);
            if (ec || writeMeshLayers(mdir, c) != 0) {
                std::lock_guard<std::mutex> lock(statsMutex);
                failure = "cannot write the mesh folder " + mdir;
                failed = true;
                break;
            }
            // Held only for adding up the counts; generating and writing run in parallel, outside
            // the lock.
            std::lock_guard<std::mutex> lock(statsMutex);
            total.buildings += s.buildings;
            total.lines += s.lines;
            total.points += s.points;
            total.texts += s.texts;
            if (content[k]) ++report.meshesWithContent;
        }
    };
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) pool.emplace_back(worker);
    // All threads must be joined before failure, total and the report are read without the lock.
    for (std::thread& t : pool) t.join();
    if (failed) {
        report.error = failure;
        return -1;
    }
    report.buildings = total.buildings;
    report.lineRecords = total.lines;
    report.pointRecords = total.points;
    report.textRecords = total.texts;

    if (writeWholeMap(whole, g, shared) != 0) {
        report.error = "cannot write the whole-area map into " + whole;
        return -1;
    }

    // User-map folder samples.
    P origin = planeOf(35.6800, 139.7690);
    if (writeText(joinPath(usr, "category.def"), categoryDef(), report) ||
        writeText(joinPath(usr, "usrDB1.csv"), usrDb1Csv(), report) ||
        writeText(joinPath(usr, "bldg001.png"), samplePng(), report) ||
        writeText(joinPath(usr, "userfile.dat"), userfileDat(origin), report) ||
        writeText(joinPath(usr, "catgfile.dat"), catgfileDat(origin + P{120, 80}), report))
        return -1;
    if (writeCategorySample(usr) != 0) {
        report.error = "cannot write the sample category layer into " + usr;
        return -1;
    }

    // By this point the map data is complete, so a missing font still leaves a tree with
    // everything but the fonts and the viewer link. The code -2 is passed on to the caller.
    if (options.withFonts) {
        int rc = installFonts(knj, kol, options, report);
        if (rc != 0) return rc;
    }
    if (!options.forecastViewer.empty()) return linkForecastViewer(dir, options.forecastViewer, report);
    return 0;
}

// Puts a symbolic link to the viewer into the data folder, replacing an existing one. The viewer
// itself isn't checked, so the link can be made before its target exists.
int linkForecastViewer(const std::string& dir, const std::string& viewer, DataGenReport& report) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // A relative path is resolved against the current directory; stored as it is, the link would
    // be read relative to the folder it lies in.
    const fs::path target = fs::absolute(viewer, ec);
    const fs::path link = fs::path(dir) / kForecastViewerLink;
    if (!ec) {
        // create_symlink fails if the name is taken, so the old link goes first. Removing a name
        // that doesn't exist is no error. Each step runs only if the one before succeeded, so ec
        // still holds the first error for the message.
        fs::remove(link, ec);
        if (!ec) fs::create_symlink(target, link, ec);
    }
    if (ec) {
        report.error = "cannot link " + link.string() + " to " + target.string() + ": " + ec.message();
        return -1;
    }
    return 0;
}

} // namespace solvane
