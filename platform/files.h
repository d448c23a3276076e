#pragma once
// Paths and files. Every file name joined to a directory goes through joinPath.
// Files are opened and closed within one operation.

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace solvane {

// "dir/name"; an empty dir gives name alone. Values from the path file are used as given.
std::string joinPath(std::string_view dir, std::string_view name);
// "dir/base.ext".
std::string joinPath(std::string_view dir, std::string_view base, std::string_view ext);

// Owns a FILE*; closes it on destruction.
class File {
public:
    File() = default;
    File(const std::string& path, const char* mode) : f_(std::fopen(path.c_str(), mode)) {}
    ~File() { close(); }
    File(File&& o) noexcept : f_(o.f_) { o.f_ = nullptr; }
    File& operator=(File&& o) noexcept {
        if (this != &o) {
            close();
            f_ = o.f_;
            o.f_ = nullptr;
        }
        return *this;
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    explicit operator bool() const { return f_ != nullptr; }
    std::FILE* get() const { return f_; }
    // Returns false when flushing or closing failed.
    bool close() {
        bool ok = true;
        if (f_) ok = std::fclose(f_) == 0;
        f_ = nullptr;
        return ok;
    }

private:
    std::FILE* f_ = nullptr;
};

// The whole content of a file, or nullopt when it cannot be read.
std::optional<std::string> readWholeFile(const std::string& path);
// Writes content to a temporary file beside path and renames it into place. 0 or -1.
int writeFileAtomically(const std::string& path, std::string_view content);
bool fileExists(const std::string& path);
// Size of a file in bytes, or -1.
long long fileSize(const std::string& path);

} // namespace solvane
