/*
 * Turns one flat fuzz input into the files or lines a target needs, and keeps the scratch
 * directory they are written to. Splitting works on views of the input and copies each piece into
 * its own string. putFiles empties the directory before writing, while putFile adds to what is
 * there, so a target that needs several files calls freshDirectory once and then putFile for each.
 */
#include "fuzz/fuzz_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace solvane::fuzz {

std::vector<std::string> splitFiles(const std::uint8_t* data, size_t size, size_t count) {
    std::string_view in(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> parts;
    // Stops one short of count, so the last part takes the whole rest, further markers included:
    // with count 2, three contents joined by two markers give the first, then the other two still
    // joined.
    while (parts.size() + 1 < count) {
        const size_t at = in.find(kFileMarker);
        if (at == std::string_view::npos) break;
        parts.emplace_back(in.substr(0, at));
        in.remove_prefix(at + kFileMarker.size());
    }
    parts.emplace_back(in);
    // Pads with empty strings when markers are missing: with count 4 and one marker in the input,
    // two parts were found and two empty ones follow.
    parts.resize(count);
    return parts;
}

std::vector<std::string> splitLines(const std::uint8_t* data, size_t size) {
    std::vector<std::string> lines;
    std::string_view in(reinterpret_cast<const char*>(data), size);
    while (!in.empty()) {
        size_t end = in.find('\n');
        // Without a newline end is npos, and substr then takes all that is left; the check below
        // ends the loop before end + 1 could wrap to 0.
        std::string_view line = in.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.emplace_back(line);
        if (end == std::string_view::npos) break;
        in.remove_prefix(end + 1);
    }
    return lines;
}

const std::string& freshDirectory() {
    static const std::string dir = [] {
        const char* base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
        std::string pattern = std::string(base) + "/solvane-fuzz-XXXXXX";
        if (!::mkdtemp(pattern.data())) std::abort();
        // The directory goes with the process.
        static struct Remover {
            std::string path;
            ~Remover() {
                std::error_code ec;
                std::filesystem::remove_all(path, ec);
            }
        } remover{pattern};
        return pattern;
    }();
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        std::filesystem::remove_all(e.path(), ec);
    return dir;
}

std::string putFile(const std::string& dir, const std::string& name, std::string_view content) {
    const std::string path = dir + "/" + name;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size()));
    return path;
}

std::string putFiles(const std::vector<std::string>& names, const std::vector<std::string>& parts) {
    const std::string& dir = freshDirectory();
    for (size_t i = 0; i < names.size() && i < parts.size(); ++i) putFile(dir, names[i], parts[i]);
    return dir;
}

} // namespace solvane::fuzz
