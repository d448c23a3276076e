/*
 * Carries out the program's requests to the user through Qt, on a frame and view held by QPointer,
 * so status, menu and view calls do nothing while their target is missing or destroyed. Mouse
 * input takes two routes: outside a pump it goes straight to a sink, while during pumpEvent it is
 * queued and handed over one event per call, which lets a command wait for input in a plain loop.
 * Closing ends that loop through pumpEvent's result. The progress calls share one dialog and a
 * cancel flag, so beginProgress comes first and endProgress last.
 */
#include "shell/window/qt_ui.h"

#include "core/frame/command_frame.h"
#include "shell/window/dialog_host.h"
#include "shell/window/main_frame.h"
#include "shell/window/solvane_view.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProcess>
#include <QProgressDialog>
#include <QUrl>

namespace solvane {

// The low four bits of kindAndIcon pick the buttons and the next four the icon; an unlisted kind
// gets a single OK button, an unlisted icon none.
int showMessageBox(QWidget* parent, const std::string& text, const std::string& caption, int kindAndIcon) {
    const int kind = kindAndIcon & 0x0F;
    const int icon = kindAndIcon & 0xF0;
    QMessageBox box(parent);
    box.setWindowTitle(QString::fromStdString(caption.empty() ? std::string("Solvane") : caption));
    box.setText(QString::fromStdString(text));
    switch (icon) {
    case kMbIconError:
        box.setIcon(QMessageBox::Critical);
        break;
    case kMbIconQuestion:
        box.setIcon(QMessageBox::Question);
        break;
    case kMbIconWarning:
        box.setIcon(QMessageBox::Warning);
        break;
    case kMbIconInformation:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        box.setIcon(QMessageBox::NoIcon);
        break;
    }
    // The answer for Esc or the window's close button is the one that declines: Cancel where there
    // is one, No for Yes/No, and OK when it is the sole button. A Yes/No box closed with Esc thus
    // returns kIdNo.
    QMessageBox::StandardButton escape = QMessageBox::Ok;
    switch (kind) {
    case kMbOkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Ok);
        escape = QMessageBox::Cancel;
        break;
    case kMbYesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Yes);
        escape = QMessageBox::Cancel;
        break;
    case kMbYesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        escape = QMessageBox::No;
        break;
    default:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    }
    box.setEscapeButton(escape);
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    switch (clicked ? box.standardButton(clicked) : escape) {
    case QMessageBox::Ok:
        return kDialogOk;
    case QMessageBox::Yes:
        return kIdYes;
    case QMessageBox::No:
        return kIdNo;
    case QMessageBox::Cancel:
        return kDialogCancel;
    default:
        return kind == kMbOk ? kDialogOk : kDialogCancel;
    }
}

void QtUi::attach(CMainFrame* frame, CSolvaneView* view) {
    frame_ = frame;
    view_ = view;
}

// Null without a frame; dialogs then open with no owner window.
QWidget* QtUi::dialogParent() const {
    return frame_.data();
}

// While pumping_ is above 0 the event is queued, so a sink is not entered from inside the event
// loop that pumpEvent is running. Two moves in a row leave just the second in the queue, but move,
// click, move stays three entries, because only the last entry is compared.
void QtUi::postMouse(int x, int y, int code) {
    if (pumping_ == 0) {
        if (isViewGesture(code) && idleGestureSink && !commandRunning()) {
            idleGestureSink(x, y, code);
            return;
        }
        if (mouseSink) mouseSink(x, y, code);
        return;
    }
    // Only the newest pointer position matters between two buttons (also while dragging the map:
    // the pan goes from the last anchor to the newest position).
    if ((code == kMouseMove || code == kGesturePan) && !pending_.empty() && pending_.back().code == code) {
        pending_.back() = MouseEvent{x, y, code};
        return;
    }
    pending_.push_back(MouseEvent{x, y, code});
}

// Blocks only when the queue is empty. The wait also ends for events other than the mouse, so true
// means "keep going", not that the sink was called; callers loop until their input has arrived or
// the result is false.
bool QtUi::pumpEvent() {
    if (closing_) return false;
    if (pending_.empty()) {
        // A counter rather than a flag, so that a pump nested inside processEvents does not end
        // the queueing of the outer one.
        ++pumping_;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        --pumping_;
    }
    if (!pending_.empty()) {
        MouseEvent e = pending_.front();
        // Removed before the sink runs, so a sink that pumps again does not meet the same event
        // twice.
        pending_.pop_front();
        if (mouseSink) mouseSink(e.x, e.y, e.code);
    }
    if (closing_) pending_.clear();
    return !closing_;
}

void QtUi::setPrompt(const std::string& text) {
    if (frame_) frame_->setPromptText(QString::fromStdString(text));
}

void QtUi::setInputHint(const std::string& text) {
    if (frame_) frame_->setInputHintText(QString::fromStdString(text));
}

void QtUi::setTopPane(int pane, const std::string& text) {
    if (frame_) frame_->setTopPaneText(pane, QString::fromStdString(text));
}

int QtUi::messageBox(const std::string& text, const std::string& caption, int kindAndIcon) {
    return showMessageBox(dialogParent(), text, caption, kindAndIcon);
}

int QtUi::runDialog(const DialogTemplate& dialog, DialogHandler& handler) {
    return QtDialogHost::run(dialogParent(), dialog, handler);
}

int QtUi::runPropertySheet(const std::string& caption, const std::vector<PropertyPage>& pages) {
    return QtDialogHost::runSheet(dialogParent(), caption, pages);
}

void QtUi::setCursor(CursorKind cursor) {
    if (!view_) return;
    switch (cursor) {
    case CursorKind::Arrow:
        view_->setCursor(Qt::ArrowCursor);
        break;
    case CursorKind::Cross:
        view_->setCursor(Qt::CrossCursor);
        break;
    case CursorKind::Wait:
        view_->setCursor(Qt::WaitCursor);
        break;
    }
}

void QtUi::movePointer(int x, int y) {
    if (view_) QCursor::setPos(view_->mapToGlobal(QPoint(x, y)));
}

void QtUi::enableCommandUi(bool enabled) {
    if (frame_) frame_->setCommandUiEnabled(enabled);
}

void QtUi::setCommandEnabled(int commandId, bool enabled) {
    if (frame_) frame_->setCommandEnabled(commandId, enabled);
}

void QtUi::setCommandChecked(int commandId, bool checked) {
    if (frame_) frame_->setCommandChecked(commandId, checked);
}

void QtUi::setCommandLabel(int commandId, const std::string& text, const std::string& toolTip) {
    if (frame_)
        frame_->setCommandLabel(commandId, QString::fromStdString(text), QString::fromStdString(toolTip));
}

void QtUi::invalidateView() {
    if (view_) view_->requestRedraw();
}

void QtUi::flushView() {
    if (view_) view_->flush();
}

Device* QtUi::screenDevice() {
    return view_ ? view_->backingDevice() : nullptr;
}

// Taken from the backing image, not from the screen, so other windows covering the view do not
// show up in the picture.
bool QtUi::copyViewToClipboard() {
    if (!view_) return false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return false;
    const ClientMetrics client = view_->clientMetrics();
    QImage shot = view_->backingImage().copy(0, 0, client.width, client.height);
    if (shot.isNull()) return false;
    clipboard->setImage(shot);
    return true;
}

bool QtUi::copyViewRectToClipboard(const DeviceRect& rect) {
    // An empty rectangle must be refused here: QImage::copy treats one of zero width and height as
    // a request for the whole image.
    if (!view_ || rect.width() <= 0 || rect.height() <= 0) return false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return false;
    QImage shot = view_->backingImage().copy(rect.left, rect.top, rect.width(), rect.height());
    if (shot.isNull()) return false;
    clipboard->setImage(shot);
    return true;
}

// selectedFilter is output only: the first filter starts out selected, and the index of the one
// finally chosen is returned, so picking the second of three gives 1. On cancel it is -1 and the
// returned path is empty.
std::string QtUi::chooseSaveFile(const std::string& caption, const std::string& initialPath,
                                 const std::vector<std::string>& filters, int& selectedFilter) {
    QStringList list;
    for (const auto& f : filters) list << QString::fromStdString(f);
    QString chosen = list.isEmpty() ? QString() : list.front();
    const QString path = QFileDialog::getSaveFileName(dialogParent(), QString::fromStdString(caption),
                                                      QString::fromStdString(initialPath),
                                                      list.join(QStringLiteral(";;")), &chosen);
    selectedFilter = path.isEmpty() ? -1 : static_cast<int>(list.indexOf(chosen));
    return path.toStdString();
}

void QtUi::beep() {
    QApplication::beep();
}

// The program runs detached and outlives this one; 0 says only that it started, not how it ended.
// The current directory needs the absolute path because QProcess may look up a bare name on the
// search path alone.
int QtUi::startProgram(const std::string& program, const std::vector<std::string>& arguments) {
    QString path = QString::fromStdString(program);
    // A bare file name is looked for in the current directory first, then on the search path.
    if (!path.contains(QLatin1Char('/')) && QFileInfo::exists(path))
        path = QDir::current().absoluteFilePath(path);
    QStringList args;
    for (const auto& a : arguments) args << QString::fromStdString(a);
    return QProcess::startDetached(path, args) ? 0 : -1;
}

int QtUi::openDocument(const std::string& path) {
    QFileInfo info(QString::fromStdString(path));
    if (!info.exists()) return -1;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath())) ? 0 : -1;
}

// On cancel path keeps its old value.
bool QtUi::chooseOpenFile(const std::string& caption, const std::string& filter, std::string& path) {
    const QString chosen = QFileDialog::getOpenFileName(dialogParent(), QString::fromStdString(caption),
                                                        QString(), QString::fromStdString(filter));
    if (chosen.isEmpty()) return false;
    path = chosen.toStdString();
    return true;
}

void QtUi::beginProgress(const std::string& text, int total) {
    // Leaves at most one dialog open. Closing a QProgressDialog emits canceled itself, so the flag
    // has to be cleared after this call, not before.
    endProgress();
    // A total of 0 or less becomes 1, since an empty range would turn the bar into a busy
    // indicator.
    progress_ = new QProgressDialog(QString::fromStdString(text), QStringLiteral("キャンセル"), 0,
                                    total > 0 ? total : 1, dialogParent());
    progress_->setWindowModality(Qt::WindowModal);
    progress_->setMinimumDuration(500);
    // Without these two, reaching the total would reset and hide the dialog before endProgress.
    progress_->setAutoClose(false);
    progress_->setAutoReset(false);
    progress_->setValue(0);
    // The dialog's own flag is cleared again when it resets itself after a cancel: keep ours.
    progressCancelled_ = false;
    // The dialog is also the context object, so the connection goes away with it.
    QObject::connect(progress_, &QProgressDialog::canceled, progress_, [this] { progressCancelled_ = true; });
}

// False asks the caller to stop its work; the dialog stays until endProgress. A cancel click is
// noticed only while events are processed here, so long work must call this often.
bool QtUi::stepProgress(int done) {
    if (!progress_) return !progressCancelled_;
    if (progressCancelled_) return false;
    progress_->setValue(done);
    QCoreApplication::processEvents(); // the dialog is window-modal: only its cancel button takes input
    return !progressCancelled_ && !progress_->wasCanceled();
}

void QtUi::endProgress() {
    if (!progress_) return;
    progress_->close();
    // Deleting clears the QPointer, which makes a second endProgress harmless.
    delete progress_;
}

} // namespace solvane
