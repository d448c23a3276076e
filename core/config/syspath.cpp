/*
 * Loads key=value lines into one shared record: three fixed directories and a list of the other
 * entries. readSystemPaths resets the record, cleans each line with normaliseLine and sorts the
 * pair by its key; lookupSystemPath then searches the list. Lookups return references into the
 * record, which a new read, a release or a reset can make invalid.
 */
#include "core/config/syspath.h"

#include "platform/module_state.h"

#include "core/config/fields.h"
#include "platform/text.h"

namespace solvane {
namespace {

SystemPaths g_paths;

const std::string kDot = ".";

char asciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Compares two CP932 strings ignoring the case of single-byte letters; the second byte of a
// two-byte character is compared exactly.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // The second byte of a two-byte character can have the value of an ASCII letter; folding
        // its case would make two different characters equal.
        if (isCp932LeadByte(static_cast<unsigned char>(a[i]))) {
            if (a[i] != b[i]) return false;
            if (i + 1 < a.size()) {
                ++i;
                if (a[i] != b[i]) return false;
            }
            continue;
        }
        if (asciiLower(a[i]) != asciiLower(b[i])) return false;
    }
    return true;
}

// Normalises one line: comment cut, trailing blanks removed, blanks before the first '=' and blanks
// directly after any '=' removed. Blanks inside a value stay.
std::string normaliseLine(std::string_view raw) {
    // A ';' cannot be the second byte of a CP932 character, as those start at 0x40, so a plain
    // byte search is enough.
    std::string line(raw.substr(0, raw.find(';')));
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
    std::string out;
    out.reserve(line.size());
    bool seenEquals = false;
    bool afterEquals = false;
    for (char c : line) {
        // As an example, " DEF PATH = ./a b ; x" ends up as "DEFPATH=./a b".
        if (c == ' ' && (!seenEquals || afterEquals)) continue;
        if (c == '=') {
            seenEquals = true;
            afterEquals = true;
        } else {
            afterEquals = false;
        }
        out += c;
    }
    return out;
}

} // namespace

int readSystemPaths(const std::string& path) {
    // Reset first, so a failed read leaves the paths at "." and no entries from before.
    resetSystemPaths();
    const auto lines = readTextLines(path, kSystemPathLineChars);
    if (!lines || lines->empty()) return -1;
    g_paths.entries.reserve(lines->size());
    for (const std::string& raw : *lines) {
        const std::string line = normaliseLine(raw);
        if (line.empty() || isCommentLine(line)) continue;
        // Only the first '=' separates; later ones stay in the value.
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = cutCp932(std::string_view(line).substr(0, eq), kSystemPathKeyBytes);
        std::string value = cutCp932(std::string_view(line).substr(eq + 1), kSystemPathValueBytes);
        // The fixed names go to their own fields and not to entries, so lookupSystemPath does not
        // find them. A repeated line replaces the earlier path.
        if (equalsIgnoringCase(key, "MAPPATH")) {
            g_paths.mapRoot = std::move(value);
        } else if (equalsIgnoringCase(key, "DEFPATH")) {
            g_paths.definitionDirectory = std::move(value);
        } else if (equalsIgnoringCase(key, "WORKPATH")) {
            g_paths.workDirectory = std::move(value);
        } else {
            g_paths.entries.push_back(SystemPathEntry{std::move(key), std::move(value)});
        }
    }
    g_paths.entryCount = static_cast<int>(g_paths.entries.size());
    return 0;
}

const std::string& lookupSystemPath(std::string_view name) {
    // The first of several equal keys wins.
    for (const SystemPathEntry& e : g_paths.entries)
        if (equalsIgnoringCase(e.key, name)) return e.value;
    return kDot;
}

const std::string& mapRoot() {
    return g_paths.mapRoot;
}
const std::string& definitionDirectory() {
    return g_paths.definitionDirectory;
}
const std::string& workDirectory() {
    return g_paths.workDirectory;
}
const SystemPaths& systemPaths() {
    return g_paths;
}

void releaseSystemPathEntries() {
    g_paths.entries.clear();
    g_paths.entries.shrink_to_fit();
    g_paths.entryCount = 0;
}

void resetSystemPaths() {
    g_paths = SystemPaths{};
}

namespace {
// Back to the state before start-up (tests run it around every case).
const StateReset kStateReset{"core/config paths", [] {
                                 resetSystemPaths();
                                 g_paths = SystemPaths{};
                             }};
} // namespace

} // namespace solvane
