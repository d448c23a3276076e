#pragma once
// Moving a finished frame for a scroll: the pixels that stay in view are copied to their new
// place, the uncovered rest is white.

#include <QImage>

namespace solvane {

// to = from moved right by dx and down by dy pixels, over the first width x height pixels of
// both (images of one format, at least that large).
void copyMovedImage(const QImage& from, QImage& to, int dx, int dy, int width, int height);

} // namespace solvane
