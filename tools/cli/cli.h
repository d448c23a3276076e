#pragma once
// solvane-tool sub-commands. Each lives in its own file and registers itself:
//   static const CliRegistration reg{"info", "info [--data DIR]", runInfo};

#include <optional>
#include <string>
#include <vector>

namespace solvane::cli {

using CliArgs = std::vector<std::string>; // the arguments after the sub-command's name
using CliRun = int (*)(const CliArgs& args);

struct CliRegistration {
    CliRegistration(const char* name, const char* usage, CliRun run);
};

// Small argument helpers: "--name VALUE" options and positional arguments.
// optionValue returns true and the value when the option is present with a value.
bool optionValue(const CliArgs& args, const std::string& name, std::string& value);
bool hasFlag(const CliArgs& args, const std::string& name);
// Arguments that are neither options nor option values; valueOptions lists the options that take a value.
std::vector<std::string> positional(const CliArgs& args, const std::vector<std::string>& valueOptions);

// The one number parser of the command line: the whole text is a decimal number, finite and
// within [min, max] (each option passes its own range). False otherwise.
bool parseNumber(const std::string& text, double& out, double min = -1.7976931348623157e308,
                 double max = 1.7976931348623157e308);
// The whole text as a whole number within [min, max].
bool parseWhole(const std::string& text, long& out, long min = -2147483647L, long max = 2147483647L);

// Ranges of the options several commands share.
inline constexpr double kMaxPlaneCoordinate = 1e7; // metres from the zone's origin, either axis
inline constexpr double kMinScale = 1.0;           // scale denominators
inline constexpr double kMaxScale = 1e8;
inline constexpr double kMaxAngle = 360.0; // degrees, either way

// Files named on the command line: regular files of at most this size.
inline constexpr long long kMaxInputFileBytes = 256LL << 20;
// Empty when path is such a file, else the reason it is refused.
std::string checkInputFile(const std::string& path);
// The content of such a file, or nullopt with the reason in error.
std::optional<std::string> readInputFile(const std::string& path, std::string& error);

// Prints "solvane-tool: message" to standard error; returns exit code 2 (usage) or 1.
int fail(const std::string& message, int code = 1);

} // namespace solvane::cli
