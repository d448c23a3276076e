#pragma once
// solvane-tool sub-commands. Each lives in its own file and registers itself:
//   static const CliRegistration reg{"info", "info [--data DIR]", runInfo};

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

// Prints "solvane-tool: message" to standard error; returns exit code 2 (usage) or 1.
int fail(const std::string& message, int code = 1);

} // namespace solvane::cli
