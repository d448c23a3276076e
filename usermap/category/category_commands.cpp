// The commands of the category menu: input and shown categories, key linking, attribute
// display with linked documents, category search, kind reports and the key display switch.

#include "usermap/category/category.h"

#include "engine/catalog/catalog.h"
#include "engine/layerfile/layer_file.h"
#include "engine/view/view_transform.h"
#include "interaction/input/input.h"
#include "interaction/navigation/navigation.h"
#include "platform/dialog.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "usermap/journal/journal.h"

#include <cstdio>
#include <string>
#include <vector>

namespace solvane {
namespace {

constexpr const char* kCaption = "Solvane";
constexpr const char* kNoCategory = "カテゴリーが定義されていません";
constexpr const char* kNoKeyKind = "カテゴリーはキー対応付けすべき属性をもちません";
// Starts with the object particle を, so the kind word has to stand directly in front of it. For
// Shape, pickPrompt gives "対象となるカテゴリー形状をクリックしてください。（右ボタンでキャンセル）".
constexpr const char* kCancelTail = "をクリックしてください。（右ボタンでキャンセル）";

std::string noAttributeFile(int categoryNumber) {
    return "カテゴリーの属性ファイル " + attributeFileName(categoryNumber) + " がありません";
}

constexpr int kChooseList = 1451, kChooseOk = 1452;
constexpr int kShownList = 1461, kShownOk = 1462;
// The id of a check box is 2000 plus the index of its category in the list, not the category
// number. shownTemplate, ShownChoice::onInit and ShownChoice::onOk all rely on this mapping, so
// change it in all three together and keep other control ids of dialog 128 below 2000.
constexpr int kShownFirstCheck = 2000; // one check box per category
constexpr int kKeyList = 1471, kKeyOk = 1472;
constexpr int kAttrList = 1475, kAttrName = 1476, kAttrKey = 1477, kAttrLink = 1478, kAttrClose = 1;

// Converts stored CP932 text for display. The conversion is lossy, so the result must not go back
// into a lookup or a file. This is why the choice dialogs hand back an index and the callers then
// use the CP932 original.
std::string ui8(const std::string& cp932) {
    return cp932ToUtf8Lossy(cp932);
}

const char* kindWord(CategoryLayerKind kind) {
    switch (kind) {
    case CategoryLayerKind::Shape:
        return "形状";
    case CategoryLayerKind::Text:
        return "注記・記号";
    case CategoryLayerKind::Mark:
        return "囲み記号";
    case CategoryLayerKind::Arrow:
        return "矢線";
    case CategoryLayerKind::Symbol:
        return "シンボル";
    }
    // The switch has no default, so this line catches a value outside the enumerators; the prompt
    // then merely lacks its kind word.
    return "";
}

std::string pickPrompt(CategoryLayerKind kind) {
    return std::string("対象となるカテゴリー") + kindWord(kind) + kCancelTail;
}

// Fills a list; false (after the message box and the cancel) when an item cannot be added.
bool fillList(DialogContext& ctx, int id, const std::vector<std::string>& utf8Items) {
    // Both callers run this as the last step of onInit and drop the result, because nothing after
    // it depends on a full list. Code added behind such a call would have to test the result
    // first.
    return fillListOrCancel(ctx, id, utf8Items, kCaption, kMbOk | kMbIconError);
}

// A single-selection list dialog (127 categories, 129 keys): OK enabled once an item is selected.
class ListChoice : public DialogHandler {
public:
    // The items must already be UTF-8, since they go to the list as they are. The list and OK ids
    // must be the ones used in the template that is run with this handler.
    ListChoice(int list, int ok, std::vector<std::string> items)
        : list_(list), ok_(ok), items_(std::move(items)) {}
    void onInit(DialogContext& ctx) override {
        ctx.setEnabled(ok_, false);
        fillList(ctx, list_, items_);
    }
    // Asks for the selection anew on each list event, so OK is also disabled again if the
    // selection is lost.
    void onCommand(DialogContext& ctx, int id) override {
        if (id == list_) ctx.setEnabled(ok_, ctx.listSelection(list_) >= 0);
    }
    // Reads the selection again instead of relying on the disabled button. Without a selection the
    // dialog stays open, so a result of kDialogOk from here means that selected holds a valid row.
    void onOk(DialogContext& ctx) override {
        selected = ctx.listSelection(list_);
        if (selected >= 0) ctx.end(kDialogOk);
    }
    // Row index, counted from 0. It is set in onOk, so read it after runDialog has returned
    // kDialogOk.
    int selected = -1;

private:
    int list_, ok_;
    std::vector<std::string> items_;
};

// The list and the OK button carry the ids that chooseCategory gives to ListChoice. OK starts
// disabled here as well as in onInit. The label has id -1 because no handler addresses it.
DialogTemplate chooseCategoryTemplate() {
    return {127,
            "カテゴリー選択",
            180,
            160,
            {
                {-1, ControlKind::Label, "カテゴリー選択", 7, 6, 100, 8, 0},
                {kChooseList, ControlKind::ListBox, "", 7, 18, 166, 112, 0},
                {kChooseOk, ControlKind::DefaultButton, "OK", 30, 138, 50, 14, kControlDisabled},
                {kDialogCancel, ControlKind::Button, "キャンセル", 100, 138, 50, 14, 0},
            },
            kChooseOk,
            2};
}

DialogTemplate chooseKeyTemplate() {
    return {129,
            "カテゴリーキー選択",
            180,
            160,
            {
                {-1, ControlKind::Label, "キー選択", 7, 6, 100, 8, 0},
                {kKeyList, ControlKind::ListBox, "", 7, 18, 166, 112, 0},
                {kKeyOk, ControlKind::DefaultButton, "OK", 30, 138, 50, 14, kControlDisabled},
                {kDialogCancel, ControlKind::Button, "キャンセル", 100, 138, 50, 14, 0},
            },
            kKeyOk,
            2};
}

// Dialog 127; the selected index, or -1 when cancelled.
int chooseCategory(Ui& ui) {
    std::vector<std::string> names;
    // The rows keep the order of categoryList(), and the callers use the row as a category index
    // for setInputCategory and categoryAt. Sorting or filtering the names here would therefore
    // pick a different category.
    for (const CategoryEntry& e : categoryList()) names.push_back(ui8(e.name));
    ListChoice h(kChooseList, kChooseOk, names);
    const DialogTemplate t = chooseCategoryTemplate();
    if (ui.runDialog(t, h) != kDialogOk) return -1;
    return h.selected;
}

// Dialog 129 over CP932 keys; the selected index, or -1 when cancelled.
int chooseKey(Ui& ui, const std::vector<std::string>& keys) {
    std::vector<std::string> items;
    // Adds one row per key, with order and duplicates kept, because the callers use the returned
    // row to index their own vectors. Skipping a key here would shift all rows after it.
    for (const std::string& k : keys) items.push_back(ui8(k));
    ListChoice h(kKeyList, kKeyOk, items);
    const DialogTemplate t = chooseKeyTemplate();
    if (ui.runDialog(t, h) != kDialogOk) return -1;
    return h.selected;
}

// Dialog 128: one check box per category, the shown ones checked.
class ShownChoice : public DialogHandler {
public:
    void onInit(DialogContext& ctx) override {
        for (int i = 0; i < categoryCount(); ++i)
            ctx.setChecked(kShownFirstCheck + i, categoryAt(i)->shown != 0);
    }
    // The shown flags are written here and nowhere else in the dialog, so cancelling leaves them
    // as they were. Each category is set, whether its box was changed or not.
    void onOk(DialogContext& ctx) override {
        for (int i = 0; i < categoryCount(); ++i) setCategoryShown(i, ctx.isChecked(kShownFirstCheck + i));
        ctx.end(kDialogOk);
    }
};

DialogTemplate shownTemplate() {
    constexpr int kRows = 20;
    const int n = categoryCount();
    // Rounds up to full columns of 20 and keeps at least one column and one row, so the dialog has
    // a usable size without categories. With 45 categories this gives (45 + 19) / 20 = 3 columns
    // and 20 rows, so the dialog is 404 wide and 280 high. With none it is 144 by 52.
    const int columns = n == 0 ? 1 : (n + kRows - 1) / kRows;
    const int rows = n < kRows ? (n < 1 ? 1 : n) : kRows;
    DialogTemplate t{128, "表示カテゴリー選択", 14 + 130 * columns, 40 + 12 * rows, {}, kShownOk, 2};
    // Fills the boxes column by column. Index 25 falls in column 1, row 5, which puts it at x = 7
    // + 130 = 137 and y = 6 + 60 = 66.
    for (int i = 0; i < n; ++i)
        t.controls.push_back({kShownFirstCheck + i, ControlKind::CheckBox, ui8(categoryAt(i)->name),
                              7 + 130 * (i / kRows), 6 + 12 * (i % kRows), 124, 10, 0});
    // The buttons sit below the longest column. With 20 rows they start at y = 258 and end at 272,
    // inside the height of 280, so the row height of 12 here must match the one used for the boxes
    // and the dialog height.
    t.controls.push_back({kShownOk, ControlKind::DefaultButton, "OK", 7, 18 + 12 * rows, 50, 14, 0});
    t.controls.push_back({kDialogCancel, ControlKind::Button, "キャンセル", 67, 18 + 12 * rows, 50, 14, 0});
    return t;
}

// Dialog 130 with its link button.
class AttributeDisplay : public DialogHandler {
public:
    // lines and links must run in parallel, because the row selected among the lines is used as
    // the index into links. Both are CP932 and are converted when they are shown or opened.
    AttributeDisplay(Ui& ui, std::string name, std::string key, std::vector<std::string> lines,
                     std::vector<std::string> links)
        : ui_(ui), name_(std::move(name)), key_(std::move(key)), lines_(std::move(lines)),
          links_(std::move(links)) {}
    void onInit(DialogContext& ctx) override {
        ctx.setText(kAttrName, ui8(name_));
        ctx.setText(kAttrKey, ui8(key_));
        ctx.setEnabled(kAttrLink, false);
        std::vector<std::string> items;
        for (const std::string& l : lines_) items.push_back(ui8(l));
        fillList(ctx, kAttrList, items);
    }
    // Handles two controls. A list event updates the link button and then leaves at the second
    // test, while the link button goes on to open the document of the selected row.
    void onCommand(DialogContext& ctx, int id) override {
        if (id == kAttrList) ctx.setEnabled(kAttrLink, ctx.listSelection(kAttrList) >= 0);
        if (id != kAttrLink) return;
        const int sel = ctx.listSelection(kAttrList);
        // Guards the index below: no selection gives a negative row, and links could be shorter
        // than the shown lines. In both cases the click has no effect.
        if (sel < 0 || sel >= static_cast<int>(links_.size())) return;
        std::string path;
        const int rc = attributeLinkPath(userMapDirectory(), links_[static_cast<size_t>(sel)], path);
        // -2 has to be tested before the general failure below, otherwise a link that leads out of
        // the user map folder would be reported as a missing document.
        if (rc == -2) {
            ctx.messageBox("この属性のリンク先はユーザマップのフォルダの外を指しているため開けません。",
                           kCaption, kMbOk | kMbIconWarning);
            return;
        }
        // File names on the desktop are UTF-8; the attribute text is CP932.
        const auto utf8 = cp932ToUtf8(path);
        // The order of the tests matters. openDocument is called from within the condition, so it
        // runs after the path was found and converted, and *utf8 is not touched when the
        // conversion failed. The three failures share one message.
        if (rc != 0 || !utf8 || ui_.openDocument(*utf8) != 0)
            ctx.messageBox("この属性にはリンクしている画像やドキュメントがありません。", kCaption,
                           kMbOk | kMbIconInformation);
    }

private:
    // Held by reference, so the Ui must outlive the handler. runShowAttributes meets this by
    // creating the handler on its stack for one dialog run.
    Ui& ui_;
    std::string name_, key_;
    std::vector<std::string> lines_, links_; // shown lines, and the same without column names
};

DialogTemplate attributeTemplate() {
    return {130,
            "データベース属性表示",
            260,
            200,
            {
                {-1, ControlKind::Label, "カテゴリー", 7, 8, 40, 8, 0},
                {kAttrName, ControlKind::Edit, "", 50, 6, 200, 12, kControlReadOnly},
                {-1, ControlKind::Label, "キー", 7, 24, 40, 8, 0},
                {kAttrKey, ControlKind::Edit, "", 50, 22, 200, 12, kControlReadOnly},
                {kAttrList, ControlKind::ListBox, "", 7, 40, 246, 130, 0},
                {kAttrLink, ControlKind::Button, "属性リンク", 60, 178, 60, 14, kControlDisabled},
                {kAttrClose, ControlKind::DefaultButton, "終了", 140, 178, 60, 14, 0},
            },
            kAttrClose,
            2};
}

// Waits for left clicks until test hits (true) or the user cancels (false). Modified clicks
// are ignored.
template <typename Test> bool pickLoop(Ui& ui, const std::string& prompt, Test test) {
    ScreenDrawing screen(ui);
    setPrompt(ui, prompt);
    bool hit = false;
    for (;;) {
        DevicePoint d;
        const int code = waitClick(ui, d);
        if (code == kMouseLeft) {
            // The test gets world coordinates, not device ones. A miss keeps the loop waiting for
            // another click, so the user can try again without restarting the command. The
            // callers' lambdas capture by reference and leave what was hit in the caller's
            // variables.
            if (test(deviceToWorld(d.x, d.y))) {
                hit = true;
                break;
            }
        } else if (code != kMouseLeftModified) {
            // Any code other than the two left click codes ends the loop, and the caller gets
            // false.
            break;
        }
    }
    // Replaces the prompt after a hit as well as after a cancel, so the click instruction does not
    // stay behind once picking is over.
    setPrompt(ui, " ");
    return hit;
}

} // namespace

CommandEnd runChooseInputCategory(Ui& ui) {
    const int index = chooseCategory(ui);
    // A cancelled dialog gives -1 and keeps the current input category.
    if (index >= 0) setInputCategory(index);
    return CommandEnd::RefreshMetrics;
}

CommandEnd runChooseShownCategories(Ui& ui) {
    ShownChoice h;
    const DialogTemplate t = shownTemplate();
    // The flags can change on OK alone, so a cancelled dialog needs no redraw.
    return ui.runDialog(t, h) == kDialogOk ? CommandEnd::Redraw : CommandEnd::RefreshMetrics;
}

// Ties an attribute key to a picked object of the input category. The steps are: check the
// category, pick the object, read the keys, choose one, write it. The write comes last, so leaving
// at an earlier step changes no key record.
CommandEnd runLinkKey(Ui& ui) {
    const CategoryEntry* c = inputCategory();
    if (!c) {
        setCommandText(ui, "キー対応付けのカテゴリーが設定されていません");
        return CommandEnd::RefreshMetrics;
    }
    CategoryLayerKind kind;
    // Fills kind with the layer whose objects carry the keys of this category kind. kind has no
    // initial value, so it must not be used when this returns false.
    if (!keyLayerKind(c->kind, kind)) {
        setCommandText(ui, kNoKeyKind);
        return CommandEnd::RefreshMetrics;
    }
    const std::string& dir = userMapDirectory();
    const int number = c->number;
    CategoryPick pick;
    if (!pickLoop(ui, pickPrompt(kind),
                  [&](PlanePoint p) { return hitCategoryLayer(dir, number, kind, p, pick); }))
        return CommandEnd::Nothing;
    std::vector<std::string> keys;
    const int read = readKeyList(dir, number, keys);
    // -1 stands for a missing attribute file and needs its own message, so it is tested before the
    // general read < 0. Other failures and an empty key list share the message below.
    if (read == -1) {
        setCommandText(ui, noAttributeFile(number));
        return CommandEnd::RefreshMetrics;
    }
    if (read < 0 || keys.empty()) {
        setCommandText(ui, "属性ファイル " + attributeFileName(number) + " にキーの行がありません");
        return CommandEnd::RefreshMetrics;
    }
    const int selected = chooseKey(ui, keys);
    if (selected < 0) return CommandEnd::RefreshMetrics;
    // Writes the CP932 key from the file, not the converted text of the dialog. The object and its
    // key record share one record number, counted from 1, so pick.recordNumber addresses the key
    // directly.
    if (undoable::replaceKeyRecord(dir, categoryLayerName(number, kind), pick.recordNumber, 0,
                                   keys[static_cast<size_t>(selected)]) < 0) {
        ui.messageBox("カテゴリーマップのファイルに書き込めません。キーは結び付けられていません", kCaption,
                      kMbOk | kMbIconWarning);
        return CommandEnd::RefreshMetrics;
    }
    return CommandEnd::Redraw;
}

CommandEnd runShowAttributes(Ui& ui) {
    if (categoryCount() == 0) {
        setCommandText(ui, kNoCategory);
        return CommandEnd::RefreshMetrics;
    }
    const std::string& dir = userMapDirectory();
    // Points into the category list and is set by the lambda on a hit, so it is valid once
    // pickLoop has returned true. The list must not change before the last use of found.
    const CategoryEntry* found = nullptr;
    CategoryPick pick;
    const bool hit = pickLoop(ui, "対象となるカテゴリー図形をクリックしてください。（右ボタンでキャンセル）",
                              [&](PlanePoint p) {
                                  for (const CategoryEntry& e : categoryList()) {
                                      CategoryLayerKind kind;
                                      // Hidden categories and those without a key layer cannot be
                                      // picked. Where objects overlap, the first match in list
                                      // order wins, and pick describes that object.
                                      if (!e.shown || !keyLayerKind(e.kind, kind)) continue;
                                      if (hitCategoryLayer(dir, e.number, kind, p, pick)) {
                                          found = &e;
                                          return true;
                                      }
                                  }
                                  return false;
                              });
    if (!hit) return CommandEnd::Nothing;
    std::vector<KeyRecord> records;
    readKeyRecords(dir, categoryLayerName(found->number, pick.kind), records, pick.recordNumber);
    // Record numbers count from 1, so the key of record 7 is in records[6]. If fewer than 7
    // records could be read, the key stays empty and the next test reports an object without a
    // key.
    const std::string key = static_cast<int>(records.size()) >= pick.recordNumber
                                ? records[static_cast<size_t>(pick.recordNumber - 1)].keyText
                                : std::string();
    // A key text of zero or one byte counts as no key. runSearchCategory applies the same limit,
    // so keep the two in step.
    if (key.size() <= 1) {
        setCommandText(ui, "カテゴリー図形は属性キーをもっていません");
        return CommandEnd::RefreshMetrics;
    }
    std::vector<std::string> fields, header;
    const int read = findAttributeLine(dir, found->number, key, fields, &header);
    if (read == -1) {
        setCommandText(ui, noAttributeFile(found->number));
        return CommandEnd::RefreshMetrics;
    }
    if (read < 0) {
        setCommandText(ui, "キー「" + ui8(key) + "」の行が属性ファイル " + attributeFileName(found->number) +
                               " にありません");
        return CommandEnd::RefreshMetrics;
    }
    // Both line lists come from the same fields, which keeps a shown row and its link at the same
    // index, as AttributeDisplay needs.
    AttributeDisplay h(ui, found->name, key, attributeListLines(fields, header), attributeLinkLines(fields));
    const DialogTemplate t = attributeTemplate();
    ui.runDialog(t, h);
    return CommandEnd::RefreshMetrics;
}

CommandEnd runSearchCategory(Ui& ui) {
    const int index = chooseCategory(ui);
    // index is -1 after a cancelled choice, and the null test below is the one guard for that
    // case. categoryAt must therefore keep returning null for an index outside the list.
    const CategoryEntry* c = categoryAt(index);
    if (!c) return CommandEnd::RefreshMetrics;
    CategoryLayerKind kind;
    if (!keyLayerKind(c->kind, kind)) {
        setCommandText(ui, kNoKeyKind);
        return CommandEnd::RefreshMetrics;
    }
    const std::string& dir = userMapDirectory();
    const std::string layer = categoryLayerName(c->number, kind);
    std::vector<KeyRecord> records;
    std::vector<std::int8_t> flags;
    std::vector<std::string> keys;
    // Parallel to keys: the record number, counted from 1, for each listed key. If record 2 of 4
    // is deleted and record 3 has no key, the list has two rows and positions is {1, 4}, so
    // choosing the second row leads to record 4.
    std::vector<int> positions;
    // The flags are read second because their number comes from the records just read. If either
    // read fails, keys stays empty and the user gets the message that there is nothing to search.
    if (readKeyRecords(dir, layer, records, kUserLayerRecordCapacity) == 0 &&
        readDeletionFlags(dir, layer, static_cast<int>(records.size()), flags) == 0) {
        // Only key records of counted, live objects.
        const int count = readLayerCount(dir, layer, categoryLayerGeometry(kind));
        // Stops at the shortest of the three sources, which keeps both indexes in range and skips
        // entries beyond the layer's count. A negative count yields no rows.
        for (size_t i = 0; i < records.size() && i < flags.size() && static_cast<int>(i) < count; ++i) {
            if (!isLiveFlag(flags[i]) || records[i].keyText.size() <= 1) continue;
            keys.push_back(records[i].keyText);
            positions.push_back(static_cast<int>(i + 1));
        }
    }
    if (keys.empty()) {
        setCommandText(ui, "検索すべきカテゴリーマップがありません");
        return CommandEnd::RefreshMetrics;
    }
    const int selected = chooseKey(ui, keys);
    if (selected < 0) return CommandEnd::RefreshMetrics;
    const int position = positions[static_cast<size_t>(selected)];
    PlanePoint at;
    if (kind == CategoryLayerKind::Symbol) {
        PointRecord r;
        if (readPointRecord(dir, layer, position, r) != 0) return CommandEnd::RefreshMetrics;
        at = {r.x, r.y};
    } else {
        LineRecordHeader h;
        std::vector<PlanePoint> pts;
        // At least two points are needed, because pts[1] is read below; for a shape with two
        // points, size / 2 is also 1.
        if (readLineRecord(dir, layer, position, h, pts, kUserLayerLimits) != 0 || pts.size() < 2)
            return CommandEnd::RefreshMetrics;
        // For a shape, the target lies midway between the first point and the one halfway through
        // the list. The corners (0,0), (10,0), (10,6), (0,6) give pts[2] = (10,6) and the centre
        // (5,3). For other line records it is the middle of the first segment.
        const PlanePoint b = kind == CategoryLayerKind::Shape ? pts[pts.size() / 2] : pts[1];
        at = {(pts[0].x + b.x) / 2.0, (pts[0].y + b.y) / 2.0};
    }
    // The view is touched only after the record was read, so a failed read leaves it where it was.
    unrotateView();
    showAt(at.x, at.y, 2500.0);
    resetConversionRange();
    return CommandEnd::Redraw;
}

// kind comes from the menu command, not from the category, so keyLayerKind is not asked here.
// Objects that carry no keys can be reported too.
CommandEnd runReportCategory(Ui& ui, CategoryLayerKind kind) {
    if (categoryCount() == 0) {
        setCommandText(ui, kNoCategory);
        return CommandEnd::RefreshMetrics;
    }
    const std::string& dir = userMapDirectory();
    const CategoryEntry* found = nullptr;
    CategoryPick pick;
    const bool hit = pickLoop(ui, pickPrompt(kind), [&](PlanePoint p) {
        for (const CategoryEntry& e : categoryList()) {
            // Hidden categories are skipped before their layer is tested, and the first hit in
            // list order decides which category is named.
            if (e.shown && hitCategoryLayer(dir, e.number, kind, p, pick)) {
                found = &e;
                return true;
            }
        }
        return false;
    });
    if (!hit) return CommandEnd::Nothing;
    setCommandText(ui, "カテゴリー：" + ui8(found->name) + "（" + std::to_string(found->number) + "）");
    return CommandEnd::RefreshMetrics;
}

CommandEnd runToggleKeyDisplay(Ui&) {
    // Flips the shared switch that the display reads through keysShown of its category source. The
    // redraw makes the change visible.
    setCategoryKeyDisplay(!categoryKeyDisplay());
    return CommandEnd::Redraw;
}

void registerCategoryCommands() {
    registerCommand(30752, runChooseInputCategory);
    registerCommand(30753, runChooseShownCategories);
    registerCommand(30754, runLinkKey);
    registerCommand(30755, runShowAttributes);
    registerCommand(30751, runSearchCategory);
    const struct {
        int id;
        CategoryLayerKind kind;
    } reports[] = {{30756, CategoryLayerKind::Shape},
                   {30757, CategoryLayerKind::Text},
                   {30758, CategoryLayerKind::Mark},
                   {30759, CategoryLayerKind::Arrow},
                   {30760, CategoryLayerKind::Symbol}};
    // One handler serves all five reports; the table supplies the command id and the kind it looks
    // for.
    for (const auto& r : reports) {
        // Copied so that the lambda can capture it by value. The table is local and is gone by the
        // time a command runs, so a captured reference would dangle.
        const CategoryLayerKind kind = r.kind;
        registerCommand(r.id, [kind](Ui& ui) { return runReportCategory(ui, kind); });
    }
    registerCommand(31208, runToggleKeyDisplay);
}

} // namespace solvane
