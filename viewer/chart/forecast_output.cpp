/*
 * Writes a forecast as a table or as a painted chart, depending on the extension of the target
 * name. writeForecastOutput settles the kind first, sends CSV straight to writeFileAtomically, and
 * for the other two opens a QSaveFile that writePng or writePdf fills and commits. A return before
 * the commit leaves an existing target as it was, because QSaveFile writes to a temporary file
 * until then.
 */
#include "viewer/chart/forecast_output.h"

#include "platform/files.h"
#include "platform/qt/ui_font.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

namespace solvane {
namespace {

constexpr int kImageWidth = 1400;
constexpr int kImageRowHeight = 5;

QFont outputFont() {
    QFont font = japaneseUiFont(QFont(), 10);
    // A size in pixels replaces the point size, so the text keeps its proportion to the fixed
    // image width whatever the screen's resolution.
    font.setPixelSize(14);
    return font;
}

bool commit(QSaveFile& out, QString& error) {
    if (out.commit()) return true;
    error = QStringLiteral("書き込めません: %1").arg(out.errorString());
    return false;
}

int writePng(const ForecastFile& file, QSaveFile& out, const ForecastChartOptions& options, QString& error) {
    const QFont font = outputFont();
    const double chrome = ForecastChartLayout::chromeHeight(file, kImageWidth, font, options);
    // The image grows with its content: 183 rows of 5 pixels make 915, plus the title, labels and
    // legend measured for the same width and font.
    QImage image(kImageWidth, static_cast<int>(chrome) + kForecastDays * kImageRowHeight,
                 QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The block ends the painter before the image is saved.
        QPainter p(&image);
        p.setFont(font);
        paintForecastChart(p, QRectF(image.rect()), file, options);
    }
    if (!image.save(&out, "PNG")) {
        error = QStringLiteral("PNG を書き出せません");
        return -1;
    }
    return commit(out, error) ? 0 : -1;
}

int writePdf(const ForecastFile& file, QSaveFile& out, const ForecastChartOptions& options, QString& error) {
    QPdfWriter pdf(&out);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setPageMargins(QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter);
    pdf.setResolution(300);
    pdf.setTitle(options.title);
    QPainter p;
    if (!p.begin(&pdf)) {
        error = QStringLiteral("PDF を書き出せません");
        return -1;
    }
    QFont font = japaneseUiFont(QFont(), 9);
    p.setFont(font);
    // Here the page is fixed and the rows stretch to fill it. A4 less 12 mm on each side at 300
    // dpi is about 2200 by 3220 dots.
    paintForecastChart(p, QRectF(0, 0, pdf.width(), pdf.height()), file, options);
    // Ending the painter completes the PDF in out, so it must come before the commit.
    p.end();
    return commit(out, error) ? 0 : -1;
}

} // namespace

ForecastOutputKind forecastOutputKind(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("csv")) return ForecastOutputKind::Csv;
    if (suffix == QLatin1String("png")) return ForecastOutputKind::Png;
    if (suffix == QLatin1String("pdf")) return ForecastOutputKind::Pdf;
    return ForecastOutputKind::Unknown;
}

int writeForecastOutput(const ForecastFile& file, const QString& path, const ForecastChartOptions& options,
                        QString& error) {
    error.clear();
    const ForecastOutputKind kind = forecastOutputKind(path);
    if (kind == ForecastOutputKind::Unknown) {
        error = QStringLiteral("出力ファイルの拡張子は .csv、.png、.pdf のいずれかにしてください");
        return -1;
    }
    if (kind == ForecastOutputKind::Csv) {
        if (writeFileAtomically(QFile::encodeName(path).toStdString(), forecastCsv(file)) == 0) return 0;
        error = QStringLiteral("書き込めません");
        return -1;
    }
    // CSV has returned by now and needs no application object; drawing text does.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        error = QStringLiteral("図の出力には GUI アプリケーションが必要です");
        return -1;
    }
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)) {
        error = QStringLiteral("書き込めません: %1").arg(out.errorString());
        return -1;
    }
    return kind == ForecastOutputKind::Png ? writePng(file, out, options, error)
                                           : writePdf(file, out, options, error);
}

} // namespace solvane
