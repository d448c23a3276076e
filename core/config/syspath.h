#pragma once
// The path file "syspath.def": the three fixed directories and the named entries (key=value lines).

#include <string>
#include <string_view>
#include <vector>

namespace solvane {

inline constexpr size_t kSystemPathKeyBytes = 40;    // longest key kept
inline constexpr size_t kSystemPathValueBytes = 100; // longest value kept
inline constexpr size_t kSystemPathLineChars = 127;  // longest line read

struct SystemPathEntry {
    std::string key;   // CP932, at most 40 bytes
    std::string value; // CP932, at most 100 bytes
};

struct SystemPaths {
    std::string mapRoot = ".";             // MAPPATH
    std::string definitionDirectory = "."; // DEFPATH
    std::string workDirectory = ".";       // WORKPATH (export commands append file names directly)
    std::vector<SystemPathEntry> entries;  // every other key=value line, in file order
    int entryCount = 0;
};

// Reads the path file (normally "syspath.def" in the current directory) into the module state.
// The three paths start as "."; returns -1 when the file cannot be opened or holds no line at all.
int readSystemPaths(const std::string& path = "syspath.def");

// Value of the named entry whose key equals name ignoring ASCII case, else ".".
const std::string& lookupSystemPath(std::string_view name);

const std::string& mapRoot();
const std::string& definitionDirectory();
const std::string& workDirectory();
const SystemPaths& systemPaths();

// Frees the named entries (shutdown); the three paths are kept.
void releaseSystemPathEntries();
// Back to the initial state: paths ".", no entries (for tests and a second start-up).
void resetSystemPaths();

} // namespace solvane
