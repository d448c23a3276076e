/*
 * Copies a data tree into a temporary directory, starts the engine inside it and hands out one
 * shared recording device. The work hangs on the static variables of startedEngine, so it runs on
 * the first call only. Later calls return the same device with what it has recorded so far, which
 * is why callers clear it after drawing.
 */
#include "fuzz/engine_start.h"

#include "core/startup/engine.h"
#include "engine/surface/surface.h"
#include "shell/wiring/modules.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace solvane::fuzz {
namespace {

struct TreeCopy {
    std::string path;
    ~TreeCopy() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
};

bool start(RecordingDevice& device) {
    static TreeCopy copy;
    const char* env = std::getenv("SOLVANE_FUZZ_TREE");
    const std::string source = env ? env : SOLVANE_FUZZ_TREE_DEFAULT;
    std::string pattern = "/tmp/solvane-fuzz-tree-XXXXXX";
    // mkdtemp replaces the six X characters in place, so from here on pattern holds the real
    // directory name.
    if (!::mkdtemp(pattern.data())) return false;
    copy.path = pattern;
    std::error_code ec;
    std::filesystem::copy(source, pattern + "/tree", std::filesystem::copy_options::recursive, ec);
    // The engine starts in its tree; the fuzzer's own folders are relative to where it started.
    const std::filesystem::path here = std::filesystem::current_path(ec);
    if (ec || ::chdir((pattern + "/tree").c_str()) != 0) return false;
    registerAllModules();
    const bool started = initEngine() == 0;
    std::filesystem::current_path(here, ec);
    if (!started || ec) return false;
    bindPaintDevice(&device);
    return true;
}

} // namespace

RecordingDevice& startedEngine() {
    static RecordingDevice device{640, 480};
    static const bool started = start(device);
    if (!started) std::abort();
    return device;
}

} // namespace solvane::fuzz
