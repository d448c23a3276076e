#pragma once
// Helpers of the fuzz targets: one scratch directory per process, and inputs that stand for
// several files at once.
//
// An input of several files is the files' contents joined by the marker "\n#FILE#\n"; a seed
// is made of the files of a data tree the same way (fuzz/make_seeds.sh). Missing parts are
// empty files, extra parts are ignored.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace solvane::fuzz {

inline constexpr std::string_view kFileMarker = "\n#FILE#\n";

// The input split into exactly `count` parts.
std::vector<std::string> splitFiles(const std::uint8_t* data, size_t size, size_t count);
// The input as lines (without their line ends).
std::vector<std::string> splitLines(const std::uint8_t* data, size_t size);

// An empty directory for this run (in /dev/shm when there is one); every call empties it.
const std::string& freshDirectory();
// Writes content as dir/name; the path.
std::string putFile(const std::string& dir, const std::string& name, std::string_view content);
// Writes the parts as the files names in a fresh directory; the directory.
std::string putFiles(const std::vector<std::string>& names, const std::vector<std::string>& parts);

} // namespace solvane::fuzz
