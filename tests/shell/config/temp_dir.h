#pragma once
// A temporary directory for one test, with helpers to write small files into it.

#include "platform/text.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace solvane::testing {

class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "solvane-test-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

    // Writes bytes as they are.
    std::string writeBytes(const std::string& name, const std::string& bytes) const {
        const std::string p = file(name);
        std::filesystem::create_directories(std::filesystem::path(p).parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    // Writes UTF-8 text converted to CP932, as the program's text files are.
    std::string write(const std::string& name, const std::string& utf8) const {
        return writeBytes(name, utf8ToCp932(utf8).value());
    }

private:
    std::string path_;
};

// CP932 bytes of a UTF-8 literal.
inline std::string sjis(const std::string& utf8) {
    return utf8ToCp932(utf8).value();
}

} // namespace solvane::testing
