/*
 * Shows dialog templates as Qt windows and lets a DialogHandler run them. QtDialogHost::run builds
 * one HostContext for a dialog, runSheet one for each usable page of a tabbed sheet; the context
 * creates the widgets, turns their signals into handler calls and carries out what the handler
 * asks for by control id. Widgets are built first, then onInit runs, then the window opens. A
 * handler finishes by calling end, which closes a single dialog but only records the result on a
 * sheet page. The quiet counter keeps changes made by the handler from coming back to it as
 * commands.
 */
#include "shell/window/dialog_host.h"

#include "shell/window/qt_ui.h"
#include "platform/qt/ui_font.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>

namespace solvane {
namespace {

// Qt::UserRole itself holds the item's full string (see listAdd), so the colour takes the next
// role.
constexpr int kSwatchRole = Qt::UserRole + 1;

// Items of an owner-drawn list are colour swatches given as "r,g,b".
class SwatchDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        opt.text.clear();
        opt.icon = QIcon();
        QStyledItemDelegate::paint(painter, opt, QModelIndex());
        const QColor colour = index.data(kSwatchRole).value<QColor>();
        // The margin leaves the row's background visible around the swatch, which is how a
        // selected row can be told apart.
        const QRect swatch = option.rect.adjusted(3, 2, -3, -2);
        painter->save();
        painter->fillRect(swatch, colour);
        painter->setPen(QColor(0x40, 0x40, 0x40));
        // A one-pixel pen draws a rectangle one pixel wider and higher than its size, so the frame
        // is shrunk to stay on the filled area.
        painter->drawRect(swatch.adjusted(0, 0, -1, -1));
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        return QSize(s.width(), std::max(s.height(), option.fontMetrics.height() + 4));
    }
};

// Reads "r,g,b". Anything but three whole numbers gives white, and each number is brought into
// 0..255: "300, -5, 20" becomes 255, 0, 20.
QColor parseSwatch(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 3) return QColor(Qt::white);
    int rgb[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        rgb[i] = parts[i].trimmed().toInt(&ok);
        if (!ok) return QColor(Qt::white);
        rgb[i] = std::clamp(rgb[i], 0, 255);
    }
    return QColor(rgb[0], rgb[1], rgb[2]);
}

// The QDialog whose OK and Cancel paths go through the handler.
class HostDialog : public QDialog {
public:
    using QDialog::QDialog;
    // Enter, Escape and the window's close button arrive in accept and reject, which only call
    // these. The window stays open unless the callback leads to finish, so a handler can refuse to
    // close.
    std::function<void()> onAccept;
    std::function<void()> onReject;
    void accept() override {
        if (onAccept) onAccept();
    }
    void reject() override {
        if (onReject) onReject();
    }
    // Calls the base class directly and thereby skips the callbacks.
    void finish(int result) { QDialog::done(result); }
};

// One open dialog (or property page) seen by its handler.
class HostContext : public DialogContext {
public:
    // The template and the handler are held by reference and must outlive the context. For a sheet
    // page, page is the tab's widget and dialog the whole sheet; for a single dialog both are the
    // same window.
    HostContext(const DialogTemplate& t, DialogHandler& h, QWidget* page, HostDialog* dialog, bool sheetPage)
        : template_(t), handler_(h), page_(page), dialog_(dialog), sheetPage_(sheetPage) {}
    // The widgets outlive this context (their dialog is deleted after it): they must not call
    // back into it while they are torn down.
    ~HostContext() override {
        // Goes through made_ and not controls_, because controls that repeat an id are missing
        // from the map. A widget already deleted shows as a null pointer.
        for (const QPointer<QWidget>& w : made_)
            if (w) w->blockSignals(true);
    }
    HostContext(const HostContext&) = delete;
    HostContext& operator=(const HostContext&) = delete;

    void build();

    bool ended() const { return ended_; }
    int result() const { return result_; }
    // The OK button of a sheet can be pressed again after a page refused; the answer of the
    // earlier attempt must not count then.
    void resetEnd() {
        ended_ = false;
        result_ = 0;
    }

    void ok() { handler_.onOk(*this); }
    void cancel() { handler_.onCancel(*this); }
    void init() {
        // Covers the whole of onInit, so filling lists and choosing entries there raises no
        // onCommand.
        Quiet q(*this);
        handler_.onInit(*this);
    }

    // DialogContext
    std::string text(int id) const override;
    void setText(int id, const std::string& utf8) override;
    bool isChecked(int id) const override;
    void setChecked(int id, bool checked) override;
    void setEnabled(int id, bool enabled) override;
    bool isEnabled(int id) const override;
    void setVisible(int id, bool visible) override;
    void listClear(int id) override;
    int listAdd(int id, const std::string& utf8) override;
    int listCount(int id) const override;
    int listSelection(int id) const override;
    void setListSelection(int id, int index) override;
    void setListPicture(int id, int index, const std::vector<PictureLine>& picture) override;
    void end(int result) override;
    int messageBox(const std::string& text, const std::string& caption, int kind) override;

private:
    // Changes made by the handler itself are not reported back to it.
    struct Quiet {
        // A counter and not a flag, since the guards nest: command holds one while a setter called
        // by the handler adds another, and the inner one must not lift the outer.
        explicit Quiet(HostContext& c) : c_(c) { ++c_.quiet_; }
        ~Quiet() { --c_.quiet_; }
        HostContext& c_;
    };
    // Entry point of the widget signals. The template's OK and Cancel ids go to onOk and onCancel,
    // other ids to onCommand. While the guard is held, signals are dropped: a handler that selects
    // a list row inside onCommand is not called a second time for it.
    void command(int id) {
        if (quiet_ > 0) return;
        Quiet q(*this);
        if (id == template_.okId)
            handler_.onOk(*this);
        else if (id == template_.cancelId)
            handler_.onCancel(*this);
        else
            handler_.onCommand(*this, id);
    }
    // Null for an id the template does not have; the accessors below then do nothing or return an
    // empty value.
    QWidget* widget(int id) const {
        auto it = controls_.find(id);
        return it == controls_.end() ? nullptr : it->second;
    }
    QWidget* make(const DialogControl& c, QButtonGroup*& radioGroup);

    const DialogTemplate& template_;
    DialogHandler& handler_;
    QWidget* page_;
    HostDialog* dialog_;
    bool sheetPage_;
    // Holds one widget for each id, whereas made_ lists every widget built, those with a repeated
    // id included.
    std::map<int, QWidget*> controls_;
    std::vector<QPointer<QWidget>> made_;
    bool ended_ = false;
    int result_ = 0;
    int quiet_ = 0;
};

QWidget* HostContext::make(const DialogControl& c, QButtonGroup*& radioGroup) {
    const QString text = QtDialogHost::displayText(c.text);
    // Radio buttons that follow each other in the template exclude one another; a control of
    // another kind ends the run. Radio, Radio, Label, Radio gives a group of two and a group of
    // one.
    if (c.kind != ControlKind::Radio) radioGroup = nullptr;
    switch (c.kind) {
    case ControlKind::Label: {
        auto* w = new QLabel(text, page_);
        w->setTextFormat(Qt::PlainText);
        w->setWordWrap(true);
        w->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return w;
    }
    case ControlKind::Edit: {
        if (c.flags & kControlMultiline) {
            auto* w = new QPlainTextEdit(text, page_);
            w->setReadOnly(c.flags & kControlReadOnly);
            return w;
        }
        auto* w = new QLineEdit(text, page_);
        w->setReadOnly(c.flags & kControlReadOnly);
        if (c.flags & kControlPassword) w->setEchoMode(QLineEdit::Password);
        return w;
    }
    case ControlKind::Button:
    case ControlKind::DefaultButton: {
        auto* w = new QPushButton(text, page_);
        if (c.kind == ControlKind::DefaultButton) w->setDefault(true);
        // The page is the context object of the connection, so the connection ends with the page.
        QObject::connect(w, &QPushButton::clicked, page_, [this, id = c.id] { command(id); });
        return w;
    }
    case ControlKind::CheckBox: {
        auto* w = new QCheckBox(text, page_);
        // clicked comes from the user, not from setChecked, so setting the box from code reports
        // nothing.
        QObject::connect(w, &QCheckBox::clicked, page_, [this, id = c.id] { command(id); });
        return w;
    }
    case ControlKind::Radio: {
        auto* w = new QRadioButton(text, page_);
        if (!radioGroup) {
            // Owned by the page and deleted with it; radioGroup only carries it on to the next
            // radio button.
            radioGroup = new QButtonGroup(page_);
            radioGroup->setExclusive(true);
        }
        radioGroup->addButton(w);
        QObject::connect(w, &QRadioButton::clicked, page_, [this, id = c.id] { command(id); });
        return w;
    }
    case ControlKind::GroupBox:
        return new QGroupBox(text, page_);
    case ControlKind::ListBox:
    case ControlKind::OwnerDrawList: {
        auto* w = new QListWidget(page_);
        w->setSelectionMode(QAbstractItemView::SingleSelection);
        if (c.kind == ControlKind::OwnerDrawList) w->setItemDelegate(new SwatchDelegate(w));
        // This signal also comes when code changes the selection, which is why the list functions
        // below hold the guard.
        QObject::connect(w, &QListWidget::itemSelectionChanged, page_, [this, id = c.id] { command(id); });
        // A double click chooses the item and confirms the dialog, as its OK button would.
        if (!sheetPage_ && std::any_of(template_.controls.begin(), template_.controls.end(),
                                       [this](const DialogControl& d) { return d.id == template_.okId; }))
            QObject::connect(w, &QListWidget::itemDoubleClicked, page_, [this] { command(template_.okId); });
        return w;
    }
    case ControlKind::ComboBox: {
        auto* w = new QComboBox(page_);
        // activated comes only from a choice by the user, also when the same entry is chosen
        // again.
        QObject::connect(w, &QComboBox::activated, page_, [this, id = c.id] { command(id); });
        return w;
    }
    }
    // A kind without a case still gets a plain widget, because build uses the result without a
    // null test.
    return new QWidget(page_);
}

void HostContext::build() {
    const QFont font = page_->font();
    QButtonGroup* radioGroup = nullptr;
    std::vector<QWidget*> groupBoxes;
    for (const DialogControl& c : template_.controls) {
        QWidget* w = make(c, radioGroup);
        made_.emplace_back(w);
        w->setObjectName(QtDialogHost::controlName(c.id));
        // Template units are converted with the page's font, so the layout grows and shrinks with
        // it.
        w->setGeometry(QtDialogHost::toPixels(font, c.x, c.y, c.width, c.height));
        if (c.flags & kControlDisabled) w->setEnabled(false);
        if (c.flags & kControlHidden) w->setVisible(false);
        if (c.kind == ControlKind::GroupBox) groupBoxes.push_back(w);
        controls_.emplace(c.id, w); // the first control of an id answers for it
    }
    // Group frames lie behind the controls they enclose.
    for (QWidget* g : groupBoxes) g->lower();
    // Focus follows the template order, starting at the first control that takes it.
    QWidget* previous = nullptr;
    for (const DialogControl& c : template_.controls) {
        QWidget* w = widget(c.id);
        // Labels and group frames take no focus, so they drop out of the tab chain and the next
        // control is linked to the one before them.
        if (!w || w->focusPolicy() == Qt::NoFocus) continue;
        if (previous)
            QWidget::setTabOrder(previous, w);
        else
            w->setFocus();
        previous = w;
    }
}

// Reads the text by the widget's actual type. QAbstractButton covers push buttons, check boxes and
// radio buttons alike. An unknown id gives an empty string.
std::string HostContext::text(int id) const {
    QWidget* w = widget(id);
    if (!w) return {};
    QString s;
    if (auto* e = qobject_cast<QLineEdit*>(w))
        s = e->text();
    else if (auto* m = qobject_cast<QPlainTextEdit*>(w))
        s = m->toPlainText();
    else if (auto* l = qobject_cast<QLabel*>(w))
        s = l->text();
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
        s = b->text();
    else if (auto* g = qobject_cast<QGroupBox*>(w))
        s = g->title();
    else if (auto* c = qobject_cast<QComboBox*>(w))
        s = c->currentText();
    else if (auto* list = qobject_cast<QListWidget*>(w)) {
        QListWidgetItem* item = list->currentItem();
        // The current item can remain after its selection was cleared, so both are tested. The
        // string comes from the user role because swatch items have no display text.
        if (item && item->isSelected()) s = item->data(Qt::UserRole).toString();
    }
    return s.toStdString();
}

void HostContext::setText(int id, const std::string& utf8) {
    QWidget* w = widget(id);
    if (!w) return;
    // Setting the text of a combo box can change its chosen entry; the guard keeps any resulting
    // signal from the handler.
    Quiet q(*this);
    const QString s = QString::fromStdString(utf8);
    if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(s);
    else if (auto* m = qobject_cast<QPlainTextEdit*>(w))
        m->setPlainText(s);
    else if (auto* l = qobject_cast<QLabel*>(w))
        l->setText(s);
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
        b->setText(s);
    else if (auto* g = qobject_cast<QGroupBox*>(w))
        g->setTitle(s);
    else if (auto* c = qobject_cast<QComboBox*>(w))
        c->setCurrentText(s);
}

bool HostContext::isChecked(int id) const {
    auto* b = qobject_cast<QAbstractButton*>(widget(id));
    // A plain push button is not checkable and reads as unchecked, as does an unknown id.
    return b && b->isCheckable() && b->isChecked();
}

void HostContext::setChecked(int id, bool checked) {
    auto* b = qobject_cast<QAbstractButton*>(widget(id));
    if (!b || !b->isCheckable()) return;
    Quiet q(*this);
    // Lets a handler start with no radio button of the group chosen. Exclusiveness is lifted just
    // for the one call and then restored, so that later clicks exclude one another again.
    if (!checked && b->group() && b->group()->exclusive() && b->isChecked()) {
        // An exclusive group cannot uncheck its checked button directly.
        b->group()->setExclusive(false);
        b->setChecked(false);
        b->group()->setExclusive(true);
        return;
    }
    b->setChecked(checked);
}

void HostContext::setEnabled(int id, bool enabled) {
    if (QWidget* w = widget(id)) w->setEnabled(enabled);
}

bool HostContext::isEnabled(int id) const {
    QWidget* w = widget(id);
    return w && w->isEnabled();
}

void HostContext::setVisible(int id, bool visible) {
    if (QWidget* w = widget(id)) w->setVisible(visible);
}

void HostContext::listClear(int id) {
    Quiet q(*this);
    if (auto* list = qobject_cast<QListWidget*>(widget(id)))
        list->clear();
    else if (auto* c = qobject_cast<QComboBox*>(widget(id)))
        c->clear();
}

// Returns the index of the new item, or -1 when the id names neither a list nor a combo box;
// callers take a negative value as failure.
int HostContext::listAdd(int id, const std::string& utf8) {
    Quiet q(*this);
    const QString s = QString::fromStdString(utf8);
    if (auto* list = qobject_cast<QListWidget*>(widget(id))) {
        auto* item = new QListWidgetItem();
        // Stored for both kinds of list, so that text() can return it without knowing how the item
        // is drawn.
        item->setData(Qt::UserRole, s);
        // The delegate set in make tells a swatch list from a text list. The swatch shows just the
        // colour, and its string appears as the tooltip.
        if (dynamic_cast<SwatchDelegate*>(list->itemDelegate())) {
            item->setData(kSwatchRole, parseSwatch(s));
            item->setToolTip(s);
        } else {
            item->setText(s);
        }
        list->addItem(item);
        return list->count() - 1;
    }
    if (auto* c = qobject_cast<QComboBox*>(widget(id))) {
        c->addItem(s);
        // A combo box selects the first entry added to it by itself; this undoes it, so nothing is
        // chosen until the handler or the user chooses.
        if (c->count() == 1) c->setCurrentIndex(-1);
        return c->count() - 1;
    }
    return -1;
}

int HostContext::listCount(int id) const {
    if (auto* list = qobject_cast<QListWidget*>(widget(id))) return list->count();
    if (auto* c = qobject_cast<QComboBox*>(widget(id))) return c->count();
    return 0;
}

int HostContext::listSelection(int id) const {
    if (auto* list = qobject_cast<QListWidget*>(widget(id))) {
        // Asks for the selected items and not the current row, which may be set while nothing is
        // selected.
        const auto selected = list->selectedItems();
        return selected.isEmpty() ? -1 : list->row(selected.first());
    }
    if (auto* c = qobject_cast<QComboBox*>(widget(id))) return c->currentIndex();
    return -1;
}

// Draws a small picture of lines as the icon of one list item. Points run from 0 to 1 with y
// upwards, while pixmap rows run downwards, so y is turned over.
void HostContext::setListPicture(int id, int index, const std::vector<PictureLine>& picture) {
    auto* list = qobject_cast<QListWidget*>(widget(id));
    if (!list || index < 0 || index >= list->count()) return;
    constexpr int kSide = 32, kMargin = 3;
    QPixmap pixmap(kSide, kSide);
    pixmap.fill(Qt::white);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1.2));
    // 32 less two margins of 3 leaves 26 pixels: point (0, 0) lands at (3, 29) and (1, 1) at (29,
    // 3).
    const double span = kSide - 2.0 * kMargin;
    for (const PictureLine& line : picture) {
        QPolygonF poly;
        for (const PlanePoint& pt : line.points)
            poly << QPointF(kMargin + pt.x * span, kMargin + (1.0 - pt.y) * span);
        p.setBrush(line.filled ? QBrush(Qt::black) : QBrush(Qt::NoBrush));
        if (line.filled)
            p.drawPolygon(poly);
        else
            p.drawPolyline(poly);
    }
    // The painter has to finish before the pixmap is copied into the icon.
    p.end();
    // The icon size belongs to the list as a whole, not to the single item.
    list->setIconSize(QSize(kSide, kSide));
    list->item(index)->setIcon(QIcon(pixmap));
}

void HostContext::setListSelection(int id, int index) {
    Quiet q(*this);
    if (auto* list = qobject_cast<QListWidget*>(widget(id))) {
        // An index outside the list means no selection. The current row is reset as well, so that
        // neither listSelection nor text finds an old item.
        if (index < 0 || index >= list->count()) {
            list->clearSelection();
            list->setCurrentRow(-1);
            return;
        }
        list->setCurrentRow(index);
        list->scrollToItem(list->item(index));
        return;
    }
    // An index past the end becomes -1, which leaves the combo box without a chosen entry.
    if (auto* c = qobject_cast<QComboBox*>(widget(id))) c->setCurrentIndex(index < c->count() ? index : -1);
}

// The result is recorded first. The window is closed only if it is a single dialog already on
// screen: during onInit it is not yet visible and run looks at ended() instead, and for a sheet
// page runSheet reads the result and decides.
void HostContext::end(int result) {
    ended_ = true;
    result_ = result;
    if (!sheetPage_ && dialog_ && dialog_->isVisible()) dialog_->finish(result);
}

int HostContext::messageBox(const std::string& text, const std::string& caption, int kind) {
    return showMessageBox(dialog_, text, caption, kind);
}

QSize pixelSize(const QFont& font, int w, int h) {
    return QtDialogHost::toPixels(font, 0, 0, w, h).size();
}

} // namespace

QFont QtDialogHost::dialogFont() {
    return japaneseUiFont(QApplication::font(), 9);
}

QPoint QtDialogHost::dialogBaseUnits(const QFont& font) {
    const QFontMetrics fm(font);
    // Average letter width of the font over the 52 letters, rounded to the nearest pixel: a sample
    // of 364 gives (14 + 1) / 2 = 7, one of 390 gives (15 + 1) / 2 = 8.
    const int sample =
        fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    const int average = (sample / 26 + 1) / 2;
    // At least 1 each, so that a font without measurements does not collapse the layout to
    // nothing.
    return QPoint(std::max(average, 1), std::max(fm.height(), 1));
}

QRect QtDialogHost::toPixels(const QFont& font, int x, int y, int width, int height) {
    const QPoint base = dialogBaseUnits(font);
    // A horizontal unit is a quarter of the base width and a vertical one an eighth of the base
    // height; the added half divisor rounds. With a base width of 7, 50 units give 352 / 4 = 88
    // pixels.
    auto hx = [&](int v) { return (v * base.x() + 2) / 4; };
    auto vy = [&](int v) { return (v * base.y() + 4) / 8; };
    return QRect(hx(x), vy(y), hx(width), vy(height));
}

QString QtDialogHost::displayText(const std::string& text) {
    // Templates name the cancel button as the framework did; the window speaks Japanese.
    if (text == "Cancel") return QStringLiteral("キャンセル");
    return QString::fromStdString(text);
}

int QtDialogHost::run(QWidget* parent, const DialogTemplate& dialog, DialogHandler& handler) {
    HostDialog box(parent);
    box.setFont(dialogFont());
    box.setWindowTitle(QString::fromStdString(dialog.caption));
    box.setObjectName(QStringLiteral("dialog%1").arg(dialog.id));
    box.setFixedSize(pixelSize(box.font(), dialog.width, dialog.height));
    // Declared after box and therefore destroyed before it; the context's destructor relies on its
    // widgets still being there to silence them.
    HostContext ctx(dialog, handler, &box, &box, false);
    ctx.build();
    box.onAccept = [&] {
        // Enter without a default button: the OK path.
        ctx.ok();
    };
    // The window closes only if onCancel calls end; otherwise it stays open.
    box.onReject = [&] { ctx.cancel(); };
    // Runs after build, since onInit addresses the controls by id.
    ctx.init();
    // A handler that ended during onInit has its result returned without the window ever
    // appearing.
    if (ctx.ended()) return ctx.result();
    if (dialog.atTopLeft && parent) box.move(parent->window()->mapToGlobal(QPoint(0, 0)));
    box.exec();
    // The result comes from the handler's end call and not from exec; a dialog that closed without
    // one counts as cancelled.
    return ctx.ended() ? ctx.result() : kDialogCancel;
}

int QtDialogHost::runSheet(QWidget* parent, const std::string& caption,
                           const std::vector<PropertyPage>& pages) {
    HostDialog box(parent);
    box.setFont(dialogFont());
    box.setWindowTitle(QString::fromStdString(caption));
    box.setObjectName(QStringLiteral("propertySheet"));
    auto* layout = new QVBoxLayout(&box);
    auto* tabs = new QTabWidget(&box);
    layout->addWidget(tabs);
    // Declared after box, so the contexts go before the pages they refer to.
    std::vector<std::unique_ptr<HostContext>> contexts;
    for (const PropertyPage& p : pages) {
        // An entry without a template or a handler gets no tab. Contexts and tabs are added
        // together, so their indices match.
        if (!p.page || !p.handler) continue;
        auto* page = new QWidget();
        page->setFont(box.font());
        page->setObjectName(QStringLiteral("page%1").arg(p.page->id));
        page->setFixedSize(pixelSize(box.font(), p.page->width, p.page->height));
        // The sheet is passed as the dialog so that message boxes have it as parent; the last
        // argument makes end on this page record only.
        auto ctx = std::make_unique<HostContext>(*p.page, *p.handler, page, &box, true);
        ctx->build();
        tabs->addTab(page, QString::fromStdString(p.page->caption));
        contexts.push_back(std::move(ctx));
    }
    auto* buttons = new QDialogButtonBox(&box);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("sheetOk"));
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("sheetCancel"));
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, [&box] { box.accept(); });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &box, [&box] { box.reject(); });
    // Asks the pages in tab order. The first one that does not end with kDialogOk is brought to
    // the front and the sheet stays open: if page 2 of 3 refuses, page 1 has already run onOk,
    // page 3 has not, and the next OK starts again at page 1.
    box.onAccept = [&] {
        for (std::size_t i = 0; i < contexts.size(); ++i) {
            contexts[i]->resetEnd();
            contexts[i]->ok();
            if (!(contexts[i]->ended() && contexts[i]->result() == kDialogOk)) {
                tabs->setCurrentIndex(static_cast<int>(i));
                return;
            }
        }
        box.finish(kDialogOk);
    };
    // Each page is told, but none can hold the sheet open: it closes whatever the pages answer.
    box.onReject = [&] {
        for (auto& ctx : contexts) ctx->cancel();
        box.finish(kDialogCancel);
    };
    // Starts only when all the pages are built and the sheet's callbacks are in place.
    for (auto& ctx : contexts) ctx->init();
    // Taken after the pages have their fixed sizes, so the sheet fits its tabs and buttons.
    box.setFixedSize(box.sizeHint());
    return box.exec() == kDialogOk ? kDialogOk : kDialogCancel;
}

} // namespace solvane
