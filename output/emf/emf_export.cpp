// The metafile export and the clipboard copy.

#include "output/emf/emf_export.h"

#include "engine/catalog/catalog.h"
#include "engine/surface/surface.h"
#include "engine/view/redraw.h"
#include "engine/view/render_target.h"
#include "engine/view/view_transform.h"
#include "output/range/conversion_range.h"
#include "platform/emf/emf_device.h"
#include "platform/files.h"
#include "resources/command_ids.h"
#include "core/config/syspath.h"

#include <cmath>

namespace solvane {
namespace {

// The range as the exports take it: the full screen is the view as it is now.
const ConversionRange& currentRange() {
    if (conversionRange().mode == kRangeFullScreen) setRangeFullScreen();
    return conversionRange();
}

bool pixelsFit(double v) {
    return v >= 1.0 && v <= kMetafileMaxPixels;
}

} // namespace

int metafileSize(double dotsPerMm, MetafileSize& out) {
    const ConversionRange& range = currentRange();
    const double scale = updateScale();
    if (!(scale > 0.0) || !(range.width > 0.0) || !(range.height > 0.0)) return -1;
    MetafileSize s;
    s.widthMm = range.width / scale * 1000.0;
    s.heightMm = range.height / scale * 1000.0;
    double w, h;
    if (dotsPerMm > 0.0) {
        w = std::round(s.widthMm * dotsPerMm);
        h = std::round(s.heightMm * dotsPerMm);
    } else if (range.mode != kRangeFullScreen) {
        w = range.device.width();
        h = range.device.height();
    } else {
        w = viewTransform().deviceWidth;
        h = viewTransform().deviceHeight;
    }
    if (!pixelsFit(w) || !pixelsFit(h)) return -1;
    s.widthPixels = static_cast<int>(w);
    s.heightPixels = static_cast<int>(h);
    out = s;
    return 0;
}

std::string metafilePath() {
    return joinPath(workDirectory(), kMetafileName);
}

int exportMetafile(const std::string& path, double dotsPerMm) {
    MetafileSize size;
    if (metafileSize(dotsPerMm, size) < 0) return -1;
    const ConversionRange& range = conversionRange();
    EmfDevice metafile(size.widthPixels, size.heightPixels, size.widthMm, size.heightMm);

    // The redraw takes the scale from the view's width and its physical width: with the frame's
    // width as the physical width it stays the display scale, whatever the range's extent.
    const double physicalWidth = viewPhysicalWidth();
    const bool measured = physicalWidth == viewPhysicalSize().width; // no width set by hand
    setViewPhysicalWidth(size.widthMm / 1000.0);
    saveView();
    if (range.mode != kRangeFullScreen)
        setRotatedWindow(range.origin.x, range.origin.y, range.width, range.height, range.angle);
    {
        RenderTargetSpec spec;
        spec.device = &metafile;
        spec.width = size.widthPixels;
        spec.height = size.heightPixels;
        RenderTarget target(spec);
        holdRangeFrame(true);
        target.draw();
        holdRangeFrame(false);
    }
    restoreView();
    setViewPhysicalWidth(measured ? 0.0 : physicalWidth);
    refreshSelection(1);
    return metafile.writeTo(path) == 0 ? 0 : -2;
}

CommandEnd runMetafileExportTo(Ui& ui, const std::string& path) {
    // The view is painted again either way.
    reportFileWritten(ui, path, exportMetafile(path) == 0);
    return CommandEnd::Redraw;
}

CommandEnd runMetafileExport(Ui& ui) {
    return runMetafileExportTo(ui, metafilePath());
}

CommandEnd runClipboardCopy(Ui& ui) {
    const ConversionRange& range = conversionRange();
    const bool copied =
        range.mode == kRangeFullScreen ? ui.copyViewToClipboard() : ui.copyViewRectToClipboard(range.device);
    if (!copied) ui.beep();
    return CommandEnd::Nothing;
}

void registerMetafileCommands() {
    registerCommand(kCmdExportEmf, runMetafileExport);
    registerCommand(kCmdExportClipboard, runClipboardCopy);
}

} // namespace solvane
