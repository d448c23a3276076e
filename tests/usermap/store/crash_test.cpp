// Crash injection: every store operation is stopped at each of its file changes in turn; after
// the start-up repair the layer must be exactly as it was before the operation or as it is
// after it. Also the torn states that an earlier version of the store left when it was killed.
#include "usermap/store/user_map.h"

#include "platform/files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace solvane {
namespace {

namespace fs = std::filesystem;
using Snapshot = std::map<std::string, std::string>;

std::vector<PlanePoint> ring(int n, double cx) {
    std::vector<PlanePoint> pts;
    for (int i = 0; i < n - 1; ++i) pts.push_back({cx + (i % 2 ? 3.0 : 5.0) * (i + 1), cx + i});
    pts.push_back(pts.front());
    return pts;
}

LineRecordHeader header(int style, const std::vector<PlanePoint>& pts) {
    return LineRecordHeader{style, 4, static_cast<std::int16_t>(pts.size()), 0};
}

PointRecord symbol(int n) {
    PointRecord r;
    r.first = 751;
    r.x = 100.0 + n;
    r.y = 200.0 + n;
    r.symbolNumber = static_cast<std::int16_t>(n);
    return r;
}

TextRecord text(int n) {
    TextRecord r;
    r.second = n;
    r.x = 10.0 * n;
    r.height = 7.5f;
    r.text = std::string("\x82\xa0", 2);
    return r;
}

// How the injected fault behaves from the k-th file change on.
enum class Fault {
    Crash,   // the k-th change is torn or not done, nothing after it reaches the disk
    FailOne, // only the k-th change fails (a full disk for a moment); the operation goes on
};

class CrashTest : public ::testing::Test {
protected:
    void SetUp() override {
        // In memory where the system offers it: the store flushes every change to the disk.
        const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string tmpl = (base / "usermap_crash_XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        setFileFaultHook(nullptr);
        fs::remove_all(dir);
    }
    void clear() {
        fs::remove_all(dir);
        fs::create_directory(dir);
    }
    Snapshot snapshot() const {
        Snapshot files;
        for (const auto& e : fs::directory_iterator(dir))
            files[e.path().filename().string()] = readWholeFile(e.path().string()).value_or("");
        return files;
    }
    void restore(const Snapshot& s) {
        clear();
        for (const auto& [name, content] : s) ASSERT_EQ(writeFileAtomically(dir + "/" + name, content), 0);
    }
    void put(const std::string& layer, const std::string& ext, const std::string& content) {
        ASSERT_EQ(writeFileAtomically(layerPath(dir, layer, ext), content), 0);
    }
    std::string get(const Snapshot& s, const std::string& layer, const std::string& ext) {
        auto it = s.find(layer + "." + ext);
        return it == s.end() ? std::string() : it->second;
    }

    // The number of file changes op makes from the state start.
    int changesOf(const Snapshot& start, const std::function<int()>& op) {
        restore(start);
        int changes = 0;
        setFileFaultHook([&](FileChange, const std::string&) {
            ++changes;
            return FileFault{};
        });
        op();
        setFileFaultHook(nullptr);
        return changes;
    }

    // Runs op from start with the fault at change k, then the start-up repair; expects the
    // files to be exactly start or after.
    void expectBeforeOrAfter(const Snapshot& start, const Snapshot& after, const std::function<int()>& op,
                             int k, Fault fault) {
        restore(start);
        int seen = 0;
        setFileFaultHook([&](FileChange change, const std::string&) {
            ++seen;
            if (fault == Fault::FailOne) return FileFault{seen != k, false};
            if (seen < k) return FileFault{};
            // The k-th write is torn halfway; every later change never happens.
            return FileFault{false,
                             seen == k && (change == FileChange::Write || change == FileChange::Append)};
        });
        op();
        setFileFaultHook(nullptr);
        recoverUserMapStore(dir);
        const Snapshot now = snapshot();
        EXPECT_TRUE(now == start || now == after)
            << "fault at change " << k << " of " << changesOf(start, op);
    }

    // Every k for both fault kinds.
    void crashEverywhere(const Snapshot& start, const std::function<int()>& op) {
        restore(start);
        ASSERT_EQ(op(), 0);
        const Snapshot after = snapshot();
        ASSERT_NE(after, start);
        const int n = changesOf(start, op);
        ASSERT_GT(n, 0);
        for (int k = 1; k <= n; ++k) {
            SCOPED_TRACE(k);
            expectBeforeOrAfter(start, after, op, k, Fault::Crash);
            expectBeforeOrAfter(start, after, op, k, Fault::FailOne);
        }
    }

    std::string dir;
};

TEST_F(CrashTest, EveryStoreOperationIsWholeOrNotAtAll) {
    // One layer of each geometry type with a deleted record, keys and heights.
    ASSERT_EQ(usermap::createLayerSummary(dir, "cg2srf", kGeometryLine), 0);
    for (int i = 1; i <= 3; ++i) {
        const auto pts = ring(4 + i, i);
        ASSERT_EQ(usermap::appendLineRecord(dir, "cg2srf", header(i, pts), pts), 0);
        ASSERT_EQ(usermap::appendKeyRecord(dir, "cg2srf", i, "K" + std::to_string(i)), 0);
    }
    put("cg2srf", "hgt", std::string(12, '\x05'));
    ASSERT_EQ(usermap::createLayerSummary(dir, "Usym", kGeometryPoint), 0);
    ASSERT_EQ(usermap::createLayerSummary(dir, "Utext", kGeometryText), 0);
    for (int i = 1; i <= 3; ++i) {
        ASSERT_EQ(usermap::appendPointRecord(dir, "Usym", symbol(i)), 0);
        ASSERT_EQ(usermap::appendTextRecord(dir, "Utext", text(i)), 0);
    }
    for (const char* layer : {"cg2srf", "Usym", "Utext"}) ASSERT_EQ(usermap::markDeleted(dir, layer, 2), 0);
    const Snapshot start = snapshot();

    const auto grown = ring(9, 50), shrunk = ring(3, 60);
    struct Op {
        const char* name;
        std::function<int()> run;
        std::function<void()> prepare = nullptr; // brings the common start into this operation's start
    };
    const Op ops[] = {
        {"append line", [&] { return usermap::appendLineRecord(dir, "cg2srf", header(7, grown), grown); }},
        {"append point", [&] { return usermap::appendPointRecord(dir, "Usym", symbol(9)); }},
        {"append text", [&] { return usermap::appendTextRecord(dir, "Utext", text(9)); }},
        {"append key", [&] { return usermap::appendKeyRecord(dir, "cg2srf", 4, "K4"); }},
        {"new layer", [&] { return usermap::createLayerSummary(dir, "Uarrow", kGeometryLine); }},
        {"first record of a new layer",
         [&] { return usermap::appendLineRecord(dir, "Uarrow", header(1, shrunk), shrunk); },
         [&] { ASSERT_EQ(usermap::createLayerSummary(dir, "Uarrow", kGeometryLine), 0); }},
        {"replace line, larger",
         [&] { return usermap::replaceLineRecord(dir, "cg2srf", 1, header(8, grown), grown); }},
        {"replace line, smaller",
         [&] { return usermap::replaceLineRecord(dir, "cg2srf", 3, header(8, shrunk), shrunk); }},
        {"replace point", [&] { return usermap::replaceFixedRecord(dir, "Usym", 3, symbol(8)); }},
        {"replace text", [&] { return usermap::replaceFixedRecord(dir, "Utext", 1, text(8)); }},
        {"replace key", [&] { return usermap::replaceKeyRecord(dir, "cg2srf", 2, 5, "K5"); }},
        {"delete", [&] { return usermap::markDeleted(dir, "Usym", 1); }},
        {"restore", [&] { return usermap::markRestored(dir, "Utext", 2); }},
        {"purge line layer", [&] { return usermap::purgeLayer(dir, "cg2srf", kGeometryLine); }},
        {"purge point layer", [&] { return usermap::purgeLayer(dir, "Usym", kGeometryPoint); }},
        {"purge text layer", [&] { return usermap::purgeLayer(dir, "Utext", kGeometryText); }},
        {"purge of a layer without live records",
         [&] { return usermap::purgeLayer(dir, "Usym", kGeometryPoint); },
         [&] {
             for (int r : {1, 3}) ASSERT_EQ(usermap::markDeleted(dir, "Usym", r), 0);
         }},
    };
    for (const Op& op : ops) {
        SCOPED_TRACE(op.name);
        restore(start);
        if (op.prepare) op.prepare();
        crashEverywhere(snapshot(), op.run);
    }
}

// What an earlier version of the store left when it was killed in the middle of a purge: it
// renamed the compacted files one by one without a commit record, the summary last.
TEST_F(CrashTest, PurgeTornBetweenItsRenamesIsCompletedAtStartUp) {
    ASSERT_EQ(usermap::createLayerSummary(dir, "Utext", kGeometryText), 0);
    for (int i = 1; i <= 61; ++i) ASSERT_EQ(usermap::appendTextRecord(dir, "Utext", text(i)), 0);
    ASSERT_EQ(usermap::createLayerSummary(dir, "Usurf", kGeometryLine), 0);
    for (int i = 1; i <= 4; ++i) {
        const auto pts = ring(4 + i, i);
        ASSERT_EQ(usermap::appendLineRecord(dir, "Usurf", header(i, pts), pts), 0);
    }
    for (int r : {7, 30, 31}) ASSERT_EQ(usermap::markDeleted(dir, "Utext", r), 0);
    ASSERT_EQ(usermap::markDeleted(dir, "Usurf", 2), 0);
    ASSERT_EQ(usermap::markDeleted(dir, "Utext", 40), 0);
    ASSERT_EQ(usermap::markRestored(dir, "Utext", 40), 0);
    const Snapshot before = snapshot();
    ASSERT_EQ(usermap::purgeLayer(dir, "Utext", kGeometryText), 0);
    ASSERT_EQ(usermap::purgeLayer(dir, "Usurf", kGeometryLine), 0);
    const Snapshot after = snapshot();
    ASSERT_EQ(readLayerCount(dir, "Utext", kGeometryText), 58);

    struct Torn {
        const char* name;
        std::map<std::string, std::string>
            files; // layer.ext -> "before", "after" or "temp" (the new content under its temporary name)
    };
    const Torn torn[] = {
        {"text data renamed, flags not",
         {{"Utext.tfg", "after"}, {"Utext.afg", "before"}, {"Utext.qfg", "temp"}, {"Utext.sum", "before"}}},
        {"everything renamed but the summary",
         {{"Utext.tfg", "after"}, {"Utext.afg", "after"}, {"Utext.sum", "before"}}},
        {"lines renamed, offsets and flags not",
         {{"Usurf.lin", "after"},
          {"Usurf.lfp", "before"},
          {"Usurf.qfp", "temp"},
          {"Usurf.afg", "before"},
          {"Usurf.qfg", "temp"},
          {"Usurf.sum", "before"}}},
        {"nothing renamed yet", {{"Utext.qtf", "temp"}, {"Utext.qfg", "temp"}}},
    };
    const std::map<std::string, std::string> tempOf = {{"qfg", "afg"}, {"qfp", "lfp"}, {"qtf", "tfg"}};
    for (const Torn& t : torn) {
        SCOPED_TRACE(t.name);
        Snapshot state = before;
        bool renamed = false;
        for (const auto& [file, which] : t.files) {
            const std::string layer = file.substr(0, file.find('.'));
            const std::string ext = file.substr(file.find('.') + 1);
            if (which == "after") {
                state[file] = after.at(file);
                renamed = true;
            } else if (which == "temp") {
                state[file] = after.at(layer + "." + tempOf.at(ext));
            }
        }
        restore(state);
        const auto report = recoverUserMapStore(dir);
        EXPECT_FALSE(report.empty());
        Snapshot expected = before;
        if (renamed)
            for (const char* ext : {"tfg", "afg", "sum", "lin", "lfp"}) {
                const std::string layer = t.files.begin()->first.substr(0, t.files.begin()->first.find('.'));
                expected[layer + "." + ext] = get(after, layer, ext);
                if (expected[layer + "." + ext].empty()) expected.erase(layer + "." + ext);
            }
        EXPECT_EQ(snapshot(), expected);
    }
}

// An earlier version renamed "lin" and then "lfp" of a replacement: stopped in between, the
// next append trusted the stale offsets and cut a valid record.
TEST_F(CrashTest, ReplacementTornBetweenItsRenamesGetsItsOffsetsBack) {
    const auto r1 = ring(5, 1), r2 = ring(5, 30), grown = ring(9, 70);
    ASSERT_EQ(usermap::createLayerSummary(dir, "Uhome", kGeometryLine), 0);
    ASSERT_EQ(usermap::appendLineRecord(dir, "Uhome", header(1, r1), r1), 0);
    ASSERT_EQ(usermap::appendLineRecord(dir, "Uhome", header(2, r2), r2), 0);
    const Snapshot before = snapshot();
    ASSERT_EQ(usermap::replaceLineRecord(dir, "Uhome", 1, header(3, grown), grown), 0);
    const Snapshot after = snapshot();
    for (const bool tempLeft : {true, false}) {
        SCOPED_TRACE(tempLeft);
        Snapshot state = after;
        state["Uhome.lfp"] = before.at("Uhome.lfp");
        if (tempLeft) state["Uhome.qfp"] = after.at("Uhome.lfp");
        restore(state);
        EXPECT_FALSE(recoverUserMapStore(dir).empty());
        EXPECT_EQ(snapshot(), after);
        const auto r3 = ring(4, 90);
        ASSERT_EQ(usermap::appendLineRecord(dir, "Uhome", header(4, r3), r3), 0);
        LineRecordHeader h;
        std::vector<PlanePoint> pts;
        ASSERT_EQ(readLineRecord(dir, "Uhome", 2, h, pts), 0);
        EXPECT_EQ(pts, r2);
        ASSERT_EQ(readLineRecord(dir, "Uhome", 3, h, pts), 0);
        EXPECT_EQ(pts, r3);
    }
}

// The program's start-up step repairs the store before anything reads it.
TEST_F(CrashTest, StartUpRepairsTheStore) {
    ASSERT_EQ(usermap::createLayerSummary(dir, "cg7sym", kGeometryPoint), 0);
    for (int i = 1; i <= 3; ++i) ASSERT_EQ(usermap::appendPointRecord(dir, "cg7sym", symbol(i)), 0);
    put("cg7sym", "afg", std::string(2, '\0')); // the last flag never arrived
    ASSERT_EQ(initUserMap(dir), 0);
    EXPECT_EQ(readLayerCount(dir, "cg7sym", kGeometryPoint), 2);
    EXPECT_EQ(fileSize(layerPath(dir, "cg7sym", "pnt")), 2 * kPointRecordSize);
    releaseUserMap();
}

// The start-up repair of a consistent store changes nothing and reports nothing.
TEST_F(CrashTest, RepairLeavesAConsistentStoreAlone) {
    ASSERT_EQ(usermap::createLayerSummary(dir, "Usym", kGeometryPoint), 0);
    ASSERT_EQ(usermap::appendPointRecord(dir, "Usym", symbol(1)), 0);
    ASSERT_EQ(usermap::createLayerSummary(dir, "cg4txt", kGeometryText), 0);
    put("notes", "txt", "not a layer");
    const Snapshot before = snapshot();
    EXPECT_TRUE(recoverUserMapStore(dir).empty());
    EXPECT_EQ(snapshot(), before);
}

} // namespace
} // namespace solvane
