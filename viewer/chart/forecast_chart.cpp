/*
 * Turns a forecast into one painted chart and provides the geometry for finding the day and hour
 * under a point. ForecastChartLayout first fixes the hour range, the plot and the legend area from
 * the file, the area, the font and the options; paintForecastChart then draws everything through
 * its xOfHour and yOfDay. Painting goes from back to front: white ground, night, hour lines,
 * shadows, month lines, frame, selected day, legend. Whoever sizes an area or looks up a point
 * must use the same font and options as the painting, or the positions no longer match.
 */
#include "viewer/chart/forecast_chart.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace solvane {
namespace {

// Ten warm and ten cool colours, each set ordered so that neighbours differ clearly.
constexpr QRgb kMainColors[kShadowMaxBuildings] = {0xd62728, 0xff7f0e, 0x8c2d04, 0xf768a1, 0xbcbd22,
                                                   0xa50f15, 0xfdae6b, 0xe377c2, 0x7f5a00, 0xfc4e2a};
constexpr QRgb kSurroundingColors[kShadowMaxBuildings] = {0x1f77b4, 0x2ca02c, 0x17becf, 0x6a51a3, 0x08519c,
                                                          0x74c476, 0x9ecae1, 0x006d2c, 0x9e9ac8, 0x41b6c4};

const QColor kNight(0xd8, 0xd8, 0xe4);
const QColor kGrid(0xc8, 0xc8, 0xc8);
const QColor kMonthLine(0x90, 0x90, 0x90);
const QColor kSelection(0x00, 0x40, 0xff);

constexpr double kMargin = 8.0;

// An index past the end of a non-empty list counts as hidden.
bool shown(const ForecastChartOptions& o, size_t i) {
    return o.shown.empty() || (i < o.shown.size() && o.shown[i]);
}

// The first day index of each month.
int monthStartDay(int month) {
    // Rows stand for the odd day numbers, so index k is day number 2k + 1. February starts at day
    // number 32, and 32 / 2 = 16 is the row of day number 33, 2 February.
    const int firstDayNumber = month == 0 ? 1 : kCumulativeMonthDays[month - 1] + 1;
    return firstDayNumber / 2; // the first odd day number at or after it, as an index
}

double titleHeight(const QFontMetricsF& fm, const ForecastChartOptions& o) {
    return o.title.isEmpty() ? 0.0 : fm.height() * 1.8;
}

double axisHeight(const QFontMetricsF& fm) {
    return fm.height() * 1.4;
}

double legendEntryWidth(const QFontMetricsF& fm) {
    return fm.horizontalAdvance(QStringLiteral("周辺影響建物10")) + fm.height() * 2.5;
}

double legendHeight(const ForecastFile& file, double width, const QFontMetricsF& fm,
                    const ForecastChartOptions& o) {
    if (!o.withLegend) return 0.0;
    // paintForecastChart makes the same division for the legend; the two must agree, or the
    // entries would outgrow the reserved height. At least one entry per line avoids a division by
    // zero in a narrow area.
    const int perLine = std::max(1, static_cast<int>((width - 2 * kMargin) / legendEntryWidth(fm)));
    const int n = static_cast<int>(file.buildings.size());
    // Rounded up: 10 buildings at 4 per line need 3 lines, the summary makes 4, and the height is
    // 0.6 + 6 = 6.6 font heights.
    const int lines = (n + perLine - 1) / perLine + 1; // the summary line
    return fm.height() * (0.6 + 1.5 * lines);
}

// One day's row: where one building's shadow falls alone it fills the row; where several fall
// at once the row is split between them in building order, so that each stays visible.
void paintDayRow(QPainter& p, const ForecastChartLayout& layout, const ForecastFile& file,
                 const std::vector<size_t>& buildings, int k) {
    // Every start and end becomes a cut, so between two neighbouring cuts the set of buildings in
    // shadow cannot change. With A from 8 to 10 and B from 9 to 11 the cuts are 8, 9, 10 and 11: A
    // fills 8 to 9, both share 9 to 10 in lanes of half height, and B fills 10 to 11.
    std::vector<double> cuts;
    for (size_t i : buildings)
        for (const ForecastInterval& iv : validIntervals(file.buildings[i].days[size_t(k)])) {
            cuts.push_back(iv.start);
            cuts.push_back(iv.end);
        }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    const double y = layout.yOfDay(k), rowH = layout.rowHeight();
    std::vector<size_t> covering;
    for (size_t c = 0; c + 1 < cuts.size(); ++c) {
        // Testing the middle of the piece keeps shadows that merely touch at a cut from counting
        // as overlapping.
        const double middle = (cuts[c] + cuts[c + 1]) / 2;
        covering.clear();
        for (size_t i : buildings)
            for (const ForecastInterval& iv : validIntervals(file.buildings[i].days[size_t(k)]))
                if (iv.start <= middle && middle <= iv.end) {
                    // A building is entered once even if several of its intervals cover the piece,
                    // so it gets a single lane.
                    covering.push_back(i);
                    break;
                }
        // In a gap between shadows the night and the hour lines painted earlier stay visible.
        if (covering.empty()) continue;
        const double x0 = layout.xOfHour(cuts[c]), x1 = layout.xOfHour(cuts[c + 1]);
        const double laneH = rowH / static_cast<double>(covering.size());
        for (size_t j = 0; j < covering.size(); ++j)
            p.fillRect(QRectF(x0, y + static_cast<double>(j) * laneH, x1 - x0, laneH),
                       forecastBuildingColor(file.buildings[covering[j]]));
    }
}

} // namespace

QColor forecastBuildingColor(const ForecastBuilding& b) {
    // Clamping keeps the lookup inside the colour tables whatever index the building carries.
    const int i = std::clamp(b.index, 0, kShadowMaxBuildings - 1);
    return QColor(b.set == ForecastSet::Main ? kMainColors[i] : kSurroundingColors[i]);
}

QString formatDuration(double hours) {
    // Rounding to whole minutes comes before the split into hours: 1.999 hours is 119.94 minutes,
    // rounded to 120, and gives 2時間00分 rather than 60 in the minutes place. Negative lengths count
    // as 0.
    const long minutes = std::lround(std::max(0.0, hours) * 60.0);
    if (minutes < 60) return QStringLiteral("%1分").arg(minutes);
    return QStringLiteral("%1時間%2分").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString forecastDayText(int dayIndex) {
    int month = 0, day = 0;
    if (forecastDate(dayIndex, month, day) < 0) return {};
    return QStringLiteral("%1月%2日").arg(month).arg(day);
}

double ForecastChartLayout::labelWidth(const QFont& font) {
    // Room for the month names and, above them, the hour axis's name beside the first hour.
    const QFontMetricsF fm(font);
    return std::max(fm.horizontalAdvance(QStringLiteral("12月")),
                    fm.horizontalAdvance(QStringLiteral("時刻00"))) +
           2 * kMargin;
}

// Adds up the same parts that the constructor takes off the area, so whatever height an area has
// beyond this goes to the rows. A part changed in one must change in the other. The width matters
// because it sets the number of legend lines.
double ForecastChartLayout::chromeHeight(const ForecastFile& file, double width, const QFont& font,
                                         const ForecastChartOptions& options) {
    const QFontMetricsF fm(font);
    return titleHeight(fm, options) + 2 * axisHeight(fm) + legendHeight(file, width, fm, options) + kMargin;
}

ForecastChartLayout::ForecastChartLayout(const ForecastFile& file, const QRectF& area, const QFont& font,
                                         const ForecastChartOptions& options) {
    const QFontMetricsF fm(font);
    double rise = 24.0, set = 0.0;
    for (int k = 0; k < kForecastDays; ++k) {
        rise = std::min(rise, file.sunrise[k]);
        set = std::max(set, file.sunset[k]);
    }
    // Widened to whole hours: an earliest sunrise of 4.4 and a latest sunset of 19.1 give 4 to 20.
    // The range is at least one hour wide, so xOfHour does not divide by zero.
    firstHour_ = std::clamp(static_cast<int>(std::floor(rise)), 0, 23);
    lastHour_ = std::clamp(static_cast<int>(std::ceil(set)), firstHour_ + 1, 24);
    const double top = area.top() + titleHeight(fm, options) + axisHeight(fm);
    const double left = area.left() + labelWidth(font);
    const double right = area.right() - kMargin;
    const double legend = legendHeight(file, area.width(), fm, options);
    const double bottom = area.bottom() - axisHeight(fm) - legend - kMargin;
    // The plot is at least 1 by 1 even in a tiny area, because hourAtX and dayAt divide by its
    // size.
    plot_ = QRectF(QPointF(left, top), QPointF(std::max(left + 1, right), std::max(top + 1, bottom)));
    legend_ = QRectF(area.left() + kMargin, area.bottom() - legend, area.width() - 2 * kMargin, legend);
}

double ForecastChartLayout::xOfHour(double hours) const {
    return plot_.left() + (hours - firstHour_) * plot_.width() / (lastHour_ - firstHour_);
}

double ForecastChartLayout::hourAtX(double x) const {
    return firstHour_ + (x - plot_.left()) * (lastHour_ - firstHour_) / plot_.width();
}

int ForecastChartLayout::dayAt(double x, double y) const {
    // Points left of the plot still give a row, so a place beside the month labels can be picked
    // too. The right edge counts as inside, the bottom edge does not.
    if (y < plot_.top() || y >= plot_.bottom() || x > plot_.right()) return -1;
    return std::clamp(static_cast<int>((y - plot_.top()) / rowHeight()), 0, kForecastDays - 1);
}

void paintForecastChart(QPainter& p, const QRectF& area, const ForecastFile& file,
                        const ForecastChartOptions& options) {
    const ForecastChartLayout layout(file, area, p.font(), options);
    const QRectF& plot = layout.plot_;
    const QFontMetricsF fm(p.font());
    const double rowH = layout.rowHeight();
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(area, Qt::white);

    if (!options.title.isEmpty()) {
        QFont bold = p.font();
        bold.setBold(true);
        p.save();
        p.setFont(bold);
        p.setPen(Qt::black);
        p.drawText(QRectF(area.left(), area.top(), area.width(), titleHeight(fm, options)), Qt::AlignCenter,
                   options.title);
        p.restore();
    }

    // The night of every day.
    for (int k = 0; k < kForecastDays; ++k) {
        const double y = layout.yOfDay(k);
        const double rise = layout.xOfHour(file.sunrise[k]), set = layout.xOfHour(file.sunset[k]);
        p.fillRect(QRectF(plot.left(), y, rise - plot.left(), rowH), kNight);
        p.fillRect(QRectF(set, y, plot.right() - set, rowH), kNight);
    }

    // Hour lines and labels, every hour when there is room, else every second hour.
    const int hours = layout.lastHour() - layout.firstHour();
    // If "24" is 16 pixels wide, an hour needs at least 25.6 pixels for every hour to be labelled.
    const int labelEvery = plot.width() / hours >= fm.horizontalAdvance(QStringLiteral("24")) * 1.6 ? 1 : 2;
    for (int h = layout.firstHour(); h <= layout.lastHour(); ++h) {
        const double x = layout.xOfHour(h);
        p.setPen(QPen(h == 12 ? kMonthLine : kGrid, 0));
        p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        if (h % labelEvery) continue;
        p.setPen(Qt::black);
        const QString text = QString::number(h);
        const double w = fm.horizontalAdvance(text) + 4;
        p.drawText(QRectF(x - w, plot.top() - axisHeight(fm), 2 * w, axisHeight(fm)), Qt::AlignCenter, text);
        p.drawText(QRectF(x - w, plot.bottom(), 2 * w, axisHeight(fm)), Qt::AlignCenter, text);
    }
    p.drawText(
        QRectF(area.left() + kMargin, plot.top() - axisHeight(fm), plot.left() - area.left(), axisHeight(fm)),
        Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("時刻"));

    std::vector<size_t> shownBuildings;
    for (size_t i = 0; i < file.buildings.size(); ++i)
        if (shown(options, i)) shownBuildings.push_back(i);
    for (int k = 0; k < kForecastDays; ++k) paintDayRow(p, layout, file, shownBuildings, k);

    // Months: a line at each month's first row, its name beside its rows.
    for (int m = 0; m < 12; ++m) {
        const double y0 = layout.yOfDay(monthStartDay(m));
        const double y1 = m == 11 ? plot.bottom() : layout.yOfDay(monthStartDay(m + 1));
        p.setPen(QPen(kMonthLine, 0));
        // January needs no line, since its first row starts at the top of the plot's frame.
        if (m > 0) p.drawLine(QPointF(area.left() + kMargin, y0), QPointF(plot.right(), y0));
        p.setPen(Qt::black);
        p.drawText(QRectF(area.left(), y0, plot.left() - area.left() - 6, std::max(y1 - y0, fm.height())),
                   Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("%1月").arg(m + 1));
    }
    p.setPen(QPen(Qt::black, 0));
    p.setBrush(Qt::NoBrush);
    p.drawRect(plot);

    if (options.selectedDay >= 0 && options.selectedDay < kForecastDays) {
        p.setPen(QPen(kSelection, 2));
        p.drawRect(
            QRectF(plot.left() - 1, layout.yOfDay(options.selectedDay) - 1, plot.width() + 2, rowH + 2));
    }

    if (options.withLegend) {
        const QRectF& legend = layout.legend_;
        const double entryW = legendEntryWidth(fm);
        const int perLine = std::max(1, static_cast<int>(legend.width() / entryW));
        const double lineH = fm.height() * 1.5;
        double y = legend.top() + fm.height() * 0.6;
        int column = 0;
        for (size_t i = 0; i < file.buildings.size(); ++i) {
            const ForecastBuilding& b = file.buildings[i];
            const double x = legend.left() + column * entryW;
            const QRectF swatch(x, y + (lineH - fm.height()) / 2, fm.height() * 1.6, fm.height());
            // A hidden building keeps its entry with a white swatch, in step with legendHeight,
            // which counts every building.
            p.fillRect(swatch, shown(options, i) ? forecastBuildingColor(b) : QColor(Qt::white));
            p.setPen(QPen(Qt::black, 0));
            p.drawRect(swatch);
            p.drawText(QRectF(swatch.right() + 4, y, entryW, lineH), Qt::AlignLeft | Qt::AlignVCenter,
                       QString::fromStdString(forecastBuildingName(b)));
            if (++column == perLine) {
                column = 0;
                y += lineH;
            }
        }
        // A full line has already moved y on; a partly filled last line has not.
        if (column) y += lineH;
        const ForecastSummary s = summarizeForecast(file, options.shown);
        QString text = QStringLiteral("日影のある日: %1 / %2 日").arg(s.daysWithShadow).arg(kForecastDays);
        if (s.longestDayIndex >= 0)
            text += QStringLiteral("　最長: %1 %2")
                        .arg(forecastDayText(s.longestDayIndex), formatDuration(s.longestHours));
        p.drawText(QRectF(legend.left(), y, legend.width(), lineH), Qt::AlignLeft | Qt::AlignVCenter, text);
    }
    p.restore();
}

} // namespace solvane
