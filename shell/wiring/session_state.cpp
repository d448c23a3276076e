// The remembered view and input category.

#include "shell/wiring/session_state.h"

#include "engine/catalog/catalog.h"
#include "engine/view/view_transform.h"
#include "platform/files.h"
#include "usermap/category/category.h"

#include <cmath>
#include <cstdio>
#include <sstream>

namespace solvane {
namespace {

// Compared whole on reading: changing one character here makes files saved earlier fail to parse,
// so neither their view nor their category is restored.
constexpr const char* kHeader = "solvane-session 1";

bool readState(const std::string& path, SessionState& state) {
    const auto text = readWholeFile(path);
    return text && parseSessionState(*text, state);
}

} // namespace

std::string formatSessionState(const SessionState& s) {
    char buf[256];
    // A centre of 1250.5, 300 at scale 5000 without rotation gives "view 1250.500 300.000 5000.000
    // 0.000000"; parseSessionState() reads the numbers back in this order.
    std::snprintf(buf, sizeof buf, "%s\nview %.3f %.3f %.3f %.6f\ncategory %d\n", kHeader, s.centre.x,
                  s.centre.y, s.scale, s.angle, s.inputCategoryNumber);
    return buf;
}

// Fills a local copy and assigns it only at the end, so a failed parse leaves the caller's state
// alone. Unknown keys are skipped and the category may be absent, but a valid view is required.
bool parseSessionState(std::string_view text, SessionState& state) {
    std::istringstream in{std::string(text)};
    std::string line;
    if (!std::getline(in, line) || line != kHeader) return false;
    SessionState s;
    bool view = false;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string key;
        fields >> key;
        if (key == "view") {
            fields >> s.centre.x >> s.centre.y >> s.scale >> s.angle;
            // The last view line decides: a bad one after a good one rejects the text. A NaN scale
            // fails the range comparisons, so it needs no isfinite().
            view = !fields.fail() && std::isfinite(s.centre.x) && std::isfinite(s.centre.y) &&
                   std::isfinite(s.angle) && s.scale >= kMinScaleDenominator &&
                   s.scale <= kMaxScaleDenominator;
        } else if (key == "category") {
            int n = -1;
            if (fields >> n) s.inputCategoryNumber = n;
        }
    }
    if (!view) return false;
    state = s;
    return true;
}

SessionState currentSessionState() {
    SessionState s;
    const ViewTransform& t = viewTransform();
    s.centre = viewCentre();
    s.scale = scaleDenominator();
    s.angle = t.rotated ? t.angle : 0.0;
    if (const CategoryEntry* c = inputCategory()) s.inputCategoryNumber = c->number;
    return s;
}

int saveSessionState(const std::string& path) {
    const SessionState s = currentSessionState();
    if (viewTransform().viewWidth <= 0.0 || s.scale <= 0.0) return -1; // never shown: nothing to keep
    return writeFileAtomically(path, formatSessionState(s));
}

bool restoreSessionView(const std::string& path) {
    SessionState s;
    if (!readState(path, s)) return false;
    // The whole map is shown: the remembered centre must lie on it.
    const WorldBox whole = viewBox();
    if (s.centre.x < whole.minX || s.centre.x > whole.maxX || s.centre.y < whole.minY ||
        s.centre.y > whole.maxY)
        return false;
    // Nothing has been changed before this call, so a refused file leaves the view as it was.
    showAt(s.centre.x, s.centre.y, s.scale);
    if (std::fabs(s.angle) >= kMinRotationDegrees) {
        rotateAbout(s.centre.x, s.centre.y, s.angle);
        refreshSelection(1);
    }
    updateScale();
    refreshDetailMode();
    setScaleChanged(true);
    return true;
}

// The file keeps the category's number, while setInputCategory() gets its list position: with
// numbers 10, 20, 30 a saved 20 selects index 1. Without a match the input category stays.
void restoreSessionCategory(const std::string& path) {
    SessionState s;
    if (!readState(path, s) || s.inputCategoryNumber < 0) return;
    const auto& list = categoryList();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].number == s.inputCategoryNumber) {
            setInputCategory(static_cast<int>(i));
            return;
        }
}

} // namespace solvane
