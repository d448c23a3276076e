/*
 * Lets one command save the map in one of three formats, and sets up the commands of the
 * conversion. runExportAs asks for a file, settles the format from the filter and the typed name,
 * and hands the path to the exporter of that format, which does its own asking and reporting. The
 * two register functions pass the set-up on to the range, PostScript and metafile modules.
 */
#include "output/commands/output_commands.h"

#include "output/emf/emf_export.h"
#include "output/eps/eps_export.h"
#include "output/range/conversion_range.h"
#include "resources/command_ids.h"

#include <cctype>
#include <string>
#include <vector>

namespace solvane {

void registerOutputSteps() {
    registerRangeSteps();
}

namespace {

enum class ExportKind { PostScript, FixedPostScript, Metafile };

// Only the end of s is folded to lower case, so tail must be given in lower case: "MAP.EPS"
// matches ".eps".
bool endsWith(const std::string& s, const char* tail) {
    const std::string t(tail);
    if (s.size() < t.size()) return false;
    std::string end = s.substr(s.size() - t.size());
    for (char& c : end) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return end == t;
}

} // namespace

CommandEnd runExportAs(Ui& ui) {
    static const std::vector<std::string> filters = {
        "ポストスクリプト (*.eps)", "定型ポストスクリプト (*.xps)", "拡張メタファイル (*.emf)"};
    int filter = 0;
    std::string path =
        ui.chooseSaveFile("名前を付けて書出", postScriptPath(EpsFormat::Drawing), filters, filter);
    // An empty path means there is no file to write, and the command ends before an exporter runs.
    if (path.empty()) return CommandEnd::RefreshMetrics;
    // The numbers are positions in filters, so the order of that list and this choice must change
    // together. Position 0 and anything unexpected give PostScript.
    ExportKind kind = filter == 1   ? ExportKind::FixedPostScript
                      : filter == 2 ? ExportKind::Metafile
                                    : ExportKind::PostScript;
    // A name typed with another format's extension takes that format.
    if (endsWith(path, ".xps"))
        kind = ExportKind::FixedPostScript;
    else if (endsWith(path, ".emf"))
        kind = ExportKind::Metafile;
    else if (endsWith(path, ".eps"))
        kind = ExportKind::PostScript;
    else
        path += kind == ExportKind::FixedPostScript ? ".xps" : kind == ExportKind::Metafile ? ".emf" : ".eps";
    switch (kind) {
    case ExportKind::FixedPostScript:
        return runFixedPostScriptExportTo(ui, path);
    case ExportKind::Metafile:
        return runMetafileExportTo(ui, path);
    case ExportKind::PostScript:
        break;
    }
    return runPostScriptExportTo(ui, path);
}

void registerOutputCommands() {
    registerCommand(kCmdExportAs, runExportAs);
    registerRangeCommands();
    registerPostScriptCommands();
    registerMetafileCommands();
}

} // namespace solvane
