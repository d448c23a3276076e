#include "shell/window/qt_ui.h"

#include "platform/files.h"
#include "tests/fixtures/temp_dir.h"

#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>

namespace solvane {
namespace {

namespace fs = std::filesystem;

// The map program starts its forecast viewer by the bare name "Varivaro.exe": it must be found
// in the current directory (the data tree), also when it is a link to the built viewer.
TEST(QtUiStartProgram, FindsABareNameInTheCurrentDirectory) {
    testing::TempDir dir;
    const fs::path viewer = fs::path(dir.path()) / "viewer-program";
    dir.writeBytes("viewer-program", "#!/bin/sh\necho \"$#\" > started.txt\n");
    fs::permissions(viewer, fs::perms::owner_all);
    fs::create_symlink(viewer, fs::path(dir.path()) / "Varivaro.exe");
    const fs::path before = fs::current_path();
    fs::current_path(dir.path());

    QtUi ui;
    EXPECT_EQ(ui.startProgram("Varivaro.exe", {}), 0);
    const fs::path started = fs::path(dir.path()) / "started.txt";
    EXPECT_TRUE(QTest::qWaitFor([&] { return fs::exists(started) && fs::file_size(started) > 0; }, 10000));
    EXPECT_EQ(readWholeFile(started.string()), "0\n"); // no argument

    fs::remove(fs::path(dir.path()) / "Varivaro.exe");
    EXPECT_EQ(ui.startProgram("Varivaro.exe", {}), -1);
    fs::current_path(before);
}

} // namespace
} // namespace solvane
