/*
 * Runs dialogs and message boxes without a window, from answers queued beforehand.
 * ScriptedUi::runDialog builds a ScriptedDialog from the template, lets the handler initialise it,
 * then hands it to the next script, whose clicks and selections go back to the handler. Script and
 * handler work on the same control states, and the dialog is over once end() stores a nonzero
 * result. Scripts and message answers must be queued before the call that consumes them.
 */
#include "platform/test/scripted_ui.h"

#include "platform/test/recording_device.h"

namespace solvane {

ScriptedDialog::ScriptedDialog(const DialogTemplate& t, DialogHandler& h, ScriptedUi& ui)
    : template_(t), handler_(h), ui_(ui) {
    for (const auto& c : t.controls) {
        ControlState& s = controls_[c.id];
        s.kind = c.kind;
        s.text = c.text;
        s.enabled = !(c.flags & kControlDisabled);
        s.visible = !(c.flags & kControlHidden);
        // An edit starts empty; its template text is not taken as content.
        if (c.kind == ControlKind::Edit) s.text.clear();
    }
}

ScriptedDialog::ControlState& ScriptedDialog::state(int id) {
    // Creates an enabled, visible default state for an id the template lacks, so setters accept
    // any id. References stay valid when other ids are added to the map.
    return controls_[id];
}

const ScriptedDialog::ControlState* ScriptedDialog::find(int id) const {
    auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : &it->second;
}

void ScriptedDialog::uncheckRadioGroup(int id) {
    const auto& cs = template_.controls;
    for (size_t i = 0; i < cs.size(); ++i) {
        if (cs[i].id != id) continue;
        // Grows [b, e] over the neighbouring radios: with kinds Label, Radio, Radio, CheckBox and
        // id at index 2, b becomes 1 and e stays 2.
        size_t b = i, e = i;
        while (b > 0 && cs[b - 1].kind == ControlKind::Radio) --b;
        while (e + 1 < cs.size() && cs[e + 1].kind == ControlKind::Radio) ++e;
        for (size_t k = b; k <= e; ++k) state(cs[k].id).checked = false;
        return;
    }
}

void ScriptedDialog::type(int id, const std::string& text) {
    if (ended()) return;
    state(id).text = text;
}

void ScriptedDialog::click(int id) {
    if (ended()) return;
    const ControlState* s = find(id);
    if (s && !s->enabled) return;
    if (id == template_.okId) {
        // The handler decides whether to call end(), so the dialog may stay open after OK.
        handler_.onOk(*this);
        return;
    }
    if (id == template_.cancelId) {
        handler_.onCancel(*this);
        return;
    }
    ControlState& st = state(id);
    if (st.kind == ControlKind::CheckBox) st.checked = !st.checked;
    if (st.kind == ControlKind::Radio) {
        uncheckRadioGroup(id);
        st.checked = true;
    }
    // The state is updated first, so the handler already reads the new check mark here.
    handler_.onCommand(*this, id);
}

void ScriptedDialog::select(int id, int index) {
    if (ended()) return;
    ControlState& s = state(id);
    s.selection = (index >= 0 && index < static_cast<int>(s.items.size())) ? index : -1;
    handler_.onCommand(*this, id);
}

std::string ScriptedDialog::text(int id) const {
    const ControlState* s = find(id);
    if (!s) return {};
    // selection is either -1 or a valid index, since both selecting methods check the range and
    // listClear resets it.
    if ((s->kind == ControlKind::ComboBox || s->kind == ControlKind::ListBox) && s->selection >= 0)
        return s->items[static_cast<size_t>(s->selection)];
    return s->text;
}
void ScriptedDialog::setText(int id, const std::string& utf8) {
    state(id).text = utf8;
}
bool ScriptedDialog::isChecked(int id) const {
    const ControlState* s = find(id);
    return s && s->checked;
}
void ScriptedDialog::setChecked(int id, bool checked) {
    ControlState& st = state(id);
    if (checked && st.kind == ControlKind::Radio) uncheckRadioGroup(id);
    st.checked = checked;
}
void ScriptedDialog::setEnabled(int id, bool enabled) {
    state(id).enabled = enabled;
}
bool ScriptedDialog::isEnabled(int id) const {
    const ControlState* s = find(id);
    // An unknown id counts as enabled, matching the default state.
    return !s || s->enabled;
}
void ScriptedDialog::setVisible(int id, bool visible) {
    state(id).visible = visible;
}
bool ScriptedDialog::isVisible(int id) const {
    const ControlState* s = find(id);
    return !s || s->visible;
}
void ScriptedDialog::listClear(int id) {
    state(id).items.clear();
    state(id).selection = -1;
}
int ScriptedDialog::listAdd(int id, const std::string& utf8) {
    if (refuseListAdd) return -1;
    state(id).items.push_back(utf8);
    return static_cast<int>(state(id).items.size()) - 1;
}
int ScriptedDialog::listCount(int id) const {
    const ControlState* s = find(id);
    return s ? static_cast<int>(s->items.size()) : 0;
}
std::string ScriptedDialog::listItem(int id, int index) const {
    const ControlState* s = find(id);
    if (!s || index < 0 || index >= static_cast<int>(s->items.size())) return {};
    return s->items[static_cast<size_t>(index)];
}
int ScriptedDialog::listSelection(int id) const {
    const ControlState* s = find(id);
    return s ? s->selection : -1;
}
void ScriptedDialog::setListSelection(int id, int index) {
    ControlState& s = state(id);
    // Unlike select(), this does not call onCommand. With 3 items, index 3 gives -1, no selection.
    s.selection = (index >= 0 && index < static_cast<int>(s.items.size())) ? index : -1;
}
void ScriptedDialog::end(int result) {
    // The first nonzero result wins; later calls are ignored.
    if (!ended()) result_ = result;
}
int ScriptedDialog::messageBox(const std::string& text, const std::string& caption, int kind) {
    return ui_.messageBox(text, caption, kind);
}

ScriptedUi::ScriptedUi() : ownScreen_(std::make_unique<RecordingDevice>()) {
    screen_ = ownScreen_.get();
}
ScriptedUi::~ScriptedUi() = default;

int ScriptedUi::messageBox(const std::string& text, const std::string& caption, int kindAndIcon) {
    messages.push_back({text, caption, kindAndIcon});
    if (messageAnswers_.empty()) return kDialogOk;
    int r = messageAnswers_.front();
    messageAnswers_.pop_front();
    return r;
}

int ScriptedUi::runDialog(const DialogTemplate& dialog, DialogHandler& handler) {
    dialogsOpened.push_back(dialog.id);
    ScriptedDialog d(dialog, handler, *this);
    handler.onInit(d);
    if (!d.ended() && !dialogScripts_.empty()) {
        // Taken off the queue before it runs, because a dialog opened while it runs must get the
        // next script.
        DialogScript script = std::move(dialogScripts_.front());
        dialogScripts_.pop_front();
        script(d);
    }
    // A dialog left open is cancelled through the handler first; if that does not end it, the
    // cancel result is forced.
    if (!d.ended()) handler.onCancel(d);
    if (!d.ended()) d.end(kDialogCancel);
    return d.result();
}

int ScriptedUi::runPropertySheet(const std::string&, const std::vector<PropertyPage>& pages) {
    // Each page is opened in turn; every page's script runs, and the sheet confirms only
    // when the last page is confirmed.
    int result = kDialogCancel;
    for (const auto& p : pages) {
        if (!p.page || !p.handler) continue;
        result = runDialog(*p.page, *p.handler);
        // The first page not confirmed ends the sheet; later pages stay unopened and their scripts
        // remain queued for the next dialog.
        if (result != kDialogOk) return kDialogCancel;
    }
    return result;
}

bool ScriptedUi::pumpEvent() {
    if (closing || mouse_.empty()) return false;
    MouseEvent e = mouse_.front();
    // Removed before delivery, so a sink that pumps again gets the next event. Without a sink the
    // event is dropped.
    mouse_.pop_front();
    if (mouseSink) mouseSink(e.x, e.y, e.code);
    return true;
}

} // namespace solvane
