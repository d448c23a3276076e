/*
 * Feeds JSON text to importStudyJson() and checks what arrives in the shadow study, or which error
 * comes back. The study is shared by the whole process, so the fixture clears it before each test
 * and releases it afterwards. A full study is imported, exported and imported again to show that
 * nothing changes on the way. Refused texts must return -1 with an error that starts with the file
 * name and the place in the JSON, and must leave the study untouched.
 */
#include "shadow/study/study_json.h"

#include "core/coords/coords.h"
#include "shadow/study/shadow_study.h"

#include <gtest/gtest.h>

#include <string>

namespace solvane {
namespace {

class StudyJsonTest : public testing::Test {
protected:
    void SetUp() override {
        // The latitude and longitude worked out from the site's plane coordinates depend on the
        // ellipsoid, so it is fixed before a test imports anything.
        setEllipsoid(kBessel);
        clearShadowStudy();
    }
    void TearDown() override { releaseShadowStudy(); }
};

// A square of side s as JSON text, counterclockwise from its lower left corner (x, y). The first
// point is repeated at the end because the import refuses a ring that is not closed.
std::string ring(double x, double y, double s) {
    auto p = [](double a, double b) { return "[" + std::to_string(a) + "," + std::to_string(b) + "]"; };
    return "[" + p(x, y) + "," + p(x + s, y) + "," + p(x + s, y + s) + "," + p(x, y + s) + "," + p(x, y) +
           "]";
}

TEST_F(StudyJsonTest, ImportAppliesTheStudyAndExportRoundTrips) {
    const std::string text = R"({"date": {"month": 12, "day": 22}, "solarTime": "true",
        "site": {"points": )" +
                             ring(-6647, -35506, 20) + R"(, "plannedHeight": 10.0},
        "main": [{"points": )" +
                             ring(-6600, -35500, 10) + R"(, "height": 12.0, "element": 77, "code": 3001}],
        "surrounding": [{"points": )" +
                             ring(-6700, -35500, 8) + R"(, "height": 6.5}],
        "target": {"points": )" +
                             ring(-6640, -35450, 12) + R"(},
        "cliffs": [{"start": [-6640, -35530], "end": [-6620, -35530], "startDiff": 2.0, "endDiff": 0.0}],
        "siteEdgeMode": 3, "mainEdgeMode": 1, "diagram": {"kind": 1, "value1": 4}})";
    std::string error;
    ASSERT_EQ(importStudyJson(text, "study.json", error), 0) << error;
    const ShadowStudy& st = shadowStudy();
    const ShadowSettings& s = st.settings;
    EXPECT_EQ(s.siteSet, 1);
    EXPECT_EQ(s.mainCount, 1);
    EXPECT_EQ(s.surroundingCount, 1);
    EXPECT_EQ(s.targetSet, 1);
    EXPECT_EQ(s.cliffCount, 1);
    // The text names no terrain kind; importing a cliff sets it.
    EXPECT_EQ(s.terrainKind, 1);
    EXPECT_EQ(s.siteEdgeMode, 3);
    EXPECT_EQ(s.diagramKind, 1);
    EXPECT_EQ(s.diagramValue1, 4);
    EXPECT_EQ(st.solarTimeMode, 1);
    EXPECT_DOUBLE_EQ(s.surroundingHeights[0], 6.5);
    EXPECT_EQ(st.main[0].header.first, 77);
    EXPECT_TRUE(st.mainEdgesBuilt);
    // Five points with the closing one, hence four edges.
    EXPECT_EQ(st.siteEdgeCount, 4);
    // Without "location" the site gives it (about 35.68 N, 139.76 E here).
    EXPECT_NEAR(s.latitude, 35.68, 1e-3);
    EXPECT_NEAR(s.longitude, 139.76, 1e-3);

    const std::string exported = exportStudyJson();
    // A copy, because s refers to the live study and the next import overwrites it.
    const ShadowSettings copy = s;
    ASSERT_EQ(importStudyJson(exported, "exported.json", error), 0) << error;
    // Comparing the two exports covers what the JSON carries; the encoded settings below are
    // compared as well, so a setting the export left out would show up there.
    EXPECT_EQ(exportStudyJson(), exported);
    EXPECT_EQ(encodeShadowSettings(shadowSettings()), encodeShadowSettings(copy));
}

TEST_F(StudyJsonTest, LocationGivenOverridesTheRule) {
    std::string error;
    // There is no site here, and the building stands at the origin of the plane coordinates, so
    // only the given location can account for these values.
    ASSERT_EQ(importStudyJson(R"({"main": [{"points": )" + ring(0, 0, 10) +
                                  R"(, "height": 5}], "location": {"lat": 43.06, "lon": 141.35}})",
                              "s.json", error),
              0)
        << error;
    EXPECT_DOUBLE_EQ(shadowSettings().latitude, 43.06);
    EXPECT_DOUBLE_EQ(shadowSettings().longitude, 141.35);
}

TEST_F(StudyJsonTest, RefusalsNameThePlace) {
    // Eleven buildings, one more than allowed, each valid by itself so that only the count can be
    // refused.
    std::string eleven = "[";
    for (int i = 0; i < 11; ++i)
        eleven += std::string(i ? "," : "") + R"({"points": )" + ring(0, 0, 5) + R"(, "height": 3})";
    eleven += "]";
    // 256 points along a line, then the first one again: the ring is closed, and its 257 points
    // are one too many.
    std::string bigRing = "[";
    for (int i = 0; i < 257; ++i)
        bigRing += std::string(i ? "," : "") + (i == 256 ? "[0,0]" : "[" + std::to_string(i) + ",0]");
    bigRing += "]";
    const std::string cliff = R"({"start": [0,0], "end": [1,0], "startDiff": 1, "endDiff": 1})";
    struct Case {
        std::string text, expected;
    };
    // Indices in the expected places count from zero: main[0].points[2][1] is the y of the first
    // building's third point. The ring of three points is closed, so it is refused for its count
    // alone. February goes up to 29, as the date has no year.
    const Case cases[] = {
        {R"({"main": [)", "s.json: not valid JSON"},
        {R"({"site": {"points": [[0,0],[1,0],[0,0]]}})",
         "s.json: site.points: 3 points (a ring needs at least 4)"},
        {R"({"target": {"points": )" + bigRing + "}}", "s.json: target.points: 257 points (at most 256)"},
        {R"({"main": )" + eleven + "}", "s.json: main: 11 buildings (at most 10)"},
        {R"({"cliffs": [)" + cliff + "," + cliff + "," + cliff + "," + cliff + "," + cliff + "," + cliff +
             "]}",
         "s.json: cliffs: 6 cliffs/walls (at most 5)"},
        {R"({"surrounding": [{"points": [[0,0],[1,0],[1,1],[0,1]], "height": 2}]})",
         "s.json: surrounding[0].points: the ring is not closed"},
        {R"({"main": [{"points": )" + ring(0, 0, 5) + "}]}", "s.json: main[0]: \"height\" is missing"},
        {R"({"main": [{"points": [[0,0],[1,0],[1,"a"],[0,0]], "height": 1}]})",
         "s.json: main[0].points[2][1]"},
        {R"({"date": {"month": 2, "day": 30}})", "s.json: date.day: 30 outside 1..29"},
        {R"({"solarTime": "local"})", "s.json: solarTime:"},
        {R"({"siteEdgeMode": 4})", "s.json: siteEdgeMode: 4 outside 0..3"},
        {"[1, 2]", "s.json: the file: an object is needed"},
    };
    // A date that none of the texts contains, set once before the loop as a mark to recognise the
    // untouched study by.
    setShadowDate(7, 7);
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(importStudyJson(c.text, "s.json", error), -1) << c.expected;
        // Only the beginning is compared, so wording that follows the expected text, such as a
        // parser's own details, is left open.
        EXPECT_EQ(error.substr(0, c.expected.size()), c.expected);
        // An import that stored values before it had checked them all could leave month 2 from the
        // 30 February case here.
        EXPECT_EQ(shadowSettings().month, 7) << "the study is left as it was";
    }
}

} // namespace
} // namespace solvane
