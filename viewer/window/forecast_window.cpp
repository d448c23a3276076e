/*
 * Keeps the loaded forecast, one shown flag per building and the side panel's widgets in step with
 * the chart. A load reads into a local object and, only on success, replaces the window's state,
 * hands it to the chart, refills the building list and rewrites the texts. Ticks are the single
 * way to hide or show a building after that: whatever changes one, the list's change signal
 * updates the flags, the chart and both labels. The picked day is not stored here but asked from
 * the chart each time the day panel is written.
 */
#include "viewer/window/forecast_window.h"

#include "viewer/chart/forecast_output.h"
#include "viewer/window/forecast_chart_widget.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>

namespace solvane {
namespace {

const QString kTitle = QStringLiteral("日影分布予想図");

QIcon swatch(const QColor& colour) {
    QPixmap pixmap(24, 14);
    pixmap.fill(colour);
    QPainter p(&pixmap);
    p.setPen(Qt::black);
    // Qt's one-pixel outline reaches one pixel past the given width and height, so 23 by 13 puts
    // the border on the last column and row of the 24 by 14 pixmap.
    p.drawRect(0, 0, 23, 13);
    return QIcon(pixmap);
}

QString intervalText(const ForecastInterval& iv) {
    return QStringLiteral("%1～%2").arg(QString::fromStdString(formatClock(iv.start)),
                                        QString::fromStdString(formatClock(iv.end)));
}

// No intervals give an empty string, so callers test for that case first when they want a word or
// no line at all.
QString intervalsText(std::span<const ForecastInterval> intervals) {
    QStringList parts;
    for (const ForecastInterval& iv : intervals) parts << intervalText(iv);
    return parts.join(QStringLiteral("、"));
}

// For text placed in the day label's HTML, where a building name holding < or & would otherwise be
// read as markup.
QString escaped(const QString& s) {
    return s.toHtmlEscaped();
}

} // namespace

ForecastWindow::ForecastWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(kTitle);
    chart_ = new ForecastChartWidget;
    scroll_ = new QScrollArea;
    // The scroll area takes ownership of the chart. Being resizable, it stretches the chart to
    // fill the view but not below the chart's minimum size, which is when scroll bars appear.
    scroll_->setWidget(chart_);
    scroll_->setWidgetResizable(true);
    scroll_->setBackgroundRole(QPalette::Base);

    auto* side = new QWidget;
    auto* sideLayout = new QVBoxLayout(side);
    auto* buildingBox = new QGroupBox(QStringLiteral("影響建物"));
    auto* buildingLayout = new QVBoxLayout(buildingBox);
    buildings_ = new QListWidget;
    buildings_->setObjectName(QStringLiteral("buildings"));
    buildings_->setToolTip(
        QStringLiteral("チェックで表示・非表示、ダブルクリックでその建物だけを表示します"));
    buildingLayout->addWidget(buildings_);
    auto* buttons = new QHBoxLayout;
    auto* all = new QPushButton(QStringLiteral("すべて表示"));
    auto* none = new QPushButton(QStringLiteral("すべて隠す"));
    buttons->addWidget(all);
    buttons->addWidget(none);
    buildingLayout->addLayout(buttons);
    sideLayout->addWidget(buildingBox, 3);

    auto* dayBox = new QGroupBox(QStringLiteral("選択した日"));
    auto* dayLayout = new QVBoxLayout(dayBox);
    day_ = new QLabel;
    day_->setObjectName(QStringLiteral("day"));
    day_->setWordWrap(true);
    day_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    day_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    dayLayout->addWidget(day_);
    sideLayout->addWidget(dayBox, 3);

    auto* summaryBox = new QGroupBox(QStringLiteral("概要"));
    auto* summaryLayout = new QVBoxLayout(summaryBox);
    summary_ = new QLabel;
    summary_->setObjectName(QStringLiteral("summary"));
    summary_->setWordWrap(true);
    summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    summaryLayout->addWidget(summary_);
    sideLayout->addWidget(summaryBox, 1);

    auto* splitter = new QSplitter;
    splitter->addWidget(scroll_);
    splitter->addWidget(side);
    // Extra width goes to the chart; the side panel stays between 300 and 460 pixels. The starting
    // sizes 900 and 380 add up to the 1280 the window is given at the end.
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    splitter->setCollapsible(0, false);
    side->setMinimumWidth(300);
    side->setMaximumWidth(460);
    splitter->setSizes({900, 380});
    setCentralWidget(splitter);
    // The zoom actions are connected to chart_, so the menus can only be built once the chart
    // exists.
    buildMenus();
    statusBar();

    // The index sent is ignored because showDay asks the chart, so the chart must have stored the
    // new day before it emits.
    connect(chart_, &ForecastChartWidget::daySelected, this, [this](int) { showDay(); });
    connect(chart_, &ForecastChartWidget::hoverText, statusBar(),
            [this](const QString& text) { statusBar()->showMessage(text); });
    connect(buildings_, &QListWidget::itemChanged, this, &ForecastWindow::onItemChanged);
    // A double click shows that building alone.
    connect(buildings_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        // Each tick that really changes fires itemChanged and so a full refresh. With three
        // buildings shown, a double click on the second changes the other two and refreshes twice.
        for (int i = 0; i < buildings_->count(); ++i)
            buildings_->item(i)->setCheckState(buildings_->item(i) == item ? Qt::Checked : Qt::Unchecked);
    });
    auto setAll = [this](bool on) {
        for (int i = 0; i < buildings_->count(); ++i)
            buildings_->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    };
    connect(all, &QPushButton::clicked, this, [setAll] { setAll(true); });
    connect(none, &QPushButton::clicked, this, [setAll] { setAll(false); });
    // Fills the labels for the state without a file, so it must come after day_, summary_ and
    // chart_ are created.
    refresh();
    resize(1280, 900);
}

void ForecastWindow::buildMenus() {
    QMenu* fileMenu = menuBar()->addMenu(QStringLiteral("ファイル(&F)"));
    QAction* open = fileMenu->addAction(QStringLiteral("開く(&O)..."), this, &ForecastWindow::openFromDialog);
    open->setShortcut(QKeySequence::Open);
    QAction* save =
        fileMenu->addAction(QStringLiteral("エクスポート(&E)..."), this, &ForecastWindow::exportFromDialog);
    save->setShortcut(QKeySequence::Save);
    QAction* again = fileMenu->addAction(QStringLiteral("再読み込み(&R)"), this, &ForecastWindow::reload);
    again->setShortcut(QKeySequence::Refresh);
    fileMenu->addSeparator();
    QAction* quit = fileMenu->addAction(QStringLiteral("終了(&X)"), this, &QWidget::close);
    quit->setShortcut(QKeySequence::Quit);

    QMenu* viewMenu = menuBar()->addMenu(QStringLiteral("表示(&V)"));
    QAction* in = viewMenu->addAction(QStringLiteral("拡大(&I)"), chart_, &ForecastChartWidget::zoomIn);
    in->setShortcut(QKeySequence::ZoomIn);
    QAction* out = viewMenu->addAction(QStringLiteral("縮小(&O)"), chart_, &ForecastChartWidget::zoomOut);
    out->setShortcut(QKeySequence::ZoomOut);
    QAction* reset =
        viewMenu->addAction(QStringLiteral("元の大きさ(&R)"), chart_, [this] { chart_->setZoom(1.0); });
    reset->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
}

bool ForecastWindow::openFile(const std::string& path, const QString& displayName, QString& error) {
    // Reading into a local leaves file_, and the chart that points to it, untouched when the read
    // fails.
    ForecastFile next;
    std::string problem;
    if (!readForecastFile(path, next, problem)) {
        error = QStringLiteral("「%1」を読めません。\n%2").arg(displayName, QString::fromStdString(problem));
        return false;
    }
    // The same file read again keeps the buildings hidden and the day picked.
    const bool same = loaded_ && path == path_ && next.mainCount == file_.mainCount &&
                      next.surroundingCount == file_.surroundingCount;
    // Flags and day are copied before the members are overwritten. If a reread file has, say, 5
    // surrounding buildings instead of 4, the old flags would no longer match by index, so all
    // start shown and no day (-1) is picked.
    const ForecastShown keep = same ? shown_ : ForecastShown(next.buildings.size(), true);
    const int day = same ? chart_->selectedDay() : -1;
    file_ = std::move(next);
    loaded_ = true;
    path_ = path;
    displayName_ = displayName;
    shown_ = keep;
    // The chart keeps a pointer to this member, not a copy, so it is told again after each load.
    chart_->setFile(&file_);
    chart_->setShown(shown_);
    chart_->setSelectedDay(day);
    setWindowTitle(QStringLiteral("%1 - %2").arg(kTitle, QFileInfo(displayName).fileName()));
    // The list takes its ticks from shown_, which must therefore be set by now.
    fillBuildingList();
    refresh();
    return true;
}

bool ForecastWindow::openFileOrTell(const std::string& path, const QString& displayName) {
    QString error;
    if (openFile(path, displayName, error)) return true;
    QMessageBox::warning(this, kTitle, error);
    return false;
}

bool ForecastWindow::reload() {
    if (!loaded_) return false;
    // openFile gets references to the very members it assigns; these self-assignments leave them
    // unchanged. The paths are then equal, so only the building counts decide whether ticks and
    // day are kept.
    return openFileOrTell(path_, displayName_);
}

void ForecastWindow::fillBuildingList() {
    // Setting flags, tick and data on an item already in the list fires itemChanged. Without this
    // guard, onItemChanged would run before the item has its index, read the missing value as 0
    // and overwrite the first building's flag.
    filling_ = true;
    buildings_->clear();
    for (size_t i = 0; i < file_.buildings.size(); ++i) {
        const ForecastBuilding& b = file_.buildings[i];
        const ForecastSummary s = summarizeBuilding(b);
        QString text = QString::fromStdString(forecastBuildingName(b));
        text +=
            s.daysWithShadow
                ? QStringLiteral("　%1日　最長 %2").arg(s.daysWithShadow).arg(formatDuration(s.longestHours))
                : QStringLiteral("　日影なし");
        auto* item = new QListWidgetItem(swatch(forecastBuildingColor(b)), text, buildings_);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(shown_[i] ? Qt::Checked : Qt::Unchecked);
        item->setData(Qt::UserRole, static_cast<int>(i));
    }
    filling_ = false;
}

void ForecastWindow::onItemChanged(QListWidgetItem* item) {
    if (filling_) return;
    const int i = item->data(Qt::UserRole).toInt();
    if (i < 0 || static_cast<size_t>(i) >= shown_.size()) return;
    shown_[size_t(i)] = item->checkState() == Qt::Checked;
    chart_->setShown(shown_);
    refresh();
}

// Goes through the list item rather than shown_, so that tick, flag, chart and texts change
// together. Setting the state it already has does nothing, and an index outside the list is
// ignored.
void ForecastWindow::setBuildingShown(int building, bool shown) {
    if (building < 0 || building >= buildings_->count()) return;
    buildings_->item(building)->setCheckState(shown ? Qt::Checked : Qt::Unchecked);
}

// Writes the day panel itself, without relying on the chart to signal a day set from code.
void ForecastWindow::selectDay(int dayIndex) {
    chart_->setSelectedDay(dayIndex);
    showDay();
}

QString ForecastWindow::dayText() const {
    return day_->text();
}

QString ForecastWindow::summaryText() const {
    return summary_->text();
}

void ForecastWindow::showDay() {
    const int k = chart_->selectedDay();
    if (!loaded_ || k < 0) {
        day_->setText(loaded_
                          ? QStringLiteral("図の日の行をクリックすると、その日の日影の時間帯を表示します。")
                          : QString());
        return;
    }
    // Row k stands for day number 2k + 1: index 0 is day 1 and index 10 is day 21. The same k
    // indexes sunrise, sunset and each building's days unchecked, so the chart's selected day must
    // be negative or inside those tables.
    QString html = QStringLiteral("<b>%1</b>（日番号 %2）<br>日の出 %3　日の入り %4<br><br>")
                       .arg(forecastDayText(k))
                       .arg(2 * k + 1)
                       .arg(QString::fromStdString(formatClock(file_.sunrise[size_t(k)])),
                            QString::fromStdString(formatClock(file_.sunset[size_t(k)])));
    html += QStringLiteral("<table cellspacing=0 cellpadding=2>");
    for (size_t i = 0; i < file_.buildings.size(); ++i) {
        if (!shown_[i]) continue;
        const ForecastBuilding& b = file_.buildings[i];
        const std::span<const ForecastInterval> ivs = validIntervals(b.days[size_t(k)]);
        // The four texts go in through one arg call, which replaces all the places at once. In
        // chained calls, a building name containing %3 would be filled in as if it were a
        // placeholder.
        html += QStringLiteral("<tr><td style='padding-right:10px'><span style='color:%1'>■</span> %2</td>"
                               "<td style='padding-right:10px'>%3</td><td align=right>%4</td></tr>")
                    .arg(forecastBuildingColor(b).name(),
                         escaped(QString::fromStdString(forecastBuildingName(b))),
                         ivs.empty() ? QStringLiteral("なし") : escaped(intervalsText(ivs)),
                         ivs.empty() ? QString() : formatDuration(forecastHours(ivs)));
    }
    html += QStringLiteral("</table>");
    // The total is taken over the merged intervals of the ticked buildings, not by adding up the
    // rows. Shadows from 9 to 11 and from 10 to 12 show 2 hours each, but 3 in total.
    const std::vector<ForecastInterval> total = forecastDayUnion(file_, k, shown_);
    html += QStringLiteral("<br><b>合計 %1</b>").arg(formatDuration(forecastHours(total)));
    if (!total.empty()) html += QStringLiteral("<br>%1").arg(escaped(intervalsText(total)));
    day_->setText(html);
}

// Run after any change of file or ticks, as both texts depend on them. A change of day alone needs
// only showDay.
void ForecastWindow::refresh() {
    showDay();
    if (!loaded_) {
        summary_->setText(QStringLiteral("ファイルが読み込まれていません"));
        return;
    }
    // The days with shadow and the longest day follow the ticks, while the two building counts
    // come from the file and stay the same.
    const ForecastSummary s = summarizeForecast(file_, shown_);
    QString text = QStringLiteral("主影響建物 %1 棟、周辺影響建物 %2 棟<br>日影のある日: %3 / %4 日")
                       .arg(file_.mainCount)
                       .arg(file_.surroundingCount)
                       .arg(s.daysWithShadow)
                       .arg(kForecastDays);
    // A negative index means there is no longest day to name, so the line is left out.
    if (s.longestDayIndex >= 0)
        text += QStringLiteral("<br>最長: %1　%2")
                    .arg(forecastDayText(s.longestDayIndex), formatDuration(s.longestHours));
    summary_->setText(text);
}

void ForecastWindow::openFromDialog() {
    const QString path =
        QFileDialog::getOpenFileName(this, QStringLiteral("日影分布予想ファイルを開く"), QString(),
                                     QStringLiteral("日影分布予想ファイル (*.bin);;すべてのファイル (*)"));
    if (path.isEmpty()) return;
    // openFile wants the path in the file system's encoding, while the unconverted QString serves
    // for the title and messages.
    openFileOrTell(QFile::encodeName(path).toStdString(), path);
}

void ForecastWindow::exportFromDialog() {
    if (!loaded_) return;
    const QString path =
        QFileDialog::getSaveFileName(this, QStringLiteral("エクスポート"), QStringLiteral("forecast.png"),
                                     QStringLiteral("PNG 画像 (*.png);;PDF (*.pdf);;CSV (*.csv)"));
    if (path.isEmpty()) return;
    // Starts from fresh options and copies only the ticks, so the day picked and the zoom on
    // screen are not passed to the export.
    ForecastChartOptions options;
    options.shown = shown_;
    options.withLegend = true;
    options.title = kTitle;
    QString error;
    if (writeForecastOutput(file_, path, options, error) != 0)
        QMessageBox::warning(this, kTitle, QStringLiteral("「%1」を書き出せません。\n%2").arg(path, error));
    else
        statusBar()->showMessage(QStringLiteral("「%1」に書き出しました").arg(path));
}

} // namespace solvane
