#include "platform/files.h"

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace solvane {

std::string joinPath(std::string_view dir, std::string_view name) {
    if (dir.empty()) return std::string(name);
    std::string s(dir);
    if (s.back() != '/') s += '/';
    s += name;
    return s;
}

std::string joinPath(std::string_view dir, std::string_view base, std::string_view ext) {
    std::string name(base);
    name += '.';
    name += ext;
    return joinPath(dir, name);
}

std::optional<std::string> readWholeFile(const std::string& path) {
    File f(path, "rb");
    if (!f) return std::nullopt;
    std::string content;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f.get())) > 0) content.append(buffer, n);
    if (std::ferror(f.get())) return std::nullopt;
    return content;
}

int writeFileAtomically(const std::string& path, std::string_view content) {
    std::string temp = path + ".tmp";
    {
        File f(temp, "wb");
        if (!f) return -1;
        if (std::fwrite(content.data(), 1, content.size(), f.get()) != content.size() || !f.close()) {
            std::remove(temp.c_str());
            return -1;
        }
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        return -1;
    }
    return 0;
}

bool fileExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

long long fileSize(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return -1;
    return static_cast<long long>(st.st_size);
}

} // namespace solvane
