// The study's two files, "shadedef.bin" (the 296-byte settings record) and "shadefig.bin"
// (the figures, each a 12-byte header followed by its points).

#include "shadow/study/shadow_study.h"

#include "shadow/study/study_internal.h"

#include "core/config/syspath.h"
#include "core/startup/engine.h"
#include "platform/binio.h"
#include "platform/files.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace solvane {
namespace {

const char* const kSettingsName = "shadedef";
const char* const kFiguresName = "shadefig";
const char* const kExtension = "bin";
// Saving and loading must pass the same name, since the load uses it to finish a save that was cut
// off.
const char* const kCommitName = "shade.cmt";

// Writes 12 bytes: two 32-bit and two 16-bit fields. readHeader must take them in the same order.
void writeHeader(ByteWriter& w, const ShadowFigureHeader& h) {
    w.i32(h.first);
    w.i32(h.second);
    w.i16(h.pointCount);
    w.i16(h.spare);
}

// A point takes 16 bytes, so a figure of 5 points occupies 12 + 5 * 16 = 92 bytes with its header.
void writePoints(ByteWriter& w, const PlanePoint* points, int count) {
    for (int i = 0; i < count; ++i) {
        w.f64(points[i].x);
        w.f64(points[i].y);
    }
}

ShadowFigureHeader readHeader(ByteReader& r) {
    ShadowFigureHeader h;
    h.first = r.i32();
    h.second = r.i32();
    h.pointCount = r.i16();
    h.spare = r.i16();
    return h;
}

// Reads one figure of at most capacity points. False with a note when it does not fit or the
// file ends inside it.
bool readFigure(ByteReader& r, const std::string& what, int capacity, ShadowFigureHeader& header,
                PlanePoint* points, std::string& note) {
    // The header is tested before its count is used, because a reader past its end yields zeros
    // and a missing figure would look like an empty one.
    header = readHeader(r);
    if (!r.ok()) {
        note = "shadefig.bin ends before the " + what;
        return false;
    }
    // Must come before the loop below, which writes into a caller's array of exactly capacity
    // points. Zero points are accepted.
    if (header.pointCount < 0 || header.pointCount > capacity) {
        note = "shadefig.bin: " + what + " has " + std::to_string(header.pointCount) + " points (at most " +
               std::to_string(capacity) + ")";
        return false;
    }
    for (int i = 0; i < header.pointCount; ++i) {
        points[i].x = r.f64();
        points[i].y = r.f64();
    }
    // One test after the loop is enough: reads past the end yield zeros, and the figure is then
    // refused as a whole.
    if (!r.ok()) {
        note = "shadefig.bin ends inside the " + what;
        return false;
    }
    // Infinities are refused here too, with the same note as values that are not numbers.
    for (int i = 0; i < header.pointCount; ++i)
        if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y)) {
            note = "shadefig.bin: " + what + " has a point that is not a number";
            return false;
        }
    return true;
}

bool countInRange(int value, int capacity, const char* field, std::string& note) {
    // Both ends of the range are allowed, and note is written only on failure. A mainCount of 12
    // gives "shadedef.bin: mainCount 12 outside 0..10".
    if (value >= 0 && value <= capacity) return true;
    note = std::string("shadedef.bin: ") + field + " " + std::to_string(value) + " outside 0.." +
           std::to_string(capacity);
    return false;
}

} // namespace

// Written field by field, so the layout does not depend on struct padding. The 16-bit fields and
// reserved bytes fill 32 bytes, three doubles 24, the two height arrays 160 and the cliff heights
// 80: 296 in all. The reserved bytes are carried through to keep the later offsets.
std::string encodeShadowSettings(const ShadowSettings& s) {
    ByteWriter w;
    w.i16(s.siteSet);
    w.i16(s.mainCount);
    w.i16(s.surroundingCount);
    w.i16(s.targetSet);
    w.i16(s.terrainKind);
    w.i16(s.cliffCount);
    w.i16(s.month);
    w.i16(s.day);
    w.i16(s.siteEdgeMode);
    w.i16(s.mainEdgeMode);
    w.bytes(s.reserved1, sizeof s.reserved1);
    w.i16(s.diagramKind);
    w.i16(s.diagramValue1);
    w.i16(s.diagramValue2);
    w.bytes(s.reserved2, sizeof s.reserved2);
    w.f64(s.longitude);
    w.f64(s.latitude);
    w.f64(s.plannedHeight);
    for (double h : s.mainHeights) w.f64(h);
    for (double h : s.surroundingHeights) w.f64(h);
    for (const CliffHeights& c : s.cliffHeights) {
        w.f64(c.startDiff);
        w.f64(c.endDiff);
    }
    return w.data();
}

// The figures carry no tag saying what they are. The order here, together with the flags and
// counts of the settings file, is the only key to reading them back, so decodeShadowFiles must
// follow the same sequence.
std::string encodeShadowFigures(const ShadowStudy& study) {
    const ShadowSettings& s = study.settings;
    ByteWriter w;
    auto figure = [&w](const ShadowFigure& f) {
        writeHeader(w, f.header);
        writePoints(w, f.points, f.count());
    };
    if (s.siteSet > 0) figure(study.site);
    if (s.targetSet > 0) figure(study.target);
    // The second condition keeps the loop inside the array should the count exceed its capacity.
    for (int i = 0; i < s.mainCount && i < kShadowMaxBuildings; ++i) figure(study.main[i]);
    for (int i = 0; i < s.surroundingCount && i < kShadowMaxBuildings; ++i) figure(study.surrounding[i]);
    for (int i = 0; i < s.cliffCount && i < kShadowMaxCliffs; ++i) {
        writeHeader(w, study.cliffs[i].header);
        writePoints(w, study.cliffs[i].points, study.cliffs[i].header.pointCount);
    }
    return w.data();
}

int decodeShadowFiles(const std::string& settingsBytes, const std::string& figureBytes, ShadowStudy& study,
                      std::string& note) {
    // A short settings file leaves its missing fields zero: the reader yields zeros past its end.
    ShadowSettings s;
    // Read into a local record, so the study's own settings stay untouched if the pair is refused.
    // Missing fields become zero, not their defaults: a file of 16 bytes ends just before
    // siteEdgeMode, which then reads 0 although a new record starts with 2.
    ByteReader r(settingsBytes);
    s.siteSet = r.i16();
    s.mainCount = r.i16();
    s.surroundingCount = r.i16();
    s.targetSet = r.i16();
    s.terrainKind = r.i16();
    s.cliffCount = r.i16();
    s.month = r.i16();
    s.day = r.i16();
    s.siteEdgeMode = r.i16();
    s.mainEdgeMode = r.i16();
    r.bytes(s.reserved1, sizeof s.reserved1);
    s.diagramKind = r.i16();
    s.diagramValue1 = r.i16();
    s.diagramValue2 = r.i16();
    r.bytes(s.reserved2, sizeof s.reserved2);
    s.longitude = r.f64();
    s.latitude = r.f64();
    s.plannedHeight = r.f64();
    for (double& h : s.mainHeights) h = r.f64();
    for (double& h : s.surroundingHeights) h = r.f64();
    for (CliffHeights& c : s.cliffHeights) {
        c.startDiff = r.f64();
        c.endDiff = r.f64();
    }

    // The counts are checked before they serve as loop limits and array indices below. The first
    // one out of range stops the test and supplies the note.
    if (!countInRange(s.mainCount, kShadowMaxBuildings, "mainCount", note) ||
        !countInRange(s.surroundingCount, kShadowMaxBuildings, "surroundingCount", note) ||
        !countInRange(s.cliffCount, kShadowMaxCliffs, "cliffCount", note))
        return -1;
    // Every double of the record goes into this one flag, including heights beyond the current
    // counts, so an unused entry can also refuse the file.
    bool finite = std::isfinite(s.longitude) && std::isfinite(s.latitude) && std::isfinite(s.plannedHeight);
    for (int i = 0; i < kShadowMaxBuildings; ++i)
        finite = finite && std::isfinite(s.mainHeights[i]) && std::isfinite(s.surroundingHeights[i]);
    for (const CliffHeights& c : s.cliffHeights)
        finite = finite && std::isfinite(c.startDiff) && std::isfinite(c.endDiff);
    if (!finite) {
        note = "shadedef.bin holds a value that is not a number";
        return -1;
    }

    // One reader runs through all figures, each starting where the previous one ended. A wrong
    // flag or count would shift everything after it.
    ByteReader f(figureBytes);
    // Figures go straight into the study, so a later refusal can leave some of them overwritten.
    // The caller has to clear the study then.
    if (s.siteSet > 0 && !readFigure(f, "site", kShadowMaxPoints, study.site.header, study.site.points, note))
        return -1;
    if (s.targetSet > 0 &&
        !readFigure(f, "target building", kShadowMaxPoints, study.target.header, study.target.points, note))
        return -1;
    for (int i = 0; i < s.mainCount; ++i)
        if (!readFigure(f, "main building " + std::to_string(i + 1), kShadowMaxPoints, study.main[i].header,
                        study.main[i].points, note))
            return -1;
    for (int i = 0; i < s.surroundingCount; ++i)
        if (!readFigure(f, "surrounding building " + std::to_string(i + 1), kShadowMaxPoints,
                        study.surrounding[i].header, study.surrounding[i].points, note))
            return -1;
    for (int i = 0; i < s.cliffCount; ++i) {
        CliffWall& c = study.cliffs[i];
        const std::string what = "cliff/wall " + std::to_string(i + 1);
        if (!readFigure(f, what, 2, c.header, c.points, note)) return -1;
        // readFigure only sets an upper limit of 2, so walls with 0 or 1 points get this far and
        // are refused here.
        if (c.header.pointCount != 2) {
            note = "shadefig.bin: " + what + " has " + std::to_string(c.header.pointCount) +
                   " points (2 needed)";
            return -1;
        }
    }
    // The flags and counts take effect last, once all the figures they refer to have been read.
    study.settings = s;
    return 0;
}

// Expects a study already cleared by loadShadowStudy, so the early returns leave the defaults in
// place. Missing, unreadable or refused files still return 0; the last two leave their reason in
// loadNote.
int study_detail::loadStudyFiles(ShadowStudy& s) {
    const std::string defPath = joinPath(s.userMapDirectory, kSettingsName, kExtension);
    const std::string figPath = joinPath(s.userMapDirectory, kFiguresName, kExtension);
    // A save cut off between its two files is completed or discarded before reading.
    const std::string ext = std::string(".") + kExtension;
    finishInterruptedWrite(s.userMapDirectory, kCommitName, {kSettingsName + ext, kFiguresName + ext});
    // One file without the other counts as no saved study, because neither can be interpreted
    // alone.
    if (!fileExists(defPath) || !fileExists(figPath)) return 0;
    const auto def = readWholeFile(defPath);
    const auto fig = readWholeFile(figPath);
    std::string note;
    if (!def || !fig) {
        s.loadNote = "the study files cannot be read";
        return 0;
    }
    if (decodeShadowFiles(*def, *fig, s, note) < 0) {
        // Refused: the study starts cleared.
        clearShadowStudy();
        // clearShadowStudy acts on the program's one study, which is the object passed in here,
        // and it leaves loadNote alone.
        s.loadNote = note;
        return 0;
    }
    // Without memory for them the study simply keeps no main-building edge lines.
    if (s.settings.mainCount > 0) rebuildMainEdges();
    // Edge lines are not stored in the files and are derived again after loading. rebuildSiteEdges
    // applies the stricter limit itself: a height of 0.05 passes here but yields no lines.
    if (s.settings.siteSet > 0 && s.settings.plannedHeight > 0) rebuildSiteEdges();
    return 0;
}

int saveShadowStudy() {
    // Without this test shadowStudy() would create an empty study, and its defaults would replace
    // the saved files.
    if (!study_detail::studyExists()) return 0;
    const ShadowStudy& s = shadowStudy();
    // The two files belong together: they are written as one change.
    const std::string ext = std::string(".") + kExtension;
    // Both files are encoded in memory before the write begins. The failure result is reduced to
    // -1.
    int rc = writeFilesTogether(s.userMapDirectory, kCommitName,
                                {{kSettingsName + ext, encodeShadowSettings(s.settings)},
                                 {kFiguresName + ext, encodeShadowFigures(s)}}) < 0
                 ? -1
                 : 0;
    // The study is freed even when the write failed, and s must not be used after this. A second
    // call finds no study and returns 0 without writing.
    releaseShadowStudy();
    return rc;
}

int initShadowStudyStep() {
    // The load's return code is passed on as the result of the start-up step.
    return loadShadowStudy(lookupSystemPath("USRMAP"));
}

void releaseShadowStudyStep() {
    saveShadowStudy();
}

void registerShadowStudySteps() {
    setStartupStep(kStepShadowStudy, initShadowStudyStep);
    setReleaseStep(kReleaseShadowStudy, releaseShadowStudyStep);
    addInfoReporter([](std::vector<std::string>& lines) {
        // The reporter runs later than this registration, possibly before loading or after
        // release, so it checks for a study and does not create one by asking.
        if (!study_detail::studyExists()) return;
        const ShadowStudy& st = shadowStudy();
        const ShadowSettings& s = st.settings;
        char line[160];
        // Site and target are printed as 0 or 1, the other values as stored. A study without a
        // date shows 0-0.
        std::snprintf(
            line, sizeof line,
            "shadow study: site %d, main %d, surrounding %d, target %d, cliffs %d, date %d-%d, diagram %d",
            s.siteSet > 0, s.mainCount, s.surroundingCount, s.targetSet > 0, s.cliffCount, s.month, s.day,
            s.diagramKind);
        lines.push_back(line);
        if (!st.loadNote.empty()) lines.push_back("shadow study refused: " + st.loadNote);
    });
}

} // namespace solvane
