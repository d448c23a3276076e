/*
 * Builds the shifted frame row by row out of a white, a copied and a white span; when the size or
 * format check fails, the target stays untouched.
 */
#include "shell/window/frame_image.h"

#include <algorithm>
#include <cstring>

namespace solvane {

void copyMovedImage(const QImage& from, QImage& to, int dx, int dy, int width, int height) {
    width = std::min({width, from.width(), to.width()});
    height = std::min({height, from.height(), to.height()});
    if (width <= 0 || height <= 0 || from.format() != to.format() || from.depth() != 32) return;
    const std::uint32_t white = 0xFFFFFFFFu;
    // Columns from left up to but excluding right get copied pixels: width 100 gives 30 and 100
    // for dx 30, 0 and 70 for dx -30.
    const int left = std::clamp(dx, 0, width), right = std::clamp(width + dx, 0, width);
    for (int y = 0; y < height; ++y) {
        auto* out = reinterpret_cast<std::uint32_t*>(to.scanLine(y));
        const int sy = y - dy;
        if (sy < 0 || sy >= height || left >= right) {
            std::fill(out, out + width, white);
            continue;
        }
        const auto* in = reinterpret_cast<const std::uint32_t*>(from.constScanLine(sy));
        std::fill(out, out + left, white);
        std::memcpy(out + left, in + (left - dx), sizeof(std::uint32_t) * (right - left));
        std::fill(out + right, out + width, white);
    }
}

} // namespace solvane
