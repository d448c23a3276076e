#pragma once
// What the export and the import share: GDAL's start, the reference systems, the quiet error
// handler and the owners of OGR objects.

#include "exchange/gis/gis_exchange.h"

#include <cpl_error.h>
#include <gdal_priv.h>
#include <ogr_spatialref.h>

#include <memory>
#include <string>

namespace solvane::gis {

// Registers GDAL's drivers once.
void ensureGdal();

// The reference system of an EPSG code in the GIS axis order; nullptr when PROJ does not know it.
std::unique_ptr<OGRSpatialReference> referenceSystem(int epsg);

struct TransformDeleter {
    void operator()(OGRCoordinateTransformation* t) const { OGRCoordinateTransformation::DestroyCT(t); }
};
using Transform = std::unique_ptr<OGRCoordinateTransformation, TransformDeleter>;
// nullptr when no transformation between the two exists.
Transform makeTransform(const OGRSpatialReference& from, const OGRSpatialReference& to);

struct DatasetDeleter {
    void operator()(GDALDataset* d) const { GDALClose(d); }
};
using Dataset = std::unique_ptr<GDALDataset, DatasetDeleter>;

struct FeatureDeleter {
    void operator()(OGRFeature* f) const { OGRFeature::DestroyFeature(f); }
};
using Feature = std::unique_ptr<OGRFeature, FeatureDeleter>;

// While alive, GDAL's messages are kept instead of printed; lastMessage() gives the latest.
class QuietErrors {
public:
    QuietErrors() {
        CPLPushErrorHandler(CPLQuietErrorHandler);
        CPLErrorReset();
    }
    ~QuietErrors() { CPLPopErrorHandler(); }
    QuietErrors(const QuietErrors&) = delete;
    QuietErrors& operator=(const QuietErrors&) = delete;
    static std::string lastMessage();
};

// A failure with its message (UTF-8); GDAL's own message, when it has one, is added in brackets.
int failWith(GisResult& result, int code, const std::string& message, bool withGdalMessage = false);

} // namespace solvane::gis
