#pragma once
// The command routing of the main window and the frame every command runs in.
//
// Modules route their commands with registerCommand(id, handler). The window calls
// runCommand(ui, id) for every menu item, toolbar button and accelerator; it runs the handler
// inside the common frame:
//   1. setCommandText(" ")
//   2. beginCommand(): toolbars and the menu bar disabled
//   3. the handler's work
//   4. by the handler's result: requestRedraw(), refreshClientMetrics() or nothing
//   5. endCommand(): toolbars and the menu bar enabled again
// Handlers never repeat this frame themselves. Commands routed as unframed run bare.
// Ids without a route stay greyed in the menu and on the toolbars.

#include "platform/ui.h"

#include <functional>
#include <string>

namespace solvane {

// What the frame does after the command's work.
enum class CommandEnd {
    Redraw,         // the map changed: requestRedraw()
    RefreshMetrics, // nothing to draw (e.g. a dialog was cancelled): refreshClientMetrics()
    Nothing,        // the command drew its result itself, or was cancelled during a pick
};

using CommandHandler = std::function<CommandEnd(Ui& ui)>;

enum CommandRouteFlags : unsigned {
    kRouteFramed = 0,
    kRouteUnframed = 1u << 0, // the handler runs without the frame (no texts cleared, nothing disabled)
};

// Routes id to handler, replacing an earlier route. 0, or -1 for an id <= 0 or an empty handler.
int registerCommand(int id, CommandHandler handler, unsigned flags = kRouteFramed);
void unregisterCommand(int id);
bool isCommandRouted(int id);
// Removes every route (tests, shutdown).
void clearCommandRoutes();
// Called with the id whenever a route is added or removed (the window re-greys its items).
void setRouteListener(std::function<void(int id)> listener);

// Called with the id before a framed command's work (starting) and after its end (the undo
// journal groups each command's changes under its name; a search mark lasts until the next
// command). One observer per name; an empty function removes it.
void setCommandObserver(const std::string& name, std::function<void(Ui& ui, int id, bool starting)> observer);

// Runs a routed command inside the frame. 0; -1 when the id is not routed; -2 while another
// command is running (a command never starts inside another one).
int runCommand(Ui& ui, int id);
bool commandRunning();

// Status texts: the prompt line (bottom bar), pane 0 (command texts and results) and pane 1
// (the scale) of the top bar.
void setPrompt(Ui& ui, const std::string& text);
void setCommandText(Ui& ui, const std::string& text);
void setScaleText(Ui& ui, const std::string& text);

// After a command wrote a file: "<name> を書き出しました (1.2 MB)" on pane 0, or, when the
// file could not be written, "<name> を書き出せませんでした".
void reportFileWritten(Ui& ui, const std::string& path, bool written);
// A file size as the reports show it: "850 バイト", "12.3 KB", "1.2 MB".
std::string fileSizeText(long long bytes);

// Toolbars and menu bar off and on again (the category menu stays greyed when there is no
// category; the window keeps that rule).
void beginCommand(Ui& ui);
void endCommand(Ui& ui);

// The whole view is painted again, background erased.
void requestRedraw(Ui& ui);

// The client area of the view: size in pixels and the position of its top-left corner on the
// device returned by Ui::screenDevice() (the view's backing image, so (0, 0)).
struct ClientMetrics {
    int width = 0;
    int height = 0;
    int screenX = 0;
    int screenY = 0;
};
// The view supplies its metrics; the drawing surface receives them.
void setClientMetricsSource(std::function<ClientMetrics()> source);
void setClientMetricsSink(std::function<void(const ClientMetrics&)> sink);
// Reads the view's client metrics into the sink without repainting.
void refreshClientMetrics(Ui& ui);

// Paint suppression: while the count is above 0 the view's paint draws nothing
// (the view keeps what is on the screen).
void suppressPaint();
void resumePaint();
int paintSuppression();

} // namespace solvane
