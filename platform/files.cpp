/*
 * Reads files whole, and changes them so that the result is flushed to the disk before success is
 * reported. Writes and appends share writeThrough, while renames, truncations and removals make
 * their own system calls; each change first passes checkFault, which counts it and lets the hook
 * refuse it. Atomic replacement is a durable write to a temporary file followed by a rename. The
 * multi-file commit adds a record: once that stands under its final name, the change counts as
 * made. The hook and the counter are shared by the whole process, and only the counter is atomic.
 */
#include "platform/files.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace solvane {
namespace {

// Built on first use, so changes made during static initialisation already find a constructed
// hook.
FileFaultHook& faultHook() {
    static FileFaultHook hook;
    return hook;
}

std::atomic<std::uint64_t> changes{0};

// Every change passes here first.
FileFault checkFault(FileChange change, const std::string& path) {
    // Counted before the hook decides, so refused changes raise the count too: a new count means
    // files may have changed, not that they did.
    changes.fetch_add(1, std::memory_order_relaxed);
    FileFaultHook& hook = faultHook();
    return hook ? hook(change, path) : FileFault{};
}

// "a/b.txt" gives "a", "/b.txt" gives "/" and "b.txt" gives ".", so the result can always be
// opened as a directory.
std::string directoryOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool writeAll(int fd, std::string_view content) {
    size_t done = 0;
    while (done < content.size()) {
        // write may take fewer bytes than asked, so each round continues from done.
        ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Writes content through a descriptor opened with flags, then flushes it to the disk.
bool writeThrough(const std::string& path, int flags, std::string_view content, FileChange change,
                  long long* oldSize) {
    FileFault fault = checkFault(change, path);
    // A plain refusal must return before open, because O_TRUNC would already empty the file. A
    // torn write goes on and still reports failure at the end.
    if (!fault.proceed && !fault.tornWrite) return false;
    int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    bool ok = true;
    if (oldSize) {
        // Only the append caller can ask for the size. O_APPEND places the data at the end
        // whatever the offset, so this seek just measures; if it fails, nothing is written.
        off_t end = ::lseek(fd, 0, SEEK_END);
        ok = end >= 0;
        *oldSize = end;
    }
    // Halves round down: of 7 bytes, 3 are written.
    if (!fault.proceed) content = content.substr(0, content.size() / 2);
    ok = ok && writeAll(fd, content) && ::fsync(fd) == 0;
    // close stands first so that the descriptor is released even when an earlier step failed.
    ok = ::close(fd) == 0 && ok;
    return ok && fault.proceed;
}

} // namespace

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
    // fread returns 0 both at the end and on an error; only ferror tells them apart. An empty file
    // gives an empty string, not nullopt.
    if (std::ferror(f.get())) return std::nullopt;
    return content;
}

std::optional<std::string> readBoundedFile(const std::string& path, long long maxBytes, std::string* error) {
    auto fail = [&](std::string why) -> std::optional<std::string> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return fail("no such file");
    // Checked before opening, since opening a FIFO could block. stat follows symbolic links, so a
    // link to a regular file passes.
    if (!S_ISREG(st.st_mode)) return fail("not a regular file");
    if (st.st_size > maxBytes) return fail("larger than " + std::to_string(maxBytes) + " bytes");
    File f(path, "rb");
    if (!f) return fail("cannot be opened");
    std::string content;
    char buffer[65536];
    size_t n;
    // The file may grow while it is read: the bound holds for what is read, too.
    while ((n = std::fread(buffer, 1, sizeof buffer, f.get())) > 0) {
        content.append(buffer, n);
        // Testing after each block keeps the content within maxBytes plus one buffer, however fast
        // the file grows.
        if (static_cast<long long>(content.size()) > maxBytes)
            return fail("larger than " + std::to_string(maxBytes) + " bytes");
    }
    if (std::ferror(f.get())) return fail("cannot be read");
    return content;
}

int writeFileAtomically(const std::string& path, std::string_view content) {
    std::string temp = path + ".tmp";
    // -1 can also mean that the rename took place but the directory flush failed; path then
    // already holds the new content.
    if (!writeFileDurably(temp, content) || !renameFile(temp, path)) {
        removeFile(temp);
        return -1;
    }
    return 0;
}

namespace {

// A slash would lead out of the directory, and a newline would split one name into two lines of
// the commit record.
bool plainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\n') == std::string::npos;
}

// Renames every "<name>.tmp" that is still there, then removes the record.
int applyFileCommit(const std::string& dir, const std::string& recordName, const std::string& record) {
    // For two files the record reads "files\na.dat\nb.dat\nend\n". The closing "end" line proves
    // that the list is complete.
    size_t pos = record.find('\n');
    if (pos == std::string::npos || record.compare(0, pos, "files") != 0) return -1;
    std::vector<std::string> names;
    bool ended = false;
    for (size_t start = pos + 1; start < record.size();) {
        size_t end = record.find('\n', start);
        if (end == std::string::npos) break;
        std::string name = record.substr(start, end - start);
        start = end + 1;
        if (name == "end") {
            ended = true;
            break;
        }
        // All names are checked before the first rename, so a bad one leaves every file in place.
        if (!plainName(name)) return -1;
        names.push_back(name);
    }
    if (!ended) return -1;
    for (const std::string& name : names) {
        const std::string temp = joinPath(dir, name + ".tmp");
        // A missing temporary file was renamed by an earlier, interrupted run; skipping it lets
        // the commit be repeated.
        if (fileExists(temp) && !renameFile(temp, joinPath(dir, name))) return -1;
    }
    // The record goes last: while a rename is outstanding, it is what allows the work to be
    // resumed.
    return removeFile(joinPath(dir, recordName)) ? 0 : -1;
}

} // namespace

int writeFilesTogether(const std::string& dir, const std::string& recordName,
                       const std::vector<std::pair<std::string, std::string>>& nameAndContent) {
    if (!plainName(recordName)) return -1;
    std::string record = "files\n";
    auto discard = [&] {
        for (const auto& [name, content] : nameAndContent) removeFile(joinPath(dir, name + ".tmp"));
        return -1;
    };
    for (const auto& [name, content] : nameAndContent) {
        // Every temporary file must be on the disk before the record exists, because the record
        // promises that they are whole.
        if (!plainName(name) || !writeFileDurably(joinPath(dir, name + ".tmp"), content)) return discard();
        record += name + "\n";
    }
    record += "end\n";
    const std::string recordPath = joinPath(dir, recordName);
    // A failed call may still have put the record in place, when only the directory flush failed.
    // The commit then stands, and the temporary files must be kept.
    if (writeFileAtomically(recordPath, record) != 0 && !fileExists(recordPath)) return discard();
    // From here on the change is made: renames that fail now are done by
    // finishInterruptedWrite later.
    applyFileCommit(dir, recordName, record);
    return 0;
}

int finishInterruptedWrite(const std::string& dir, const std::string& recordName,
                           const std::vector<std::string>& names) {
    const std::string recordPath = joinPath(dir, recordName);
    // The record comes before the leftovers: if it is complete, the temporary files are the new
    // content and must be renamed, not removed by the loop below.
    if (fileExists(recordPath)) {
        auto record = readWholeFile(recordPath);
        if (record && applyFileCommit(dir, recordName, *record) == 0) return 1;
        // An unreadable record was never written whole: the change did not happen.
        if (!removeFile(recordPath)) return -1;
    }
    int rc = 0;
    for (const std::string& name : names) {
        const std::string temp = joinPath(dir, name + ".tmp");
        if (!fileExists(temp)) continue;
        if (!removeFile(temp)) return -1;
        rc = 1;
    }
    // The record is itself staged as a ".tmp" file by writeFileAtomically, and names need not list
    // it.
    if (fileExists(recordPath + ".tmp") && !removeFile(recordPath + ".tmp")) return -1;
    return rc;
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

bool writeFileDurably(const std::string& path, std::string_view content) {
    return writeThrough(path, O_WRONLY | O_CREAT | O_TRUNC, content, FileChange::Write, nullptr);
}

bool appendFileDurably(const std::string& path, std::string_view content, long long* oldSize) {
    // A file that does not exist yet is created, and *oldSize becomes 0.
    return writeThrough(path, O_WRONLY | O_CREAT | O_APPEND, content, FileChange::Append, oldSize);
}

bool renameFile(const std::string& from, const std::string& to) {
    // The hook is given the target name, not the temporary one.
    if (!checkFault(FileChange::Rename, to).proceed) return false;
    if (std::rename(from.c_str(), to.c_str()) != 0) return false;
    return syncDirectoryOf(to);
}

bool truncateFile(const std::string& path, long long size) {
    if (!checkFault(FileChange::Truncate, path).proceed) return false;
    // Without O_CREAT a missing file is a failure here, not a new empty file.
    int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::ftruncate(fd, static_cast<off_t>(size)) == 0 && ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

bool removeFile(const std::string& path) {
    // A file that is not there causes no change, so it is neither counted nor shown to the hook.
    if (!fileExists(path)) return true;
    if (!checkFault(FileChange::Remove, path).proceed) return false;
    // ENOENT means that the file vanished after the check above, which is the wanted result.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return false;
    return syncDirectoryOf(path);
}

std::uint64_t fileChangeCount() {
    return changes.load(std::memory_order_relaxed);
}

bool syncDirectoryOf(const std::string& path) {
    int fd = ::open(directoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    // Some file systems refuse fsync on a directory; the rename has happened all the same.
    int rc = ::fsync(fd);
    bool ok = rc == 0 || errno == EINVAL || errno == EROFS;
    ::close(fd);
    return ok;
}

FileFaultHook setFileFaultHook(FileFaultHook hook) {
    // A moved-from std::function has an unspecified value, so the assignment that follows is
    // needed even when the new hook is empty.
    FileFaultHook old = std::move(faultHook());
    faultHook() = std::move(hook);
    return old;
}

} // namespace solvane
