/*
 * Shared groundwork of the export and import: recognising formats and EPSG codes, preparing GDAL,
 * and building reference systems, transformations and error results. ensureGdal has to run before
 * a reference system is looked up, as knownEpsg does it. Failures come back as null or as a code
 * stored by failWith.
 */
#include "exchange/gis/gis_internal.h"

#include <cctype>
#include <cstdlib>
#include <mutex>

namespace solvane {

namespace {

bool endsWithNoCase(std::string_view text, std::string_view suffix) {
    if (text.size() < suffix.size()) return false;
    for (size_t i = 0; i < suffix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[text.size() - suffix.size() + i])) !=
            std::tolower(static_cast<unsigned char>(suffix[i])))
            return false;
    return true;
}

} // namespace

bool gisFormatOf(std::string_view path, GisFormat& out) {
    struct Ending {
        const char* suffix;
        GisFormat format;
    };
    static const Ending kEndings[] = {{".gpkg", GisFormat::GeoPackage}, {".geojson", GisFormat::GeoJson},
                                      {".json", GisFormat::GeoJson},    {".shp", GisFormat::Shapefile},
                                      {".dxf", GisFormat::Dxf},         {".kml", GisFormat::Kml}};
    for (const Ending& e : kEndings) {
        // A path that is nothing but the extension is not taken.
        if (path.size() > std::string_view(e.suffix).size() && endsWithNoCase(path, e.suffix)) {
            out = e.format;
            return true;
        }
    }
    return false;
}

bool parseEpsg(std::string_view text, int& code) {
    // "epsg:6677" loses its first five characters and leaves 6677. "EPSG:" alone is not cut and
    // fails at its first letter.
    if (text.size() > 5 && endsWithNoCase(text.substr(0, 5), "epsg:")) text.remove_prefix(5);
    // At most six digits, so the value stays below 1000000 and cannot overflow an int.
    if (text.empty() || text.size() > 6) return false;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    if (value <= 0) return false;
    // Set only on success; a refused text leaves the caller's code as it was.
    code = value;
    return true;
}

bool knownEpsg(int code) {
    gis::ensureGdal();
    gis::QuietErrors quiet;
    auto srs = gis::referenceSystem(code);
    if (!srs) return false;
    auto map = gis::referenceSystem(kMapEpsg);
    return map && gis::makeTransform(*map, *srs) != nullptr;
}

long GisResult::total() const {
    long n = 0;
    for (const GisLayerTally& t : layers) n += t.count;
    return n;
}

std::string gisSummary(const GisResult& result, bool exported) {
    std::string text;
    for (const GisLayerTally& t : result.layers) text += t.layer + ": " + std::to_string(t.count) + " 件\n";
    text += (exported ? "書き出した地物: " : "取り込んだ地物: ") + std::to_string(result.total()) + " 件";
    return text;
}

namespace gis {

void ensureGdal() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Reference systems come from the installed PROJ database, never from the network.
        CPLSetConfigOption("PROJ_NETWORK", "OFF");
        // Runs once per process, after the network option is set.
        GDALAllRegister();
    });
}

std::unique_ptr<OGRSpatialReference> referenceSystem(int epsg) {
    auto srs = std::make_unique<OGRSpatialReference>();
    if (srs->importFromEPSG(epsg) != OGRERR_NONE) return nullptr;
    // Without this, OGR would follow the axis order of the EPSG definition, which is latitude
    // first for EPSG:4326.
    srs->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    return srs;
}

Transform makeTransform(const OGRSpatialReference& from, const OGRSpatialReference& to) {
    return Transform(OGRCreateCoordinateTransformation(&from, &to));
}

std::string QuietErrors::lastMessage() {
    const char* m = CPLGetLastErrorMsg();
    return m ? std::string(m) : std::string();
}

int failWith(GisResult& result, int code, const std::string& message, bool withGdalMessage) {
    // Returns the code it stores, so callers can fail in one return statement.
    result.code = code;
    result.message = message;
    if (withGdalMessage) {
        const std::string gdal = QuietErrors::lastMessage();
        if (!gdal.empty()) result.message += "（" + gdal + "）";
    }
    return code;
}

} // namespace gis
} // namespace solvane
