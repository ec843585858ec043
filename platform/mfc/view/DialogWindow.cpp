// One dialog drawn with Qt Widgets: its controls' widgets, what they show and the input
// they pass on.
#include "DialogWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QTableWidget>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "Internal.h"

using mfc_detail::Kind;
using mfc_detail::WindowState;

namespace mfc_view {

namespace {

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

int mulDiv(int value, int numerator, int denominator) {
    const long long product = static_cast<long long>(value) * numerator;
    return static_cast<int>((product + (product >= 0 ? denominator / 2 : -denominator / 2)) /
                            denominator);
}

// The list dialogs give their list's rectangle and column widths in the pixels of the
// platform's base units of their font, 6 by 13 for MS Sans Serif 8: the drawn list
// scales them by the base units of the font it is drawn with.
constexpr int kListBaseX = 6;
constexpr int kListBaseY = 13;

// Places in an edit's text: the framework counts the bytes of its UTF-8 text, the
// widget the UTF-16 units of its string.
int widgetPlace(const std::string& text, int bytes) {
    const int n = std::clamp(bytes, 0, static_cast<int>(text.size()));
    return static_cast<int>(QString::fromUtf8(text.data(), n).size());
}
int frameworkPlace(const QString& text, int units) {
    return static_cast<int>(text.left(units).toUtf8().size());
}

// The widget's selection, start and end; the caret twice when nothing is selected.
std::pair<int, int> selectionOf(const QLineEdit& edit) {
    if (edit.hasSelectedText()) {
        return {edit.selectionStart(), edit.selectionEnd()};
    }
    return {edit.cursorPosition(), edit.cursorPosition()};
}

// The virtual key of a key a list control is told about; 0 for keys it is not.
UINT virtualKey(const QKeyEvent& event) {
    const int key = event.key();
    switch (key) {
        case Qt::Key_Up:
            return VK_UP;
        case Qt::Key_Down:
            return VK_DOWN;
        case Qt::Key_Left:
            return VK_LEFT;
        case Qt::Key_Right:
            return VK_RIGHT;
        case Qt::Key_Home:
            return VK_HOME;
        case Qt::Key_End:
            return VK_END;
        case Qt::Key_PageUp:
            return VK_PRIOR;
        case Qt::Key_PageDown:
            return VK_NEXT;
        case Qt::Key_Delete:
            return VK_DELETE;
        default:
            break;
    }
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)) {
        return static_cast<UINT>(key);  // the platform's keys of letters and digits
    }
    return 0;
}

// The tip of a number field that was given a character other than a digit.
constexpr const char* NUMBER_ONLY_TIP = "Only digits can be typed here.";

// The up-down control: two arrow buttons, one above the other.
class UpDown : public QWidget {
  public:
    explicit UpDown(QWidget* parent) : QWidget(parent) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        up = new QToolButton(this);
        up->setArrowType(Qt::UpArrow);
        down = new QToolButton(this);
        down->setArrowType(Qt::DownArrow);
        for (QToolButton* b : {up, down}) {
            b->setAutoRepeat(true);
            b->setFocusPolicy(Qt::NoFocus);
            b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
            layout->addWidget(b);
        }
        up->setObjectName("up");
        down->setObjectName("down");
    }
    QToolButton* up;
    QToolButton* down;
};

}  // namespace

DialogWindow::DialogWindow(Owner& owner, CDialog& dialog, QWidget* parent)
    : QDialog(parent), m_owner(owner), m_dialog(dialog) {
    WindowState& w = dialog.state();
    setObjectName(QString::number(w.templateId));
    setWindowModality(Qt::ApplicationModal);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    QFont font(qt(w.fontName));
    font.setPointSize(w.fontSize > 0 ? w.fontSize : 8);
    setFont(font);
    // The base units of the font: the mean width of the letters and the line height.
    QFontMetrics metrics(font);
    const int letters =
        metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    m_baseX = std::max(1, (letters / 26 + 1) / 2);
    m_baseY = std::max(1, metrics.height());
    // The template's size is the smallest; the person may make the dialog larger.
    m_homeSize = QSize(mulDiv(w.unitWidth, m_baseX, 4), mulDiv(w.unitHeight, m_baseY, 8));
    setMinimumSize(m_homeSize);
    resize(m_homeSize);
    sync();
}

DialogWindow::~DialogWindow() = default;

QRect DialogWindow::pixels(const CRect& units) const {
    const int left = mulDiv(units.left, m_baseX, 4);
    const int top = mulDiv(units.top, m_baseY, 8);
    const int right = mulDiv(units.right, m_baseX, 4);
    const int bottom = mulDiv(units.bottom, m_baseY, 8);
    return QRect(left, top, right - left, bottom - top);
}

QRect DialogWindow::listPlace(const WindowState& list) const {
    const CRect& r = list.rect;
    const QRect scaled(mulDiv(r.left, m_baseX, kListBaseX), mulDiv(r.top, m_baseY, kListBaseY),
                       mulDiv(r.Width(), m_baseX, kListBaseX),
                       mulDiv(r.Height(), m_baseY, kListBaseY));
    const WindowState* frame = nullptr;
    for (const auto& child : m_dialog.state().children) {
        if (child->kind == Kind::GroupBox && pixels(child->units).contains(scaled.center()) &&
            (frame == nullptr || pixels(frame->units).contains(pixels(child->units)))) {
            frame = child.get();  // the innermost group box around the list
        }
    }
    if (frame == nullptr) {
        return scaled;
    }
    // Inside the frame, below its title and below the other controls it frames above
    // the list, with the margins of the controls the templates place in group boxes.
    const QRect box = pixels(frame->units);
    const int side = mulDiv(4, m_baseX, 4);
    const int gap = mulDiv(4, m_baseY, 8);
    QRect inside = box.adjusted(side, m_baseY + mulDiv(2, m_baseY, 8), -side, -gap);
    for (const auto& child : m_dialog.state().children) {
        if (child.get() == frame || child.get() == &list || child->made) {
            continue;
        }
        const QRect other = pixels(child->units);
        if (box.contains(other) && other.center().y() < scaled.center().y()) {
            inside.setTop(std::max(inside.top(), other.bottom() + 1 + gap));
        }
    }
    return inside;
}

QWidget* DialogWindow::control(int id) const {
    for (const auto& c : m_controls) {
        if (c->state->id == id) {
            return c->widget;
        }
    }
    return nullptr;
}

bool DialogWindow::tabStop(const WindowState& control) const {
    if ((control.style & WS_TABSTOP) == 0) {
        return false;
    }
    if (control.kind != Kind::Edit || (control.style & ES_READONLY) == 0) {
        return true;
    }
    // A read-only field is passed over, unless an up-down spins it with the arrow keys:
    // then it is where the keys reach the up-down.
    for (const auto& child : m_dialog.state().children) {
        if (child->kind == Kind::UpDown && child->buddy == &control &&
            (child->style & UDS_ARROWKEYS) != 0) {
            return true;
        }
    }
    return false;
}

DialogWindow::Control* DialogWindow::find(const QObject* widget) {
    for (const auto& c : m_controls) {
        if (c->widget == widget) {
            return c.get();
        }
    }
    return nullptr;
}

DialogWindow::Control* DialogWindow::find(int id) {
    for (const auto& c : m_controls) {
        if (c->state->id == id) {
            return c.get();
        }
    }
    return nullptr;
}

void DialogWindow::input(const std::function<void()>& deliver) {
    if (m_syncing || m_dialog.m_hWnd == nullptr || m_dialog.state().ended) {
        return;
    }
    try {
        deliver();
    } catch (const mfcmodal::InputRefused&) {
        // Input the control cannot take (it was disabled meanwhile): as on the platform,
        // nothing happens.
    } catch (...) {
        m_owner.keep(std::current_exception());
    }
    if (m_dialog.m_hWnd == nullptr || m_dialog.state().ended) {
        setProperty("waiting", false);
    }
    m_owner.syncAll();
}

void DialogWindow::build(WindowState& state) {
    const int id = state.id;
    QWidget* widget = nullptr;
    const QRect place = state.kind == Kind::ListControl ? listPlace(state) : pixels(state.units);
    switch (state.kind) {
        case Kind::Button: {
            auto* button = new QPushButton(this);
            button->setAutoDefault(false);  // Enter goes to the dialog
            button->setDefault((state.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
            connect(button, &QPushButton::clicked,
                    [this, id] { input([&] { mfcmodal::clickButton(m_dialog, id); }); });
            widget = button;
            break;
        }
        case Kind::GroupBox:
            widget = new QGroupBox(this);
            widget->setFocusPolicy(Qt::NoFocus);
            break;
        case Kind::Label:
            widget = new QLabel(this);
            break;
        case Kind::Edit: {
            auto* edit = new QLineEdit(this);
            if ((state.style & ES_NUMBER) != 0) {
                edit->setValidator(
                    new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
                // As the platform's number fields do: the character is not taken, and
                // the field says why.
                connect(edit, &QLineEdit::inputRejected, edit, [edit] {
                    QApplication::beep();
                    QToolTip::showText(edit->mapToGlobal(QPoint(0, edit->height())),
                                       QString::fromUtf8(NUMBER_ONLY_TIP), edit);
                });
            }
            edit->setReadOnly((state.style & ES_READONLY) != 0);
            connect(edit, &QLineEdit::textEdited, [this, id](const QString& text) {
                input([&] {
                    mfcmodal::typeText(m_dialog, id, text.toStdString());
                    if (Control* c = find(id)) {
                        followSelection(*c);  // typing leaves the caret where it is
                    }
                });
            });
            // The person moves the caret and selects (keys, mouse, focus by Tab): the
            // framework's selection follows.
            const auto follow = [this, id] {
                if (m_dialog.m_hWnd != nullptr) {
                    if (Control* c = find(id)) {
                        followSelection(*c);
                    }
                }
            };
            connect(edit, &QLineEdit::cursorPositionChanged, this, follow);
            connect(edit, &QLineEdit::selectionChanged, this, follow);
            widget = edit;
            break;
        }
        case Kind::ComboBox: {
            auto* box = new QComboBox(this);
            box->setEditable((state.style & 0x3) != CBS_DROPDOWNLIST);
            connect(box, QOverload<int>::of(&QComboBox::activated), [this, id](int index) {
                input([&] { mfcmodal::pickEntry(m_dialog, id, index); });
            });
            widget = box;
            break;
        }
        case Kind::ListBox: {
            auto* list = new QListWidget(this);
            list->setSelectionMode(QAbstractItemView::SingleSelection);
            connect(list, &QListWidget::currentRowChanged, [this, id](int row) {
                if (row >= 0) {
                    input([&] { mfcmodal::pickEntry(m_dialog, id, row); });
                }
            });
            widget = list;
            break;
        }
        case Kind::UpDown: {
            auto* spin = new UpDown(this);
            connect(spin->up, &QToolButton::clicked,
                    [this, id] { input([&] { mfcmodal::spin(m_dialog, id, 1); }); });
            connect(spin->down, &QToolButton::clicked,
                    [this, id] { input([&] { mfcmodal::spin(m_dialog, id, -1); }); });
            spin->setFocusPolicy(Qt::NoFocus);
            widget = spin;
            break;
        }
        case Kind::ListControl: {
            auto* table = new QTableWidget(this);
            table->setFrameShape(QFrame::Box);
            table->setLineWidth(1);
            table->setEditTriggers(QAbstractItemView::NoEditTriggers);
            table->setSelectionMode(QAbstractItemView::NoSelection);  // the control selects
            table->setSelectionBehavior(QAbstractItemView::SelectRows);
            table->setShowGrid(false);
            table->setTabKeyNavigation(false);  // Tab leaves the list; arrows move inside it
            table->setWordWrap(false);
            table->setTextElideMode(Qt::ElideRight);
            table->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
            table->verticalHeader()->hide();
            table->verticalHeader()->setMinimumSectionSize(CListCtrl::kRowHeight);
            table->verticalHeader()->setDefaultSectionSize(CListCtrl::kRowHeight);
            table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
            table->horizontalHeader()->setFixedHeight(CListCtrl::kHeaderHeight);
            table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            table->horizontalHeader()->setHighlightSections(false);
            table->horizontalHeader()->setStretchLastSection(false);
            table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
            table->viewport()->installEventFilter(this);
            connect(table->verticalScrollBar(), &QScrollBar::valueChanged, [this, id](int top) {
                if (!m_syncing) {
                    if (Control* c = find(id)) {
                        c->state->topIndex = top;
                    }
                }
            });
            widget = table;
            break;
        }
        case Kind::Dialog:
            return;
    }
    widget->setObjectName(QString::number(id));
    if (state.kind == Kind::Edit || state.kind == Kind::ComboBox ||
        state.kind == Kind::ListBox || state.kind == Kind::ListControl ||
        state.kind == Kind::Button) {
        widget->setFocusPolicy(tabStop(state) ? Qt::StrongFocus : Qt::ClickFocus);
        widget->installEventFilter(this);
    }
    if (state.kind == Kind::GroupBox || state.kind == Kind::Label) {
        widget->lower();  // a group box stays beneath the controls it frames
    }
    m_controls.push_back(std::make_unique<Control>(&state, widget, place));
    widget->setGeometry(placeAtSize(*m_controls.back()));
    widget->show();
}

void DialogWindow::sync() {
    if (m_dialog.m_hWnd == nullptr) {
        return;
    }
    m_syncing = true;
    WindowState& w = m_dialog.state();
    if (windowTitle() != qt(w.text)) {
        setWindowTitle(qt(w.text));
    }
    for (const auto& child : w.children) {
        bool known = false;
        for (const auto& c : m_controls) {
            known = known || c->state == child.get();
        }
        if (!known) {
            build(*child);
        }
    }
    for (std::size_t k = 0; k < m_controls.size(); ++k) {
        syncControl(*m_controls[k]);
    }
    syncFocus();
    m_syncing = false;
}

void DialogWindow::syncControl(Control& c) {
    WindowState& s = *c.state;
    if (c.widget->isEnabled() != s.enabled) {
        c.widget->setEnabled(s.enabled);
    }
    if (c.widget->isVisibleTo(this) != s.visible) {
        c.widget->setVisible(s.visible);
    }
    const QString text = qt(s.windowText());
    switch (s.kind) {
        case Kind::Button: {
            auto* button = static_cast<QPushButton*>(c.widget);
            if (button->text() != text) {
                button->setText(text);
            }
            break;
        }
        case Kind::GroupBox: {
            auto* group = static_cast<QGroupBox*>(c.widget);
            if (group->title() != text) {
                group->setTitle(text);
            }
            break;
        }
        case Kind::Label: {
            auto* label = static_cast<QLabel*>(c.widget);
            if (label->text() != text) {
                label->setText(text);
            }
            break;
        }
        case Kind::Edit:
            syncEdit(c);
            break;
        case Kind::ComboBox:
        case Kind::ListBox:
            syncBox(c);
            break;
        case Kind::UpDown: {
            auto* spin = static_cast<UpDown*>(c.widget);
            const int pos = mfc_detail::spinGetPos(s, nullptr);
            const int lo = std::min(s.lower, s.upper);
            const int hi = std::max(s.lower, s.upper);
            if (spin->up->isEnabled() != (s.enabled && pos < hi)) {
                spin->up->setEnabled(s.enabled && pos < hi);
            }
            if (spin->down->isEnabled() != (s.enabled && pos > lo)) {
                spin->down->setEnabled(s.enabled && pos > lo);
            }
            break;
        }
        case Kind::ListControl:
            syncList(c);
            break;
        case Kind::Dialog:
            break;
    }
}

void DialogWindow::followSelection(Control& c) {
    const auto* edit = static_cast<const QLineEdit*>(c.widget);
    const auto [start, end] = selectionOf(*edit);
    const QString text = edit->text();
    c.state->selStart = frameworkPlace(text, start);
    c.state->selEnd = frameworkPlace(text, end);
}

void DialogWindow::syncEdit(Control& c) {
    const WindowState& s = *c.state;
    auto* edit = static_cast<QLineEdit*>(c.widget);
    const bool readOnly = (s.style & ES_READONLY) != 0;
    if (edit->isReadOnly() != readOnly) {
        edit->setReadOnly(readOnly);
    }
    // An up-down made after its buddy makes the buddy a stop.
    const Qt::FocusPolicy policy = tabStop(s) ? Qt::StrongFocus : Qt::ClickFocus;
    if (edit->focusPolicy() != policy) {
        edit->setFocusPolicy(policy);
    }
    // Taken before the text is set: setting it moves the caret, which the framework's
    // selection follows.
    const int start = widgetPlace(s.text, std::min(s.selStart, s.selEnd));
    const int end = widgetPlace(s.text, std::max(s.selStart, s.selEnd));
    const QString text = qt(s.text);
    if (edit->text() != text) {
        edit->setText(text);
    }
    if (selectionOf(*edit) != std::make_pair(start, end)) {
        if (start == end) {
            edit->setCursorPosition(start);
        } else {
            edit->setSelection(start, end - start);
        }
    }
}

void DialogWindow::syncBox(Control& c) {
    const WindowState& s = *c.state;
    const bool combo = s.kind == Kind::ComboBox;
    auto* box = combo ? static_cast<QComboBox*>(c.widget) : nullptr;
    auto* list = combo ? nullptr : static_cast<QListWidget*>(c.widget);
    const int count = combo ? box->count() : list->count();
    bool same = count == static_cast<int>(s.entries.size());
    for (int k = 0; same && k < count; ++k) {
        const QString shown = combo ? box->itemText(k) : list->item(k)->text();
        same = shown == qt(s.entries[static_cast<std::size_t>(k)].text);
    }
    if (!same) {
        QStringList items;
        for (const auto& e : s.entries) {
            items << qt(e.text);
        }
        if (combo) {
            box->clear();
            box->addItems(items);
        } else {
            list->clear();
            list->addItems(items);
        }
    }
    const int current = combo ? box->currentIndex() : list->currentRow();
    if (current != s.curSel) {
        if (combo) {
            box->setCurrentIndex(s.curSel);
        } else {
            list->setCurrentRow(s.curSel);
        }
    }
    if (combo && (s.style & 0x3) != CBS_DROPDOWNLIST && box->currentText() != qt(s.text)) {
        box->setEditText(qt(s.text));
    }
}

void DialogWindow::syncList(Control& c) {
    WindowState& s = *c.state;
    auto* table = static_cast<QTableWidget*>(c.widget);
    std::vector<std::string> headings;
    std::vector<int> widths;
    for (const auto& column : s.columns) {
        headings.push_back(column.heading);
        widths.push_back(column.width);
    }
    if (headings != c.headings || widths != c.widths) {
        table->setColumnCount(static_cast<int>(headings.size()));
        QStringList labels;
        for (const auto& h : headings) {
            labels << qt(h);
        }
        table->setHorizontalHeaderLabels(labels);
        for (std::size_t k = 0; k < widths.size(); ++k) {
            table->setColumnWidth(static_cast<int>(k),
                                  mulDiv(widths[k] >= 0 ? widths[k] : 100, m_baseX, kListBaseX));
        }
        c.headings = headings;
        c.widths = widths;
        showAllColumns(c);
        c.rows.clear();
        c.rowStates.clear();
        table->setRowCount(0);
    }
    std::vector<std::vector<std::string>> rows;
    rows.reserve(s.rows.size());
    for (const auto& row : s.rows) {
        rows.push_back(row.texts);
    }
    if (rows != c.rows) {
        table->setRowCount(static_cast<int>(rows.size()));
        for (std::size_t r = 0; r < rows.size(); ++r) {
            for (std::size_t k = 0; k < headings.size(); ++k) {
                const QString text = k < rows[r].size() ? qt(rows[r][k]) : QString();
                QTableWidgetItem* item = table->item(static_cast<int>(r), static_cast<int>(k));
                if (item == nullptr) {
                    table->setItem(static_cast<int>(r), static_cast<int>(k),
                                   new QTableWidgetItem(text));
                } else if (item->text() != text) {
                    item->setText(text);
                }
            }
        }
        c.rows = std::move(rows);
        c.rowStates.clear();
    }
    std::vector<UINT> states;
    for (const auto& row : s.rows) {
        states.push_back(row.state);
    }
    if (states != c.rowStates) {
        const bool fullRow = (s.exStyle & LVS_EX_FULLROWSELECT) != 0;
        QItemSelection selection;
        int focused = -1;
        for (std::size_t r = 0; r < states.size(); ++r) {
            const int row = static_cast<int>(r);
            if ((states[r] & LVIS_SELECTED) != 0 && table->columnCount() > 0) {
                selection.select(table->model()->index(row, 0),
                                 table->model()->index(row, fullRow ? table->columnCount() - 1 : 0));
            }
            if ((states[r] & LVIS_FOCUSED) != 0) {
                focused = row;
            }
        }
        table->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
        if (focused >= 0 && table->columnCount() > 0) {
            table->selectionModel()->setCurrentIndex(table->model()->index(focused, 0),
                                                     QItemSelectionModel::NoUpdate);
        }
        c.rowStates = states;
    }
    // The selection shows without the focus only with LVS_SHOWSELALWAYS.
    QPalette palette = table->palette();
    const QColor active = palette.color(QPalette::Active, QPalette::Highlight);
    const QColor inactive = (s.style & LVS_SHOWSELALWAYS) != 0
                                ? active
                                : palette.color(QPalette::Inactive, QPalette::Base);
    if (palette.color(QPalette::Inactive, QPalette::Highlight) != inactive) {
        palette.setColor(QPalette::Inactive, QPalette::Highlight, inactive);
        palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                         palette.color(QPalette::Active, QPalette::HighlightedText));
        table->setPalette(palette);
    }
    if (table->verticalScrollBar()->value() != s.topIndex) {
        table->verticalScrollBar()->setValue(s.topIndex);
    }
}

void DialogWindow::showAllColumns(Control& c) {
    auto* table = static_cast<QTableWidget*>(c.widget);
    int columns = 0;
    for (int k = 0; k < table->columnCount(); ++k) {
        columns += table->columnWidth(k);
    }
    // Room for every column and for the vertical scroll bar that more rows bring.
    const int needed = columns + 2 * table->frameWidth() +
                       table->verticalScrollBar()->sizeHint().width();
    if (needed <= c.home.width()) {
        return;
    }
    // The dialog widens until the list, which stretches with it, holds them.
    const int homeWidth = std::max(1, c.home.width());
    int wide = static_cast<int>(
        (static_cast<long long>(m_homeSize.width()) * needed + homeWidth - 1) / homeWidth);
    for (int k = 0; k < 4; ++k) {  // a pixel more where the places round down
        if (wide > minimumWidth()) {
            setMinimumWidth(wide);
        }
        if (width() < wide) {
            resize(wide, height());
        }
        layOut();
        if (table->width() >= needed) {
            break;
        }
        ++wide;
    }
}

QRect DialogWindow::placeAtSize(const Control& c) const {
    const QRect& r = c.home;
    const int w = std::max(1, m_homeSize.width());
    const int h = std::max(1, m_homeSize.height());
    const int left = mulDiv(r.left(), width(), w);
    const int right = mulDiv(r.left() + r.width(), width(), w);
    const int top = mulDiv(r.top(), height(), h);
    const Kind kind = c.state->kind;
    const bool tall =
        kind == Kind::GroupBox || kind == Kind::ListControl || kind == Kind::ListBox;
    const int bottom = tall ? mulDiv(r.top() + r.height(), height(), h) : top + r.height();
    return QRect(left, top, right - left, bottom - top);
}

void DialogWindow::layOut() {
    for (const auto& c : m_controls) {
        const QRect place = placeAtSize(*c);
        if (c->widget->geometry() != place) {
            c->widget->setGeometry(place);
        }
    }
}

void DialogWindow::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    layOut();
}

void DialogWindow::syncFocus() {
    WindowState* focus = m_dialog.state().focus;
    if (focus == m_shownFocus) {
        return;
    }
    m_shownFocus = focus;
    if (focus == nullptr) {
        return;
    }
    if (Control* c = find(focus->id)) {
        if (c->state == focus && c->widget->isEnabled()) {
            c->widget->setFocus(Qt::OtherFocusReason);
        }
    }
}

void DialogWindow::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            input([&] { mfcmodal::pressEnter(m_dialog); });
            return;
        case Qt::Key_Escape:
            input([&] { mfcmodal::pressEscape(m_dialog); });
            return;
        default:
            QDialog::keyPressEvent(event);
    }
}

void DialogWindow::closeEvent(QCloseEvent* event) {
    event->ignore();  // the dialog decides whether it closes
    input([&] { mfcmodal::pressEscape(m_dialog); });
}

void DialogWindow::reject() {
    input([&] { mfcmodal::pressEscape(m_dialog); });
}

bool DialogWindow::eventFilter(QObject* watched, QEvent* event) {
    // The focus is where a person clicks, types or tabs to: the framework's follows.
    const QEvent::Type type = event->type();
    if ((type == QEvent::FocusIn || type == QEvent::MouseButtonPress ||
         type == QEvent::KeyPress) &&
        !m_syncing) {
        if (Control* c = find(watched)) {
            m_dialog.state().focus = c->state;
            m_shownFocus = c->state;
        }
    }
    for (std::size_t k = 0; k < m_controls.size(); ++k) {
        Control& c = *m_controls[k];
        if (c.state->kind == Kind::ListControl) {
            auto* table = static_cast<QTableWidget*>(c.widget);
            if (watched == table || watched == table->viewport()) {
                if (listEvent(c, event)) {
                    return true;
                }
            }
        }
        // The arrow keys in the buddy of an up-down with UDS_ARROWKEYS spin it.
        if (c.state->kind == Kind::UpDown && (c.state->style & UDS_ARROWKEYS) != 0 &&
            c.state->buddy != nullptr && event->type() == QEvent::KeyPress) {
            Control* buddy = find(c.state->buddy->id);
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (buddy != nullptr && buddy->widget == watched &&
                (key == Qt::Key_Up || key == Qt::Key_Down)) {
                const int id = c.state->id;
                input([&] { mfcmodal::spin(m_dialog, id, key == Qt::Key_Up ? 1 : -1); });
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool DialogWindow::listEvent(Control& c, QEvent* event) {
    auto* table = static_cast<QTableWidget*>(c.widget);
    const int id = c.state->id;
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton) {
                return true;
            }
            // Client coordinates of the control: its rows start below the header.
            const QPoint at = mouse->position().toPoint();
            const CPoint client(at.x(), at.y() + table->horizontalHeader()->height());
            const UINT message = event->type() == QEvent::MouseButtonPress     ? WM_LBUTTONDOWN
                                 : event->type() == QEvent::MouseButtonRelease ? WM_LBUTTONUP
                                                                               : WM_LBUTTONDBLCLK;
            if (message != WM_LBUTTONUP) {
                table->setFocus(Qt::MouseFocusReason);
            }
            input([&] { mfcmodal::mouseButton(m_dialog, id, message, client); });
            return true;
        }
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab ||
                key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
                key->key() == Qt::Key_Escape || (key->modifiers() & Qt::AltModifier) != 0) {
                return false;  // the dialog's keys
            }
            const UINT vk = virtualKey(*key);
            if (vk != 0) {
                input([&] { mfcmodal::keyDown(m_dialog, id, vk); });
            }
            return true;
        }
        default:
            return false;
    }
}

}  // namespace mfc_view
