#pragma once
// The forecast written to a file: CSV (the table), PNG or PDF (the chart with its legend),
// chosen by the file name's extension. Files are replaced only once they are complete.

#include "viewer/chart/forecast_chart.h"

#include <QString>

namespace solvane {

enum class ForecastOutputKind { Csv, Png, Pdf, Unknown };
ForecastOutputKind forecastOutputKind(const QString& path);

// 0 on success; otherwise -1 with a message in error. A PNG or PDF needs a Qt GUI application.
int writeForecastOutput(const ForecastFile& file, const QString& path, const ForecastChartOptions& options,
                        QString& error);

} // namespace solvane
