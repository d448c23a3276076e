/*
 * Shows the forecast chart in a widget and turns mouse, wheel and key input into a selected day, a
 * hover text or a zoom. Painting and point lookup each build their layout from the same rect, font
 * and options, so a click finds the row that is seen there. Clicks and arrow keys go through pick,
 * which selects and emits daySelected; setSelectedDay alone emits nothing.
 */
#include "viewer/window/forecast_chart_widget.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>

namespace solvane {
namespace {

constexpr double kRowHeight = 4.0; // pixels per day at zoom 1
constexpr double kMinWidth = 720.0;

} // namespace

ForecastChartWidget::ForecastChartWidget(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer clears the background, so paintEvent has to fill the whole widget, with or
    // without a file.
    setAttribute(Qt::WA_OpaquePaintEvent);
    updateMinimumSize();
}

void ForecastChartWidget::setFile(const ForecastFile* file) {
    // Only the pointer is kept, so the file must outlive its use here. The shown flags and the
    // selected day belong to the previous file and are reset with it.
    file_ = file;
    options_.shown.clear();
    options_.selectedDay = -1;
    updateMinimumSize();
    update();
}

void ForecastChartWidget::setShown(const ForecastShown& shown) {
    options_.shown = shown;
    update();
}

void ForecastChartWidget::setSelectedDay(int dayIndex) {
    options_.selectedDay = dayIndex >= 0 && dayIndex < kForecastDays ? dayIndex : -1;
    update();
}

void ForecastChartWidget::setZoom(double zoom) {
    zoom_ = std::clamp(zoom, kMinZoom, kMaxZoom);
    updateMinimumSize();
    update();
}

void ForecastChartWidget::updateMinimumSize() {
    // Zoom stretches the rows without limit here but the width only up to double. At zoom 1 the
    // minimum is 720 wide, with 183 * 4 = 732 pixels for the rows plus the chrome.
    const double width = kMinWidth * std::min(zoom_, 2.0);
    const ForecastFile empty;
    const double chrome = ForecastChartLayout::chromeHeight(file_ ? *file_ : empty, width, font(), options_);
    setMinimumSize(static_cast<int>(width), static_cast<int>(chrome + kForecastDays * kRowHeight * zoom_));
}

int ForecastChartWidget::dayAt(const QPoint& point) const {
    if (!file_) return -1;
    return ForecastChartLayout(*file_, QRectF(rect()), font(), options_).dayAt(point.x(), point.y());
}

QString ForecastChartWidget::describe(const QPoint& point) const {
    if (!file_) return {};
    const ForecastChartLayout layout(*file_, QRectF(rect()), font(), options_);
    const int k = layout.dayAt(point.x(), point.y());
    if (k < 0) return {};
    QString text = forecastDayText(k);
    const double hour = layout.hourAtX(point.x());
    // Beside the month labels there is a day but no hour, so the date stands alone.
    if (point.x() < layout.plot().left() || hour > layout.lastHour()) return text;
    text += QStringLiteral("  %1").arg(QString::fromStdString(formatClock(hour)));
    QStringList names;
    for (size_t i = 0; i < file_->buildings.size(); ++i) {
        // The same rule as in the painting: an empty list shows every building, an index past its
        // end is hidden.
        if (!options_.shown.empty() && (i >= options_.shown.size() || !options_.shown[i])) continue;
        for (const ForecastInterval& iv : validIntervals(file_->buildings[i].days[size_t(k)]))
            if (hour >= iv.start && hour <= iv.end) {
                names << QString::fromStdString(forecastBuildingName(file_->buildings[i]));
                break;
            }
    }
    if (!names.isEmpty()) text += QStringLiteral("  日影: ") + names.join(QStringLiteral("、"));
    return text;
}

void ForecastChartWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setFont(font());
    if (!file_) {
        p.fillRect(rect(), palette().window());
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("日影分布予想ファイルが読み込まれていません"));
        return;
    }
    paintForecastChart(p, QRectF(rect()), *file_, options_);
}

void ForecastChartWidget::pick(int dayIndex) {
    // A click outside the rows keeps the current selection.
    if (dayIndex < 0) return;
    setSelectedDay(dayIndex);
    emit daySelected(dayIndex);
}

void ForecastChartWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) pick(dayAt(event->position().toPoint()));
}

void ForecastChartWidget::mouseMoveEvent(QMouseEvent* event) {
    emit hoverText(describe(event->position().toPoint()));
}

void ForecastChartWidget::wheelEvent(QWheelEvent* event) {
    if (!(event->modifiers() & Qt::ControlModifier)) {
        event->ignore(); // the scroll area scrolls
        return;
    }
    if (event->angleDelta().y() > 0)
        zoomIn();
    else if (event->angleDelta().y() < 0)
        zoomOut();
    event->accept();
}

void ForecastChartWidget::keyPressEvent(QKeyEvent* event) {
    if (!file_ || (event->key() != Qt::Key_Up && event->key() != Qt::Key_Down)) {
        QWidget::keyPressEvent(event);
        return;
    }
    const int step = event->key() == Qt::Key_Up ? -1 : 1;
    // With nothing selected, Down starts from -1 and reaches the first day, Up starts from 183 and
    // reaches index 182. At either end the clamp keeps the day, and daySelected is emitted again.
    const int from = options_.selectedDay < 0 ? (step > 0 ? -1 : kForecastDays) : options_.selectedDay;
    pick(std::clamp(from + step, 0, kForecastDays - 1));
}

} // namespace solvane
