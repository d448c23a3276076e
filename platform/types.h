#pragma once
// Basic value types shared by every module.

namespace solvane {

// A world point in metres of plane zone IX: x is east, y is north.
struct PlanePoint {
    double x = 0.0;
    double y = 0.0;
    friend bool operator==(const PlanePoint&, const PlanePoint&) = default;
};

// A device position in pixels, y downwards.
struct DevicePoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const DevicePoint&, const DevicePoint&) = default;
};

// A device rectangle; right and bottom are exclusive.
struct DeviceRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    friend bool operator==(const DeviceRect&, const DeviceRect&) = default;
};

struct Rgb {
    unsigned char r = 0;
    unsigned char g = 0;
    unsigned char b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The circle constant and degrees per radian used throughout the geometry code;
// results are defined in terms of these literal values.
inline constexpr double kPi = 3.14159265358979;
inline constexpr double kDegreesPerRadian = 57.2957795;

} // namespace solvane
