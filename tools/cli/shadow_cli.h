#pragma once
// Helpers shared by the shadow study commands (sun, study, shadow, forecast) and coord.

#include "tools/cli/cli.h"

#include <string>
#include <vector>

namespace solvane::cli {

// "M-D" with a day that exists in the month (29 February always).
bool parseMonthDay(const std::string& text, int& month, int& day);
std::string absolutePath(const std::string& path);
bool endsWithNoCase(const std::string& text, const char* suffix);

// Empty, or the first unknown option / option without its value / stray argument.
std::string checkArguments(const CliArgs& args, const std::vector<std::string>& valueOptions,
                           const std::vector<std::string>& flags);

// Enters the data tree and reads its path file. Empty, or the reason it failed.
std::string enterDataTree(const std::string& dir);

// Makes the study of a JSON file (read relative to the current directory) the current study.
// Empty, or the reason it was refused.
std::string loadStudyFile(const std::string& path);
// Loads the saved study of the data tree entered before (its USRMAP folder). A refused pair of
// files is reported on standard error and leaves the study cleared.
void loadTreeStudy();

// The regulation diagrams of "shadow" (--diagram equaltime|points).
int runRegulationShadow(const CliArgs& args);
// Draws the study (and the regulation diagram shown) into a picture: the map of the data tree
// entered and started before under it when withMap. size is "WxH" or empty.
int drawStudyPicture(const std::string& output, const std::string& size, bool withMap);

} // namespace solvane::cli
