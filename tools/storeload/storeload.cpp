// solvane-storeload: drives the user-map store the way the editing commands do, so that it can
// be killed at any moment, and checks afterwards that no committed object was lost and no
// unfinished one came back.
//
//   solvane-storeload run WORK SEED     repairs the store as start-up does, then runs random
//                                       operations until it is killed
//   solvane-storeload check WORK        repairs the store, compares it with the model; prints
//                                       "ok", "lost" or "resurrected" and the operation count
//
// WORK holds the store ("store/"), the journal of the operations ("journal": "begin N OP" is
// flushed before an operation starts, "done N" after it returned) and the model ("model/": the
// same operations replayed without interruption, up to the last one known to be complete).
// The state after a kill must equal the model before or after the operation that was running.

#include "engine/layerfile/layer_file.h"
#include "platform/files.h"
#include "usermap/store/user_map.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace solvane {
namespace {

namespace fs = std::filesystem;

struct LayerSpec {
    const char* name;
    int type;
    bool keys;
};
const LayerSpec kLayers[] = {{"Usurf", kGeometryLine, false},
                             {"Usym", kGeometryPoint, false},
                             {"Utext", kGeometryText, false},
                             {"cg1srf", kGeometryLine, true}};

// One operation, as the journal writes it: "<kind> <layer index> <a> <b>".
struct Op {
    std::string kind; // append, replace, delete, restore, purge
    int layer = 0;
    int a = 0; // record number (replace, delete, restore)
    int b = 0; // the seed of the record's content
};

std::string encode(const Op& op) {
    return op.kind + " " + std::to_string(op.layer) + " " + std::to_string(op.a) + " " + std::to_string(op.b);
}

bool decode(std::istringstream& in, Op& op) {
    return static_cast<bool>(in >> op.kind >> op.layer >> op.a >> op.b) && op.layer >= 0 && op.layer < 4;
}

std::vector<PlanePoint> shape(int seed) {
    const int n = 3 + seed % 20;
    std::vector<PlanePoint> pts;
    for (int i = 0; i < n; ++i) pts.push_back({seed + i * 1.5, seed * 0.5 - i});
    pts.push_back(pts.front());
    return pts;
}

int applyOp(const std::string& dir, const Op& op) {
    const LayerSpec& l = kLayers[op.layer];
    if (op.kind == "append") {
        if (!usermap::layerExists(dir, l.name) && usermap::createLayerSummary(dir, l.name, l.type) < 0)
            return -1;
        int rc = 0;
        if (l.type == kGeometryLine) {
            const auto pts = shape(op.b);
            rc = usermap::appendLineRecord(dir, l.name, {op.b, 4, static_cast<std::int16_t>(pts.size()), 0},
                                           pts);
        } else if (l.type == kGeometryPoint) {
            PointRecord r;
            r.second = op.b;
            r.x = op.b;
            rc = usermap::appendPointRecord(dir, l.name, r);
        } else {
            TextRecord r;
            r.second = op.b;
            r.text = "\x82\xa0";
            rc = usermap::appendTextRecord(dir, l.name, r);
        }
        // As the category input does: a new object gets an empty key.
        if (rc == 0 && l.keys) rc = usermap::appendKeyRecord(dir, l.name, 0, "");
        return rc;
    }
    if (op.kind == "replace") {
        if (l.type == kGeometryLine) {
            const auto pts = shape(op.b);
            return usermap::replaceLineRecord(dir, l.name, op.a,
                                              {op.b, 5, static_cast<std::int16_t>(pts.size()), 0}, pts);
        }
        if (l.type == kGeometryPoint) {
            PointRecord r;
            r.second = -op.b;
            return usermap::replaceFixedRecord(dir, l.name, op.a, r);
        }
        TextRecord r;
        r.second = -op.b;
        return usermap::replaceFixedRecord(dir, l.name, op.a, r);
    }
    if (op.kind == "key")
        return usermap::replaceKeyRecord(dir, l.name, op.a, op.b, "K" + std::to_string(op.b));
    if (op.kind == "delete") return usermap::markDeleted(dir, l.name, op.a);
    if (op.kind == "restore") return usermap::markRestored(dir, l.name, op.a);
    if (op.kind == "purge") return usermap::purgeLayer(dir, l.name, l.type);
    return -1;
}

// What the readers see: every record with its flag, and the key records.
std::string view(const std::string& dir) {
    std::ostringstream out;
    for (const LayerSpec& l : kLayers) {
        out << l.name << ":";
        auto flag = [&](std::int8_t f) { out << (isLiveFlag(f) ? " L" : " D"); };
        if (l.type == kGeometryLine)
            readLineLayer(
                dir, l.name, RecordFilter::All,
                [&](int, std::int8_t f, const LineRecordHeader& h, const PlanePoint* p) {
                    flag(f);
                    out << h.first << "/" << h.second << "/" << h.pointCount << "/" << p[0].x;
                    return true;
                },
                kUserLayerLimits);
        else if (l.type == kGeometryPoint)
            readPointLayer(dir, l.name, RecordFilter::All, [&](int, std::int8_t f, const PointRecord& r) {
                flag(f);
                out << r.second;
                return true;
            });
        else
            readTextLayer(dir, l.name, RecordFilter::All, [&](int, std::int8_t f, const TextRecord& r) {
                flag(f);
                out << r.second;
                return true;
            });
        // Keys beside their objects; an object without a key record has the empty key.
        std::vector<KeyRecord> keys;
        if (l.keys) {
            readKeyRecords(dir, l.name, keys);
            keys.resize(std::max(keys.size(), static_cast<size_t>(readLayerCount(dir, l.name, l.type))));
            for (const KeyRecord& k : keys) out << " k" << k.keyNumber << k.keyText;
        }
        out << "\n";
    }
    return out.str();
}

int liveCount(const std::string& v) {
    int n = 0;
    for (size_t at = v.find(" L"); at != std::string::npos; at = v.find(" L", at + 1)) ++n;
    return n;
}

void appendLine(const std::string& path, const std::string& line) {
    appendFileDurably(path, line + "\n");
}

int run(const std::string& work, unsigned seed) {
    const std::string store = work + "/store", journal = work + "/journal";
    fs::create_directories(store);
    recoverUserMapStore(store);
    std::mt19937 rng(seed);
    long n = 0;
    if (auto j = readWholeFile(journal)) n = static_cast<long>(std::count(j->begin(), j->end(), '\n'));
    for (;; ++n) {
        Op op;
        op.layer = static_cast<int>(rng() % 4);
        const int count = readLayerCount(store, kLayers[op.layer].name, kLayers[op.layer].type);
        const unsigned pick = rng() % 100;
        op.kind = pick < 45   ? "append"
                  : pick < 65 ? "delete"
                  : pick < 75 ? "restore"
                  : pick < 95 ? "replace"
                              : "purge";
        op.a = 1 + static_cast<int>(rng() % static_cast<unsigned>(std::max(count, 1)));
        op.b = static_cast<int>(rng() % 100000);
        appendLine(journal, "begin " + std::to_string(n) + " " + encode(op));
        const int rc = applyOp(store, op);
        appendLine(journal, "done " + std::to_string(n) + " " + std::to_string(rc));
    }
}

int check(const std::string& work) {
    const std::string store = work + "/store", model = work + "/model", journal = work + "/journal";
    const std::string state = work + "/model.position";
    fs::create_directories(model);
    recoverUserMapStore(store);
    const std::string text = readWholeFile(journal).value_or("");
    long position = std::atol(readWholeFile(state).value_or("0").c_str());
    // Replays what the model has not seen: whole operations, and the last begun one apart.
    std::istringstream in(text.substr(std::min<size_t>(static_cast<size_t>(position), text.size())));
    std::string line;
    std::vector<std::pair<Op, bool>> ops; // operation, finished
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string what;
        long number = 0;
        words >> what >> number;
        if (what == "begin") {
            Op op;
            if (!decode(words, op)) break; // a torn last line: the operation never started
            ops.push_back({op, false});
        } else if (what == "done" && !ops.empty()) {
            ops.back().second = true;
        } else if (what == "resolved" && !ops.empty()) {
            std::string how;
            words >> how;
            if (how == "applied")
                ops.back().second = true;
            else
                ops.pop_back();
        }
    }
    for (const auto& [op, finished] : ops)
        if (finished) applyOp(model, op);
    const std::string before = view(model), now = view(store);
    std::string verdict = "ok";
    std::string resolution;
    if (!ops.empty() && !ops.back().second) {
        // The operation that was running: the store holds its state before or after it.
        const std::string copy = work + "/model.before";
        fs::remove_all(copy);
        fs::copy(model, copy, fs::copy_options::recursive);
        applyOp(model, ops.back().first);
        const std::string after = view(model);
        if (now == after) {
            resolution = "resolved 0 applied";
        } else {
            fs::remove_all(model);
            fs::rename(copy, model);
            resolution = "resolved 0 discarded";
            if (now != before) verdict = liveCount(now) < liveCount(before) ? "lost" : "resurrected";
        }
        fs::remove_all(copy);
    } else if (now != before) {
        verdict = liveCount(now) < liveCount(before) ? "lost" : "resurrected";
    }
    if (!resolution.empty()) appendLine(journal, resolution);
    const std::string all = readWholeFile(journal).value_or("");
    writeFileAtomically(state, std::to_string(all.size()));
    long operations = 0;
    for (size_t at = all.find("\ndone "); at != std::string::npos; at = all.find("\ndone ", at + 1))
        ++operations;
    std::printf("%s %ld\n", verdict.c_str(), operations);
    if (verdict != "ok") std::fprintf(stderr, "expected:\n%s\nfound:\n%s\n", before.c_str(), now.c_str());
    return verdict == "ok" ? 0 : 1;
}

} // namespace
} // namespace solvane

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "run" && argc == 4)
        return solvane::run(argv[2], static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10)));
    if (mode == "check" && argc == 3) return solvane::check(argv[2]);
    std::fprintf(stderr, "usage: solvane-storeload run WORK SEED | check WORK\n");
    return 2;
}
