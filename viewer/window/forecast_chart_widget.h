#pragma once
// The year chart on screen: a click (or the arrow keys) picks a day row, Ctrl and the wheel (or
// zoomIn / zoomOut) zoom, and the status text tells what lies under the mouse.

#include "viewer/chart/forecast_chart.h"

#include <QWidget>

namespace solvane {

class ForecastChartWidget : public QWidget {
    Q_OBJECT
public:
    explicit ForecastChartWidget(QWidget* parent = nullptr);

    // The file shown (kept by the caller), or null for none.
    void setFile(const ForecastFile* file);
    void setShown(const ForecastShown& shown);
    void setSelectedDay(int dayIndex);
    int selectedDay() const { return options_.selectedDay; }
    double zoom() const { return zoom_; }
    void setZoom(double zoom);
    void zoomIn() { setZoom(zoom_ * 1.25); }
    void zoomOut() { setZoom(zoom_ / 1.25); }
    // The day index at a point of the widget, or -1.
    int dayAt(const QPoint& point) const;
    // What lies under a point: the date, the time and the buildings whose shadow falls then.
    QString describe(const QPoint& point) const;

    static constexpr double kMinZoom = 0.5, kMaxZoom = 8.0;

signals:
    void daySelected(int dayIndex);
    void hoverText(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void updateMinimumSize();
    void pick(int dayIndex);

    const ForecastFile* file_ = nullptr;
    ForecastChartOptions options_;
    double zoom_ = 1.0;
};

} // namespace solvane
