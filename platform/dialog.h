#pragma once
// Declarative dialog templates and the context through which dialog behaviour is written.
// A template lists its controls with their ids; a DialogHandler reacts to the dialog
// through a DialogContext, so the same handler runs under Qt and under a scripted test.

#include "platform/types.h"

#include <string>
#include <vector>

namespace solvane {

// One line of a list item's picture, in the unit square (0..1 both ways, y up); a filled line
// is a polygon.
struct PictureLine {
    bool filled = false;
    std::vector<PlanePoint> points;
};

enum class ControlKind {
    Label,
    Edit,
    Button,        // push button; the template's OK and Cancel buttons end the dialog
    DefaultButton, // the OK button
    CheckBox,
    Radio, // radio buttons following each other form a group until the next GroupBox or non-radio
    GroupBox,
    ListBox,
    OwnerDrawList, // list whose items are colour swatches (item text "r,g,b")
    ComboBox,
};

// Control flags.
enum ControlFlags : unsigned {
    kControlDisabled = 1u << 0,
    kControlHidden = 1u << 1,
    kControlMultiline = 1u << 2,
    kControlReadOnly = 1u << 3,
    kControlPassword = 1u << 4,
};

struct DialogControl {
    int id = 0;
    ControlKind kind = ControlKind::Label;
    std::string text;                        // UTF-8
    int x = 0, y = 0, width = 0, height = 0; // dialog units
    unsigned flags = 0;
};

struct DialogTemplate {
    int id = 0;
    std::string caption;       // UTF-8
    int width = 0, height = 0; // dialog units
    std::vector<DialogControl> controls;
    int okId = 1;     // control that confirms the dialog
    int cancelId = 2; // control that cancels it
    // Opens at the top-left corner of the main window instead of centred over it, so that the
    // map under the window's centre stays visible (e.g. the buildings just picked).
    bool atTopLeft = false;
};

inline constexpr int kDialogOk = 1;
inline constexpr int kDialogCancel = 2;

// What a dialog handler can do with its open dialog.
class DialogContext {
public:
    virtual ~DialogContext() = default;
    virtual std::string text(int id) const = 0; // UTF-8
    virtual void setText(int id, const std::string& utf8) = 0;
    virtual bool isChecked(int id) const = 0;
    virtual void setChecked(int id, bool checked) = 0;
    virtual void setEnabled(int id, bool enabled) = 0;
    virtual bool isEnabled(int id) const = 0;
    virtual void setVisible(int id, bool visible) = 0;
    // Lists and combo boxes.
    virtual void listClear(int id) = 0;
    virtual int listAdd(int id, const std::string& utf8) = 0; // index, or -1 when the item cannot be added
    virtual int listCount(int id) const = 0;
    virtual int listSelection(int id) const = 0; // -1 when nothing is selected
    virtual void setListSelection(int id, int index) = 0;
    // A picture shown beside item index of list id; a host without pictures ignores it.
    virtual void setListPicture(int id, int index, const std::vector<PictureLine>& picture) {
        (void)id, (void)index, (void)picture;
    }
    // Ends the dialog: kDialogOk or kDialogCancel.
    virtual void end(int result) = 0;
    // A message box owned by the dialog (see Ui::messageBox for kind and result).
    virtual int messageBox(const std::string& text, const std::string& caption, int kind) = 0;
};

// Clears list id and adds the items in order. When the dialog refuses an item, the message box
// "リストボックスが作れません" (with the caption and kind given) is shown, the dialog ends as
// cancelled and the result is false.
inline bool fillListOrCancel(DialogContext& ctx, int id, const std::vector<std::string>& utf8Items,
                             const std::string& caption, int kind) {
    ctx.listClear(id);
    for (const std::string& item : utf8Items) {
        if (ctx.listAdd(id, item) < 0) {
            ctx.messageBox("リストボックスが作れません", caption, kind);
            ctx.end(kDialogCancel);
            return false;
        }
    }
    return true;
}

// Behaviour of one dialog. onCommand receives every button click, radio or check change
// and list selection change; onOk runs when the OK control is pressed and ends the dialog
// itself (ctx.end) when the input is accepted.
class DialogHandler {
public:
    virtual ~DialogHandler() = default;
    virtual void onInit(DialogContext&) {}
    virtual void onCommand(DialogContext&, int /*controlId*/) {}
    virtual void onOk(DialogContext& ctx) { ctx.end(kDialogOk); }
    virtual void onCancel(DialogContext& ctx) { ctx.end(kDialogCancel); }
};

} // namespace solvane
