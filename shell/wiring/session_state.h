#pragma once
// What the window shows and uses is remembered from one run to the next: the view (centre,
// scale, rotation) and the input category, in "session.dat" in the current directory (the data
// directory), written when the program ends and read at the first paint. Without the file, or
// with one that does not hold a usable view, the first picture is the whole map.

#include "platform/types.h"

#include <string>
#include <string_view>

namespace solvane {

inline constexpr const char* kSessionFile = "session.dat";

struct SessionState {
    PlanePoint centre{};
    double scale = 0.0; // denominator
    double angle = 0.0; // degrees, 0 unrotated
    int inputCategoryNumber = -1;
};

// The text of the file and its reading; false for a text that does not hold a valid view (the
// category line is optional).
std::string formatSessionState(const SessionState& state);
bool parseSessionState(std::string_view text, SessionState& state);

// The state of the running program, and writing it to the file. 0 or -1.
SessionState currentSessionState();
int saveSessionState(const std::string& path = kSessionFile);
// After the whole map has been shown: the remembered view, when its centre lies in the whole
// map's box and its scale within the zoom limits, and the remembered input category when the
// category is still defined. True when the view was restored.
bool restoreSessionView(const std::string& path = kSessionFile);
void restoreSessionCategory(const std::string& path = kSessionFile);

} // namespace solvane
