#pragma once
// The year chart of the forecast: the 183 days down (month labels at the left), the hours of the
// day across, the night before sunrise and after sunset shaded, and in each day's row the times
// each shown building's shadow falls on the target, in the building's colour (the row is split
// where several fall at once). The same painting serves the window, the PNG and the PDF output.

#include "shadow/forecastfile/forecast_table.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

namespace solvane {

// Main buildings in warm colours, surrounding buildings in cool ones.
QColor forecastBuildingColor(const ForecastBuilding& building);

struct ForecastChartOptions {
    ForecastShown shown;     // empty: every building
    int selectedDay = -1;    // day index framed in the chart, -1 none
    bool withLegend = false; // building legend and summary under the chart (printed output)
    QString title;           // drawn above the chart when not empty
};

// Where everything of the chart lies inside an area.
class ForecastChartLayout {
public:
    ForecastChartLayout(const ForecastFile& file, const QRectF& area, const QFont& font,
                        const ForecastChartOptions& options);

    // The plot: days down, hours across.
    const QRectF& plot() const { return plot_; }
    int firstHour() const { return firstHour_; }
    int lastHour() const { return lastHour_; }
    double rowHeight() const { return plot_.height() / kForecastDays; }
    double xOfHour(double hours) const;
    double hourAtX(double x) const;
    double yOfDay(int dayIndex) const { return plot_.top() + dayIndex * rowHeight(); }
    // The day index of a point's row, or -1 outside the plot.
    int dayAt(double x, double y) const;
    // The height of everything but the rows (title, hour labels, legend), for a given width.
    static double chromeHeight(const ForecastFile& file, double width, const QFont& font,
                               const ForecastChartOptions& options);
    // The width taken by the month labels.
    static double labelWidth(const QFont& font);

private:
    QRectF plot_;
    QRectF legend_;
    int firstHour_ = 4;
    int lastHour_ = 20;
    friend void paintForecastChart(QPainter&, const QRectF&, const ForecastFile&,
                                   const ForecastChartOptions&);
};

// Paints the chart into area with the painter's font.
void paintForecastChart(QPainter& painter, const QRectF& area, const ForecastFile& file,
                        const ForecastChartOptions& options);

// "2時間15分": a length of time in hours and minutes.
QString formatDuration(double hours);
// "2月28日" for a day index.
QString forecastDayText(int dayIndex);

} // namespace solvane
