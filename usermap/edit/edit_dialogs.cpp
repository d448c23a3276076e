// Dialogs 112, 113, 135 and 136 of the editing commands: templates and behaviour.

#include "engine/font/stroke_font.h"
#include "platform/dialog.h"
#include "platform/text.h"
#include "usermap/edit/user_edit.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

namespace solvane {

// Defines the input dialogs for texts, full-width symbols and serial numbers, each as a template
// paired with a handler. A run function creates the handler, shows the dialog and copies the
// handler's result out only when it ended with OK, so a cancelled dialog leaves the caller's value
// unchanged. Handlers read UTF-8 from the controls and deliver CP932. The list dialog fills its
// box from this table and uses the selected index to look up the symbol, so table order and list
// order must stay the same.
const char* const kFullWidthSymbols[76] = {
    "・", "：", "／", "＼", "～", "∥",  "｜", "…",  "‥",  "（", "）", "〔", "〕", "［", "］", "｛",
    "｝", "〈", "〉", "《", "》", "「", "」", "『", "』", "【", "】", "＋", "－", "±",  "×",  "÷",
    "＝", "≠",  "＜", "＞", "≦",  "≧",  "∞",  "∴",  "♂",  "♀",  "°",  "′",  "″",  "℃",  "￥", "＄",
    "￠", "￡", "％", "＃", "＆", "＊", "＠", "§",  "☆",  "★",  "○",  "●",  "◎",  "◇",  "◆",  "□",
    "■",  "△",  "▲",  "▽",  "▼",  "※",  "〒", "→",  "←",  "↑",  "↓",  "〓"};

// The 20 characters in the label are the 40 bytes of kEditTextBytes. Longer input is not refused
// but cut when OK is pressed.
const DialogTemplate kUserTextDialog{
    kDlgUserText,
    "ユーザ注記入力",
    220,
    70,
    {
        {-1, ControlKind::Label, "ユーザ注記　（全角で２０文字以内）", 8, 8, 200, 10, 0},
        {kCtlUserTextEdit, ControlKind::Edit, "", 8, 22, 204, 14, 0},
        {kCtlUserTextOk, ControlKind::DefaultButton, "OK", 50, 46, 50, 14, 0},
        {kDialogCancel, ControlKind::Button, "キャンセル", 120, 46, 50, 14, 0},
    },
    kCtlUserTextOk,
    kDialogCancel,
};

// OK starts disabled and is released by the handler once a list entry is selected.
const DialogTemplate kFullWidthSymbolDialog{
    kDlgFullWidthSymbol,
    "全角記号入力",
    140,
    170,
    {
        {-1, ControlKind::Label, "全角記号", 8, 6, 60, 10, 0},
        {kCtlFullWidthList, ControlKind::ListBox, "", 8, 18, 70, 144, 0},
        {kCtlFullWidthOk, ControlKind::DefaultButton, "OK", 86, 18, 46, 14, kControlDisabled},
        {kDialogCancel, ControlKind::Button, "キャンセル", 86, 38, 46, 14, 0},
    },
    kCtlFullWidthOk,
    kDialogCancel,
};

const DialogTemplate kSerialNumbersDialog{
    kDlgSerialNumbers,
    "連続番号入力",
    160,
    96,
    {
        {-1, ControlKind::Label, "開始番号", 8, 10, 50, 10, 0},
        {kCtlSerialStart, ControlKind::Edit, "", 62, 8, 90, 13, 0},
        {-1, ControlKind::Label, "終了番号", 8, 28, 50, 10, 0},
        {kCtlSerialEnd, ControlKind::Edit, "", 62, 26, 90, 13, 0},
        {-1, ControlKind::Label, "間隔", 8, 46, 50, 10, 0},
        {kCtlSerialStep, ControlKind::Edit, "", 62, 44, 90, 13, 0},
        {kCtlSerialOk, ControlKind::DefaultButton, "OK", 30, 72, 46, 14, 0},
        {kDialogCancel, ControlKind::Button, "キャンセル", 86, 72, 46, 14, 0},
    },
    kCtlSerialOk,
    kDialogCancel,
};

// Has its own control ids, separate from the plain serial dialog. SerialHandler chooses between
// the two sets, so a field added to both needs an id in each.
const DialogTemplate kDecoratedSerialDialog{
    kDlgDecoratedSerial,
    "装飾付連続番号入力",
    200,
    132,
    {
        {-1, ControlKind::Label, "開始番号", 8, 10, 80, 10, 0},
        {kCtlDecoratedStart, ControlKind::Edit, "", 100, 8, 90, 13, 0},
        {-1, ControlKind::Label, "終了番号", 8, 28, 80, 10, 0},
        {kCtlDecoratedEnd, ControlKind::Edit, "", 100, 26, 90, 13, 0},
        {-1, ControlKind::Label, "間隔", 8, 46, 80, 10, 0},
        {kCtlDecoratedStep, ControlKind::Edit, "", 100, 44, 90, 13, 0},
        {-1, ControlKind::Label, "前装飾文字列（全角）", 8, 64, 90, 10, 0},
        {kCtlDecoratedPrefix, ControlKind::Edit, "", 100, 62, 90, 13, 0},
        {-1, ControlKind::Label, "後装飾文字列（全角）", 8, 82, 90, 10, 0},
        {kCtlDecoratedSuffix, ControlKind::Edit, "", 100, 80, 90, 13, 0},
        {kCtlDecoratedOk, ControlKind::DefaultButton, "OK", 50, 108, 46, 14, 0},
        {kDialogCancel, ControlKind::Button, "キャンセル", 106, 108, 46, 14, 0},
    },
    kCtlDecoratedOk,
    kDialogCancel,
};

namespace {

// Text that CP932 cannot hold is refused, never stored half-converted.
constexpr const char* kNotCp932Text = "この文字は使えません";

// Empty input closes the dialog as cancelled, while text that does not convert leaves it open for
// correction. Widening comes before the cut because it doubles half-width letters: 25 typed
// letters become 50 bytes, of which 40, or 20 characters, remain.
class UserTextHandler : public DialogHandler {
public:
    std::string result;
    void onOk(DialogContext& ctx) override {
        const std::string typed = ctx.text(kCtlUserTextEdit);
        if (typed.empty()) {
            ctx.end(kDialogCancel);
            return;
        }
        const auto cp = utf8ToCp932(typed);
        if (!cp) {
            ctx.messageBox(kNotCp932Text, kUserTextDialog.caption, kMbOk | kMbIconWarning);
            return;
        }
        // Stored and drawn as two-byte text: half-width input is widened here.
        result = cutCp932(widenText(*cp), kEditTextBytes);
        ctx.end(kDialogOk);
    }
};

class FullWidthSymbolHandler : public DialogHandler {
public:
    std::string result;
    void onInit(DialogContext& ctx) override {
        const std::vector<std::string> items(std::begin(kFullWidthSymbols), std::end(kFullWidthSymbols));
        // When the list cannot be filled, nothing more is done to the controls.
        if (!fillListOrCancel(ctx, kCtlFullWidthList, items, kFullWidthSymbolDialog.caption,
                              kMbOk | kMbIconError))
            return;
        ctx.setEnabled(kCtlFullWidthOk, false);
    }
    // Runs again at each list event, so OK follows the selection and goes off if the selection is
    // lost.
    void onCommand(DialogContext& ctx, int id) override {
        if (id == kCtlFullWidthList)
            ctx.setEnabled(kCtlFullWidthOk, ctx.listSelection(kCtlFullWidthList) >= 0);
    }
    void onOk(DialogContext& ctx) override {
        const int k = ctx.listSelection(kCtlFullWidthList);
        // A selection of -1 means none. The upper bound must match the size of kFullWidthSymbols,
        // which is indexed directly below.
        if (k < 0 || k >= 76) return;
        const auto cp = utf8ToCp932(kFullWidthSymbols[k]);
        if (!cp) {
            // Unlike typed text, a symbol that does not convert cannot be corrected by the user,
            // so the dialog ends as cancelled.
            ctx.end(kDialogCancel);
            return;
        }
        result = *cp;
        ctx.end(kDialogOk);
    }
};

// Plain decimal conversion: leading blanks, a sign and digits; anything unreadable is 0.
int decimalValue(const std::string& s) {
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
    // otherwise turn a good number into 0.
    errno = 0;
    // Reading stops at the first character that is not a digit: "12a" gives 12, "abc" gives 0.
    const long v = std::strtol(s.c_str(), nullptr, 10);
    // Where long has 64 bits, a value can be valid for strtol and still not fit an int, hence the
    // extra range test.
    if (errno == ERANGE || v > INT_MAX || v < INT_MIN) return 0;
    return static_cast<int>(v);
}

class SerialHandler : public DialogHandler {
public:
    // The flag must match the template passed to runDialog, because it decides which control ids
    // are read.
    explicit SerialHandler(bool decorated) : decorated_(decorated) {}
    SerialInput result;
    void onOk(DialogContext& ctx) override {
        const DialogTemplate& t = decorated_ ? kDecoratedSerialDialog : kSerialNumbersDialog;
        const int a = decimalValue(ctx.text(decorated_ ? kCtlDecoratedStart : kCtlSerialStart));
        const int b = decimalValue(ctx.text(decorated_ ? kCtlDecoratedEnd : kCtlSerialEnd));
        const int c = decimalValue(ctx.text(decorated_ ? kCtlDecoratedStep : kCtlSerialStep));
        // Shows the reason and closes the dialog as cancelled, so the user has to start the
        // command again. Partly filled results are then never copied out.
        auto refuse = [&](const char* message) {
            ctx.messageBox(message, t.caption, kMbOk | kMbIconWarning);
            ctx.end(kDialogCancel);
        };
        // Must come before the next test, which divides by c. That division truncates, so an
        // interval wider than the range is refused as well: 1 to 5 by 10 gives 5 / 10 = 0. From 10
        // to 1 by 1 gives -8 and is refused for its direction.
        if (c == 0) return refuse("間隔が不適切です");
        // The count of numbers, (b - a + 1) / c going up and (b - a - 1) / c going down, so that
        // 2 to 1 by -1 holds two numbers as 1 to 2 by 1 does. In 64 bits so that extreme
        // numbers cannot overflow it.
        if ((static_cast<long long>(b) - a + (c > 0 ? 1 : -1)) / c <= 0)
            return refuse("開始番号、終了番号、間隔が矛盾しています");
        result.start = a;
        result.end = b;
        result.step = c;
        if (decorated_) {
            auto prefix = utf8ToCp932(ctx.text(kCtlDecoratedPrefix));
            auto suffix = utf8ToCp932(ctx.text(kCtlDecoratedSuffix));
            // Both conversions must have succeeded before the values are dereferenced below.
            if (!prefix || !suffix) return refuse(kNotCp932Text);
            // Widened before the length test because the limit counts bytes: 11 half-width letters
            // become 22 bytes and are refused, while 10 full-width characters fill the 20 exactly.
            prefix = widenText(*prefix);
            suffix = widenText(*suffix);
            if (prefix->size() > 20) return refuse("前装飾文字列が長すぎます（全角１０文字以内）");
            if (suffix->size() > 20) return refuse("後装飾文字列が長すぎます（全角１０文字以内）");
            result.prefix = *prefix;
            result.suffix = *suffix;
        }
        ctx.end(kDialogOk);
    }

private:
    bool decorated_;
};

} // namespace

// cp932 is written only on success. The handler's result is tested too, so a caller that gets 0
// always has text to place.
int runUserTextDialog(Ui& ui, std::string& cp932) {
    UserTextHandler handler;
    if (ui.runDialog(kUserTextDialog, handler) != kDialogOk || handler.result.empty()) return -1;
    cp932 = handler.result;
    return 0;
}

int runFullWidthSymbolDialog(Ui& ui, std::string& cp932) {
    FullWidthSymbolHandler handler;
    if (ui.runDialog(kFullWidthSymbolDialog, handler) != kDialogOk || handler.result.empty()) return -1;
    cp932 = handler.result;
    return 0;
}

int runSerialDialog(Ui& ui, bool decorated, SerialInput& out) {
    SerialHandler handler(decorated);
    if (ui.runDialog(decorated ? kDecoratedSerialDialog : kSerialNumbersDialog, handler) != kDialogOk)
        return -1;
    // Replaces the whole structure; after the plain dialog the prefix and suffix are empty,
    // whatever out held before.
    out = handler.result;
    return 0;
}

} // namespace solvane
