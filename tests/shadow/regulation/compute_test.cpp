// What the regulation diagrams take from the shadow study, and what they refuse.

#include "shadow/regulation/regulation_settings.h"
#include "shadow/study/shadow_study.h"

#include <gtest/gtest.h>

#include <vector>

namespace solvane {
namespace {

std::vector<PlanePoint> rect(double x0, double y0, double x1, double y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
}

void addMain(const std::vector<PlanePoint>& fp, double height) {
    const int n = addMainBuilding({}, fp.data(), static_cast<int>(fp.size()));
    mainHeightsArray()[n - 1] = height;
}

TEST(ComputeRegulation, EachDiagramNeedsItsPartsOfTheStudy) {
    clearShadowStudy();
    setStudyLocation(35.68, 139.76);
    RegulationSettings s;
    s.points = {{10, 30}};
    RegulationResult r;
    std::string message;
    // Nothing set: no building to throw a shadow.
    EXPECT_EQ(computeRegulation(shadowStudy(), s, RegulationDiagram::EqualTime, r, message), -1);
    EXPECT_EQ(message, "主影響建物が設定されていません");

    beginMainBuildings();
    addMain(rect(0, 0, 20, 10), 20);
    endMainBuildings();
    confirmMainBuildings();
    // Without a site: the diagram and the points, but no lines and no verdict.
    EXPECT_EQ(computeRegulation(shadowStudy(), s, RegulationDiagram::EqualTime, r, message), 0);
    EXPECT_FALSE(r.hasLines);
    EXPECT_EQ(r.regions.size(), s.hours.size());
    EXPECT_EQ(computeRegulation(shadowStudy(), s, RegulationDiagram::Verdict, r, message), -1);
    EXPECT_EQ(message, "敷地形状が設定されていません");
    ASSERT_EQ(computeRegulation(shadowStudy(), s, RegulationDiagram::Points, r, message), 0);
    ASSERT_EQ(r.points.size(), 1u);
    EXPECT_GT(r.points[0].total, 1.0);

    const auto site = rect(-3, -3, 23, 13);
    setSiteFigure({}, site.data(), static_cast<int>(site.size()));
    setPlannedHeight(20);
    confirmSite();
    setStudyLocation(35.68, 139.76);
    ASSERT_EQ(computeRegulation(shadowStudy(), s, RegulationDiagram::Verdict, r, message), 0);
    EXPECT_TRUE(r.hasLines && r.hasVerdict);
    ASSERT_EQ(r.regions.size(), 2u); // the two limits
    EXPECT_DOUBLE_EQ(r.regions[0].hours, s.limit5m);
    EXPECT_EQ(verdictText(r.verdict).rfind(r.verdict.ok() ? "適合" : "不適合", 0), 0u);

    // The surrounding buildings shade only when combined; the inputs tell the results apart.
    const auto other = rect(0, 40, 10, 50);
    beginSurroundingBuildings();
    addSurroundingBuilding({}, other.data(), static_cast<int>(other.size()));
    surroundingHeightsArray()[0] = 30;
    endSurroundingBuildings();
    EXPECT_EQ(regulationBuildings(shadowStudy(), false).size(), 1u);
    EXPECT_EQ(regulationBuildings(shadowStudy(), true).size(), 2u);
    RegulationSettings combined = s;
    combined.combined = true;
    EXPECT_NE(regulationInputs(shadowStudy(), s, RegulationDiagram::Verdict),
              regulationInputs(shadowStudy(), combined, RegulationDiagram::Verdict));
    releaseShadowStudy();
}

} // namespace
} // namespace solvane
