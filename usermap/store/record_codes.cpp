/*
 * Packs small style numbers, sizes and angles into one 32-bit integer by decimal places and takes
 * them apart again with division and remainder. The encoders check no ranges, so a value wider
 * than its decimal places spills into the next field and decodes as something else. Sizes and
 * magnifications go through truncated, angles through intoFullTurn first.
 */
#include "usermap/store/record_codes.h"

#include <cmath>

namespace solvane {
namespace {

double intoFullTurn(double degrees) {
    if (!std::isfinite(degrees)) return 0.0;
    // Negative angles gain full turns; 360 itself stays 360.
    if (degrees < 0.0 || degrees > 360.0) degrees = std::fmod(degrees, 360.0);
    // fmod keeps the sign of its dividend: -450 leaves -90 and becomes 270 here.
    if (degrees < 0.0) degrees += 360.0;
    return degrees;
}

// Truncation toward zero that absorbs the representation error of a decoded value: the
// height 1001 x 0.004 mm is 1000.9999999999999 units after x 250 in doubles, not 1001.
std::int32_t truncated(double v) {
    constexpr double kSlack = 1e-9;
    return static_cast<std::int32_t>(std::trunc(v + (v < 0.0 ? -kSlack : kSlack)));
}

} // namespace

std::int32_t shapeStyleCode(int paintCode, int lineNumber) {
    return paintCode + 100 * (lineNumber - 1);
}

ShapeStyle decodeShapeStyle(std::int32_t code) {
    // Code 249 gives paint 49 and line number 3.
    return {code % 100, code / 100 + 1};
}

std::int32_t arrowStyleCode(int lineNumber, int lineType, int arrowKind) {
    return lineNumber + 10 * lineType + 100 * arrowKind;
}

ArrowStyle decodeArrowStyle(std::int32_t code) {
    return {code % 10, (code / 10) % 10, code / 100};
}

std::int32_t markStyleCode(int whiteOut, int shape, int lineNumber, double magnification) {
    return 1000000000 * whiteOut + 10000000 * (shape - 1) + 1000000 * (lineNumber - 1) +
           truncated(10000.0 * magnification);
}

MarkStyle decodeMarkStyle(std::int32_t code) {
    MarkStyle m;
    m.whiteOut = code / 1000000000;
    // Code 1021015000 holds white-out 1, shape 3, line number 2 and magnification 1.5.
    m.shape = (code % 1000000000) / 10000000 + 1;
    m.lineNumber = (code % 10000000) / 1000000 + 1;
    m.magnification = (code % 1000000) / 10000.0;
    return m;
}

std::int32_t symbolSizeCode(int lineNumber, double heightMm) {
    return lineNumber + 10 * truncated(heightMm * 250.0);
}

int symbolLineNumber(std::int32_t code) {
    return code % 10;
}

double symbolSizeMetres(std::int32_t code) {
    return (code / 10) * 0.01;
}

double symbolHeightMm(std::int32_t code) {
    return (code / 10) * 0.004;
}

std::int32_t italicCode(bool italic, double baseAngle, double includedAngle) {
    if (!italic) return 0;
    std::int32_t base = truncated(10.0 * intoFullTurn(baseAngle));
    std::int32_t included = truncated(10.0 * intoFullTurn(includedAngle));
    if (base == 0 && included == 0) return 0;
    // A base of 15 degrees with an included angle of 0 gives 100000000 + 1500000 + 900 =
    // 101500900.
    if (included == 0) included = 900;
    return 100000000 + 10000 * base + included;
}

ItalicAngles decodeItalicCode(std::int32_t code) {
    ItalicAngles a;
    a.italic = code > 0 && code / 100000000 > 0;
    a.baseAngle = ((code % 100000000) / 10000) * 0.1;
    a.includedAngle = ((code % 100000000) % 10000) * 0.1;
    return a;
}

} // namespace solvane
