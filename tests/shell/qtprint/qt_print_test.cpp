// The print commands' Qt side: a page printed on a printer writing PDF, with the view back
// afterwards, and the routes that un-grey the three commands.
#include "shell/qtprint/qt_print.h"

#include "platform/files.h"
#include "resources/command_ids.h"
#include "tests/interaction/screen_fixture.h"
#include "tests/fixtures/temp_dir.h"

#include <QApplication>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace solvane {
namespace {

// Both tests run on the fixture's screen, a sheet scale set in SetUp and a fresh temporary
// directory, so no printed file or print setting passes from one test to the next.
class QtPrintTest : public ::testing::Test, protected testing_support::ScreenFixture {
protected:
    void SetUp() override {
        setUpScreen();
        resetPrinting();
        RedrawServices s;
        s.selectionValid = [] { return 1; };
        setRedrawServices(s);
        registerPrintSteps();
        // Both tests later expect printScale() to be 2500, which rests on this width.
        setViewPhysicalWidth(0.32); // 1/2500
    }
    void TearDown() override {
        // The routes go first and the screen last, so the screen still stands while printing is
        // reset.
        clearCommandRoutes();
        resetPrinting();
        tearDownScreen();
    }
    testing::TempDir dir;
};

TEST_F(QtPrintTest, PageIsPrintedOnThePrinterAndTheViewComesBack) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(dir.file("page.pdf")));
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);

    const PrintPageMetrics page = printerPageMetrics(printer);
    EXPECT_GT(page.widthPixels, 0);
    // Dividing by 25.4 turns millimetres into inches, so this is pixels per inch; pixel and
    // millimetre widths must describe the same area to match the resolution.
    EXPECT_NEAR(page.widthPixels / (page.widthMm / 25.4), printer.resolution(), 2.0);
    // A4 is 210 mm wide and the margins take some of it. The two bounds also catch a page laid out
    // landscape, whose 297 mm side would be the width.
    EXPECT_LT(page.widthMm, 210.0);
    EXPECT_GT(page.widthMm, 150.0);

    ASSERT_EQ(printOnPrinter(printer), 0);
    EXPECT_DOUBLE_EQ(printScale(), 2500.0);
    // An unreadable file becomes an empty string and fails the next check, which accepts the
    // signature only at position 0.
    const std::string pdf = readWholeFile(dir.file("page.pdf")).value_or("");
    EXPECT_EQ(pdf.rfind("%PDF", 0), 0u);
    EXPECT_DOUBLE_EQ(viewTransform().viewWidth, testing_support::kAreaWidth);
    EXPECT_FALSE(printJobActive());
    EXPECT_FALSE(isPrinting());
}

TEST_F(QtPrintTest, PreviewDrawsThePageAndLeavesTheViewAsItWas) {
    int pages = 0;
    // The preview draws when shown; close it once it did.
    QTimer timer;
    // The preview blocks in its own event loop, so the timer must run before it opens. Ticks that
    // find no preview as the active modal window do nothing, and the next comes 50 ms later.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (auto* preview = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget())) {
            pages = static_cast<int>(preview->findChildren<QPrintPreviewWidget*>().front()->pageCount());
            preview->reject();
        }
    });
    timer.start(50);
    EXPECT_EQ(runPrintPreview(ui), CommandEnd::Redraw);
    EXPECT_EQ(pages, 1);
    EXPECT_DOUBLE_EQ(printScale(), 2500.0);
    EXPECT_DOUBLE_EQ(viewTransform().viewWidth, testing_support::kAreaWidth);
    EXPECT_EQ(areaSize().width, testing_support::kAreaWidth);
    EXPECT_FALSE(printJobActive());
}

} // namespace
} // namespace solvane
