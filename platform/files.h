#pragma once
// Paths and files. Every file name joined to a directory goes through joinPath.
// Files are opened and closed within one operation.
//
// Every change to a file that the program keeps (whole-file writes, appends, renames,
// truncations, removals) goes through the functions below, so that a test can stop the
// program's writes at any one of them (setFileFaultHook).

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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
// The whole content of a regular file of at most maxBytes bytes; otherwise nullopt with the
// reason in *error ("no such file", "not a regular file", "larger than N bytes", ...).
std::optional<std::string> readBoundedFile(const std::string& path, long long maxBytes, std::string* error);
// Writes content to a temporary file beside path, flushes it to the disk and renames it into
// place, then flushes the directory: after a crash the file holds either its old or its new
// content. 0 or -1.
int writeFileAtomically(const std::string& path, std::string_view content);
// Several files of one directory written as one change: each is written beside its target
// ("<name>.tmp") and flushed, then the commit record recordName lists them, then they are
// renamed into place and the record is removed. A crash leaves either the old files or, once
// finishInterruptedWrite has run, all the new ones. Names are plain file names in dir. 0 once
// the record is written (renames that fail then are left to finishInterruptedWrite), or -1
// when nothing changed.
int writeFilesTogether(const std::string& dir, const std::string& recordName,
                       const std::vector<std::pair<std::string, std::string>>& nameAndContent);
// Completes a change whose commit record is there, or removes the temporary files of one that
// was not committed (names: the files such a change writes). Readers call it before reading.
// 1 when it completed or discarded something, 0 when there was nothing to do, -1 on failure.
int finishInterruptedWrite(const std::string& dir, const std::string& recordName,
                           const std::vector<std::string>& names);
bool fileExists(const std::string& path);
// Size of a file in bytes, or -1.
long long fileSize(const std::string& path);

// ---- Changes to kept files ----
// All return true on success. "Durable" means flushed to the disk before returning.

// Creates or replaces path with content, durably (not atomic: see writeFileAtomically).
bool writeFileDurably(const std::string& path, std::string_view content);
// Appends content durably; *oldSize receives the size before the append.
bool appendFileDurably(const std::string& path, std::string_view content, long long* oldSize = nullptr);
// rename(2), then the directory is flushed.
bool renameFile(const std::string& from, const std::string& to);
// Cuts (or extends with zeros) a file to size bytes, durably.
bool truncateFile(const std::string& path, long long size);
// Removes a file; a file that is not there counts as removed.
bool removeFile(const std::string& path);
// Flushes the directory that holds path (its entries: created, renamed, removed files).
bool syncDirectoryOf(const std::string& path);
// Counts the changes started through the functions above (and writeFileAtomically,
// writeFilesTogether): readers that keep what they learnt of files compare it to know when the
// program may have changed them.
std::uint64_t fileChangeCount();

// ---- Fault injection (tests and the kill loop) ----

enum class FileChange { Write, Append, Rename, Truncate, Remove };
// Called before every change above with its kind and target path. Returning false fails the
// call without touching the file; a hook may also end the process. A write or append that the
// hook refuses with tornWrite set writes the first half of its content first (a crash in the
// middle of the write).
struct FileFault {
    bool proceed = true;
    bool tornWrite = false;
};
using FileFaultHook = std::function<FileFault(FileChange, const std::string& path)>;
// Sets the hook (an empty function clears it); returns the previous one.
FileFaultHook setFileFaultHook(FileFaultHook hook);

} // namespace solvane
