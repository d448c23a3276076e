/*
 * Keeps a map from command ids to handlers and runs one handler at a time inside a common sequence
 * of user-interface steps. Registration fills the map and tells the listener; runCommand looks the
 * id up, marks the frame as running, calls the observers around the handler and acts on the
 * handler's result. Routes, callbacks, the running flag and the paint count share one FrameState,
 * which the reset at the end replaces as a whole. The remaining functions pass texts, redraw
 * requests and client metrics on.
 */
#include "core/frame/command_frame.h"

#include "platform/files.h"
#include "platform/module_state.h"

#include <cstdio>
#include <map>
#include <utility>

namespace solvane {
namespace {

struct Route {
    CommandHandler handler;
    unsigned flags = kRouteFramed;
};

// The module state: the message map and the frame's flags.
struct FrameState {
    std::map<int, Route> routes;
    std::function<void(int)> routeListener;
    std::function<ClientMetrics()> metricsSource;
    std::function<void(const ClientMetrics&)> metricsSink;
    // Set for unframed commands too, so neither sort can start inside the other.
    bool running = false;
    int paintSuppression = 0;
    std::map<std::string, std::function<void(Ui&, int, bool)>> observers;
};

// Built on first use, so code that registers routes during static initialisation finds a
// constructed map whatever the order of the source files.
FrameState& state() {
    static FrameState s;
    return s;
}

void notifyRoute(int id) {
    if (state().routeListener) state().routeListener(id);
}

// Clears the running flag however the handler returns.
struct RunningGuard {
    RunningGuard() { state().running = true; }
    ~RunningGuard() { state().running = false; }
    RunningGuard(const RunningGuard&) = delete;
    RunningGuard& operator=(const RunningGuard&) = delete;
};

} // namespace

int registerCommand(int id, CommandHandler handler, unsigned flags) {
    if (id <= 0 || !handler) return -1;
    state().routes[id] = Route{std::move(handler), flags};
    // Comes after the map has changed, so a listener that asks isCommandRouted gets the new
    // answer.
    notifyRoute(id);
    return 0;
}

void unregisterCommand(int id) {
    if (state().routes.erase(id) > 0) notifyRoute(id);
}

bool isCommandRouted(int id) {
    return state().routes.count(id) > 0;
}

void clearCommandRoutes() {
    std::map<int, Route> old;
    // The map is emptied before the first notification: the listener sees each old id as unrouted,
    // and may add routes without disturbing this loop.
    old.swap(state().routes);
    for (const auto& [id, route] : old) notifyRoute(id);
}

void setRouteListener(std::function<void(int id)> listener) {
    state().routeListener = std::move(listener);
}

namespace {
std::map<std::string, std::function<void(Ui&, int, bool)>>& commandObservers() {
    return state().observers;
}
void notifyObservers(Ui& ui, int id, bool starting) {
    // A copy: an observer may change the set.
    const auto observers = commandObservers();
    // Observers are called in order of name. One that is removed during the round is still called
    // in it, and one added waits for the next round.
    for (const auto& [name, observer] : observers) observer(ui, id, starting);
}
} // namespace

void setCommandObserver(const std::string& name,
                        std::function<void(Ui& ui, int id, bool starting)> observer) {
    if (observer)
        commandObservers()[name] = std::move(observer);
    else
        commandObservers().erase(name);
}

// The route is looked up before the running flag is tested, so an unrouted id gives -1 even while
// another command runs.
int runCommand(Ui& ui, int id) {
    auto it = state().routes.find(id);
    if (it == state().routes.end()) return -1;
    if (state().running) return -2;
    // A copy: the handler may re-route its own id while it runs.
    Route route = it->second;
    // Lives until the function returns, so a runCommand call made by an observer or by the closing
    // steps below also gets -2.
    RunningGuard guard;
    // An unframed handler's CommandEnd is ignored and the observers hear nothing of it.
    if (route.flags & kRouteUnframed) {
        route.handler(ui);
        return 0;
    }
    setCommandText(ui, " ");
    beginCommand(ui);
    notifyObservers(ui, id, true);
    CommandEnd end = route.handler(ui);
    // The observers hear the end before the redraw or metrics step, while the command controls are
    // still disabled.
    notifyObservers(ui, id, false);
    switch (end) {
    case CommandEnd::Redraw:
        requestRedraw(ui);
        break;
    case CommandEnd::RefreshMetrics:
        refreshClientMetrics(ui);
        break;
    case CommandEnd::Nothing:
        break;
    }
    endCommand(ui);
    return 0;
}

bool commandRunning() {
    return state().running;
}

// Units are steps of 1024 and negative sizes count as 0: 1023 stays in bytes, 1536 gives "1.5 KB".
// The unit is chosen before rounding, so 1048575 shows as "1024.0 KB".
std::string fileSizeText(long long bytes) {
    char text[48];
    if (bytes < 1024)
        std::snprintf(text, sizeof text, "%lld バイト", bytes < 0 ? 0LL : bytes);
    else if (bytes < 1024LL * 1024)
        std::snprintf(text, sizeof text, "%.1f KB", bytes / 1024.0);
    else
        std::snprintf(text, sizeof text, "%.1f MB", bytes / (1024.0 * 1024.0));
    return text;
}

void reportFileWritten(Ui& ui, const std::string& path, bool written) {
    const size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // The size is read back from the file, and a negative one is reported as a failed write even
    // when the caller passed written as true.
    const long long size = written ? fileSize(path) : -1;
    if (!written || size < 0) {
        setCommandText(ui, name + " を書き出せませんでした");
        return;
    }
    setCommandText(ui, name + " を書き出しました (" + fileSizeText(size) + ")");
}

void setPrompt(Ui& ui, const std::string& text) {
    ui.setPrompt(text);
}
void setCommandText(Ui& ui, const std::string& text) {
    ui.setTopPane(0, text);
}
void setScaleText(Ui& ui, const std::string& text) {
    ui.setTopPane(1, text);
}

void beginCommand(Ui& ui) {
    ui.enableCommandUi(false);
}
void endCommand(Ui& ui) {
    ui.enableCommandUi(true);
}

void requestRedraw(Ui& ui) {
    ui.invalidateView();
}

void setClientMetricsSource(std::function<ClientMetrics()> source) {
    state().metricsSource = std::move(source);
}
void setClientMetricsSink(std::function<void(const ClientMetrics&)> sink) {
    state().metricsSink = std::move(sink);
}

// Does nothing until both the source and the sink have been set; calling an empty std::function
// would throw.
void refreshClientMetrics(Ui&) {
    if (!state().metricsSource || !state().metricsSink) return;
    state().metricsSink(state().metricsSource());
}

void suppressPaint() {
    ++state().paintSuppression;
}
void resumePaint() {
    // Calls nest, so painting resumes after as many resumes as suppressions. Stopping at 0 keeps a
    // surplus resume from cancelling a later suppressPaint.
    if (state().paintSuppression > 0) --state().paintSuppression;
}
int paintSuppression() {
    return state().paintSuppression;
}

namespace {
// Back to the state before start-up (tests run it around every case).
const StateReset kStateReset{"core/frame", [] { state() = FrameState{}; }};
} // namespace

} // namespace solvane
