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
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "DrawnView.h"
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

DialogWindow::DialogWindow(DrawnView& view, CDialog& dialog, QWidget* parent)
    : QDialog(parent), m_view(view), m_dialog(dialog) {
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
    setFixedSize(mulDiv(w.unitWidth, m_baseX, 4), mulDiv(w.unitHeight, m_baseY, 8));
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

QWidget* DialogWindow::control(int id) const {
    for (const auto& c : m_controls) {
        if (c->state->id == id) {
            return c->widget;
        }
    }
    return nullptr;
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
        m_view.keep(std::current_exception());
    }
    if (m_dialog.m_hWnd == nullptr || m_dialog.state().ended) {
        setProperty("waiting", false);
    }
    m_view.syncAll();
}

void DialogWindow::build(WindowState& state) {
    const int id = state.id;
    QWidget* widget = nullptr;
    const QRect place = state.kind == Kind::ListControl
                            ? QRect(state.rect.left, state.rect.top, state.rect.Width(),
                                    state.rect.Height())
                            : pixels(state.units);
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
            }
            connect(edit, &QLineEdit::textEdited, [this, id, edit](const QString& text) {
                input([&] {
                    mfcmodal::typeText(m_dialog, id, text.toStdString());
                    Control* c = find(id);
                    c->state->selStart = c->state->selEnd = edit->cursorPosition();
                    c->text = c->state->text;
                    c->selStart = c->selEnd = edit->cursorPosition();
                });
            });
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
    widget->setGeometry(place);
    if (state.kind == Kind::Edit || state.kind == Kind::ComboBox ||
        state.kind == Kind::ListBox || state.kind == Kind::ListControl ||
        state.kind == Kind::Button) {
        widget->setFocusPolicy((state.style & WS_TABSTOP) != 0 ? Qt::StrongFocus
                                                               : Qt::ClickFocus);
        widget->installEventFilter(this);
    }
    if (state.kind == Kind::GroupBox || state.kind == Kind::Label) {
        widget->lower();  // a group box stays beneath the controls it frames
    }
    m_controls.push_back(std::make_unique<Control>(&state, widget));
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
    const std::string text = s.windowText();
    switch (s.kind) {
        case Kind::Button:
            if (c.text != text) {
                static_cast<QPushButton*>(c.widget)->setText(qt(text));
            }
            break;
        case Kind::GroupBox:
            if (c.text != text) {
                static_cast<QGroupBox*>(c.widget)->setTitle(qt(text));
            }
            break;
        case Kind::Label:
            if (c.text != text) {
                static_cast<QLabel*>(c.widget)->setText(qt(text));
            }
            break;
        case Kind::Edit: {
            auto* edit = static_cast<QLineEdit*>(c.widget);
            edit->setReadOnly((s.style & ES_READONLY) != 0);
            edit->setMaxLength(32767);  // the dialogs set no limit
            if (c.text != text) {
                edit->setText(qt(text));
            }
            if (c.selStart != s.selStart || c.selEnd != s.selEnd) {
                edit->setSelection(s.selStart, s.selEnd - s.selStart);
                c.selStart = s.selStart;
                c.selEnd = s.selEnd;
            }
            break;
        }
        case Kind::ComboBox:
        case Kind::ListBox: {
            std::vector<std::string> entries;
            for (const auto& e : s.entries) {
                entries.push_back(e.text);
            }
            const bool combo = s.kind == Kind::ComboBox;
            if (entries != c.entries) {
                QStringList items;
                for (const auto& e : entries) {
                    items << qt(e);
                }
                if (combo) {
                    auto* box = static_cast<QComboBox*>(c.widget);
                    box->clear();
                    box->addItems(items);
                } else {
                    auto* list = static_cast<QListWidget*>(c.widget);
                    list->clear();
                    list->addItems(items);
                }
                c.entries = entries;
                c.selection = -2;
            }
            if (c.selection != s.curSel) {
                if (combo) {
                    static_cast<QComboBox*>(c.widget)->setCurrentIndex(s.curSel);
                } else {
                    static_cast<QListWidget*>(c.widget)->setCurrentRow(s.curSel);
                }
                c.selection = s.curSel;
            }
            if (combo && (s.style & 0x3) != CBS_DROPDOWNLIST && c.text != text) {
                static_cast<QComboBox*>(c.widget)->setEditText(qt(text));
            }
            break;
        }
        case Kind::UpDown: {
            auto* spin = static_cast<UpDown*>(c.widget);
            const int pos = mfc_detail::spinGetPos(s, nullptr);
            const int lo = std::min(s.lower, s.upper);
            const int hi = std::max(s.lower, s.upper);
            spin->up->setEnabled(s.enabled && pos < hi);
            spin->down->setEnabled(s.enabled && pos > lo);
            break;
        }
        case Kind::ListControl:
            syncList(c);
            break;
        case Kind::Dialog:
            break;
    }
    c.text = text;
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
            table->setColumnWidth(static_cast<int>(k), widths[k] >= 0 ? widths[k] : 100);
        }
        c.headings = headings;
        c.widths = widths;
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
