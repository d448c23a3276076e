#pragma once
// A shadow study as JSON, for batch studies and for checking the geometry from outside:
//
//   {"date": {"month": 12, "day": 22}, "solarTime": "standard" | "true",
//    "site": {"points": [[x, y], ...], "plannedHeight": 10.0},
//    "main": [{"points": [...], "height": 12.0}, ...], "surrounding": [...],
//    "target": {"points": [...]},
//    "cliffs": [{"start": [x, y], "end": [x, y], "startDiff": 2.0, "endDiff": 0.0}],
//    "siteEdgeMode": 2, "mainEdgeMode": 0, "location": {"lat": 35.68, "lon": 139.76},
//    "diagram": {"kind": 1, "value1": 4, "value2": 0}}
//
// Points are [x east, y north] in plane metres; rings are closed by repeating their first point.
// Every member is optional. Without "location" the location rule of the study applies (site,
// else the first main building, else the first surrounding building). Figures may carry
// "element" and "code", the two header values of the layer record they came from.

#include <string>

namespace solvane {

// Checks the whole description and, when it is sound, replaces the current study by it (the
// study is cleared first; the solar-time mode is set from "solarTime"). 0, or -1 with error
// naming the place in the file ("main[2].points: 300 points (at most 256)"); the study is then
// unchanged. source names the file in the messages.
int importStudyJson(const std::string& text, const std::string& source, std::string& error);

// The current study as JSON text (two-space indentation).
std::string exportStudyJson();

} // namespace solvane
