#pragma once
// The forecast viewer's main window: the year chart (scrolling, zoomable) at the left; at the
// right the building list (tick to show or hide), the picked day's intervals and totals, and the
// year's summary.

#include "shadow/forecastfile/forecast_table.h"

#include <QMainWindow>
#include <QString>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QScrollArea;

namespace solvane {

class ForecastChartWidget;

class ForecastWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit ForecastWindow(QWidget* parent = nullptr);

    // Reads the file (path in the file system's encoding, shown as displayName). On failure the
    // window keeps what it showed and error names what is wrong.
    bool openFile(const std::string& path, const QString& displayName, QString& error);
    // Reads the file and tells a failure in a message box.
    bool openFileOrTell(const std::string& path, const QString& displayName);
    // Reads the shown file again (after the map program wrote a new forecast); false, with the
    // failure told, when it cannot be read.
    bool reload();

    const ForecastFile& file() const { return file_; }
    bool hasFile() const { return loaded_; }
    const ForecastShown& shown() const { return shown_; }
    void setBuildingShown(int building, bool shown);
    void selectDay(int dayIndex);
    ForecastChartWidget* chart() const { return chart_; }
    // The texts of the day panel and the summary (for tests and the clipboard).
    QString dayText() const;
    QString summaryText() const;

private:
    void buildMenus();
    void fillBuildingList();
    void refresh();
    void showDay();
    void openFromDialog();
    void exportFromDialog();
    void onItemChanged(QListWidgetItem* item);

    ForecastFile file_;
    bool loaded_ = false;
    std::string path_;
    QString displayName_;
    ForecastShown shown_;
    ForecastChartWidget* chart_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QListWidget* buildings_ = nullptr;
    QLabel* day_ = nullptr;
    QLabel* summary_ = nullptr;
    bool filling_ = false;
};

} // namespace solvane
