// The controls of a drawn dialog, one class per kind: the widget each makes, what it
// shows of the framework's state and the input it passes on.
#include "DrawnControls.h"

#include <QApplication>
#include <QComboBox>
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
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "Internal.h"

using mfc_detail::Kind;
using mfc_detail::ListColumn;
using mfc_detail::WindowState;

namespace mfc_view {

namespace {

// Places in an edit's text: the framework counts the bytes of its UTF-8 text, the
// widget the UTF-16 units of its string.
int widgetPlace(const std::string& text, int bytes) {
    // Takes the first bytes of the UTF-8 text, clamped to its length, and counts their UTF-16
    // units. In "né!" (n is 1 byte, é 2, ! 1) byte place 3 is widget place 2; a place of -1
    // becomes 0, and one of 9 becomes 3.
    const int n = std::clamp(bytes, 0, static_cast<int>(text.size()));
    return static_cast<int>(QString::fromUtf8(text.data(), n).size());
}
int frameworkPlace(const QString& text, int units) {
    // The inverse: the first UTF-16 units are encoded back to UTF-8 and counted, so place 2 in
    // "né!" is byte place 3.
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
    // The navigation keys and Delete are looked up in the table. A key that is not listed and is
    // neither a letter nor a digit gives 0, and key() then consumes it without telling the
    // control.
    static constexpr std::pair<int, UINT> kKeys[] = {
        {Qt::Key_Up, VK_UP},        {Qt::Key_Down, VK_DOWN},     {Qt::Key_Left, VK_LEFT},
        {Qt::Key_Right, VK_RIGHT},  {Qt::Key_Home, VK_HOME},     {Qt::Key_End, VK_END},
        {Qt::Key_PageUp, VK_PRIOR}, {Qt::Key_PageDown, VK_NEXT}, {Qt::Key_Delete, VK_DELETE}};
    const int key = event.key();
    for (const auto& [qtKey, vk] : kKeys) {
        if (key == qtKey) {
            return vk;
        }
    }
    // Qt reports letter keys by their upper-case code, and the codes of A–Z and 0–9 are their
    // ASCII codes.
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
    // The two arrows share the widget's height equally, with no margins or spacing between them.
    explicit UpDown(QWidget* parent) : QWidget(parent) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        up = new QToolButton(this);
        up->setArrowType(Qt::UpArrow);
        down = new QToolButton(this);
        down->setArrowType(Qt::DownArrow);
        // Auto-repeat makes a held arrow click again and again, each click one spin. With no focus
        // policy, a click leaves the keyboard focus where it was, for example in the buddy edit.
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


// Calls the setter only when the shown text differs, so a sync that changes nothing leaves the
// widget, its caret and its signals alone.
template <class Widget, class Setter>
void showText(Widget* widget, const QString& shown, const QString& text, Setter set) {
    if (shown != text) {
        (widget->*set)(text);
    }
}

class Button : public DrawnControl {
  public:
    Button(DialogWindow& w, WindowState& s)
        : DrawnControl(w, s, new QPushButton(&w), Focus::Keyboard) {
        auto* button = static_cast<QPushButton*>(widget);
        button->setAutoDefault(false);  // Enter goes to the dialog
        // The default-button style sets only the look: Enter itself is handled by the dialog
        // window's keyPressEvent and never reaches Qt's default button.
        button->setDefault((s.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
        // A click, by mouse or by keyboard, becomes clickButton through input(), which drops it
        // while syncing.
        QObject::connect(button, &QPushButton::clicked,
                         [this] { input([&] { mfcmodal::clickButton(dialog(), id()); }); });
    }
    void sync() override {
        DrawnControl::sync();
        auto* button = static_cast<QPushButton*>(widget);
        showText(button, button->text(), qt(state.windowText()), &QPushButton::setText);
    }
};

class GroupBox : public DrawnControl {
  public:
    GroupBox(DialogWindow& w, WindowState& s) : DrawnControl(w, s, new QGroupBox(&w), Focus::None) {
        widget->setFocusPolicy(Qt::NoFocus);
        widget->lower();  // beneath the controls it frames
    }
    void sync() override {
        DrawnControl::sync();
        auto* group = static_cast<QGroupBox*>(widget);
        showText(group, group->title(), qt(state.windowText()), &QGroupBox::setTitle);
    }
};

class Label : public DrawnControl {
  public:
    // Lowered beneath the widgets built before it, so a label that overlaps a control does not
    // cover it.
    Label(DialogWindow& w, WindowState& s) : DrawnControl(w, s, new QLabel(&w), Focus::None) {
        widget->lower();
    }
    void sync() override {
        DrawnControl::sync();
        auto* label = static_cast<QLabel*>(widget);
        showText(label, label->text(), qt(state.windowText()), &QLabel::setText);
    }
};

class Edit : public DrawnControl {
  public:
    Edit(DialogWindow& w, WindowState& s) : DrawnControl(w, s, new QLineEdit(&w), Focus::Keyboard) {
        QLineEdit* edit = this->edit();
        if ((s.style & ES_NUMBER) != 0) {
            // The pattern accepts only digits or nothing, so any other typed or pasted character
            // is refused and inputRejected fires.
            edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
            // As the platform's number fields do: the character is not taken, and the
            // field says why.
            QObject::connect(edit, &QLineEdit::inputRejected, edit, [edit] {
                QApplication::beep();
                // The tip appears at the field's bottom-left corner, in screen coordinates.
                QToolTip::showText(edit->mapToGlobal(QPoint(0, edit->height())),
                                   QString::fromUtf8(NUMBER_ONLY_TIP), edit);
            });
        }
        // textEdited fires only for the person's edits, not for setText in sync(), so only typed
        // text reaches the framework as input.
        QObject::connect(edit, &QLineEdit::textEdited, [this](const QString& text) {
            input([&] {
                mfcmodal::typeText(dialog(), id(), text.toStdString());
                follow();  // typing leaves the caret where it is
            });
        });
        // The person moves the caret and selects (keys, mouse, focus by Tab): the
        // framework's selection follows.
        const auto moved = [this] {
            // No state is written once the dialog's window is gone.
            if (dialog().m_hWnd != nullptr) {
                follow();
            }
        };
        QObject::connect(edit, &QLineEdit::cursorPositionChanged, edit, moved);
        QObject::connect(edit, &QLineEdit::selectionChanged, edit, moved);
    }
    void sync() override {
        DrawnControl::sync();
        QLineEdit* edit = this->edit();
        const bool readOnly = (state.style & ES_READONLY) != 0;
        if (edit->isReadOnly() != readOnly) {
            edit->setReadOnly(readOnly);
        }
        // Taken before the text is set: setting it moves the caret, which the framework's
        // selection follows.
        const int start = widgetPlace(state.text, std::min(state.selStart, state.selEnd));
        const int end = widgetPlace(state.text, std::max(state.selStart, state.selEnd));
        showText(edit, edit->text(), qt(state.text), &QLineEdit::setText);
        // Only a different selection is applied: equal ends set the caret, and otherwise a
        // selection of end - start units from start. Setting it fires the moved signals, which
        // write the matching byte places back.
        if (selectionOf(*edit) != std::make_pair(start, end)) {
            if (start == end) {
                edit->setCursorPosition(start);
            } else {
                edit->setSelection(start, end - start);
            }
        }
    }
    // The arrow keys in the buddy of an up-down with UDS_ARROWKEYS spin it.
    bool filter(QObject*, QEvent* event) override {
        // Only Up and Down in an edit spun by an up-down are taken; every other key and event goes
        // on to the line edit.
        if (event->type() != QEvent::KeyPress) {
            return false;
        }
        const int key = static_cast<QKeyEvent*>(event)->key();
        const WindowState* spinner = window().spinnerOf(state);
        if (spinner == nullptr || (key != Qt::Key_Up && key != Qt::Key_Down)) {
            return false;
        }
        // Up spins by +1 and Down by -1, as the up-down's own arrows do; returning true keeps the
        // key from the line edit.
        const int spinnerId = spinner->id;
        input([&] { mfcmodal::spin(dialog(), spinnerId, key == Qt::Key_Up ? 1 : -1); });
        return true;
    }

  private:
    QLineEdit* edit() const { return static_cast<QLineEdit*>(widget); }
    // The framework's selection of the edit becomes the widget's.
    void follow() {
        // Converted with the widget's current text, which is the framework's text after a sync, or
        // the typed text after textEdited.
        const auto [start, end] = selectionOf(*edit());
        const QString text = edit()->text();
        state.selStart = frameworkPlace(text, start);
        state.selEnd = frameworkPlace(text, end);
    }
};

// A combo box or a list box: their entries and the selected one.
class Box : public DrawnControl {
  public:
    // The widget is a QComboBox for a combo box and a QListWidget otherwise. combo() and list()
    // each give null for the other kind, so each branch below uses only the widget that exists.
    Box(DialogWindow& w, WindowState& s)
        : DrawnControl(w, s, s.kind == Kind::ComboBox ? static_cast<QWidget*>(new QComboBox(&w))
                                                      : new QListWidget(&w),
                       Focus::Keyboard) {
        if (auto* box = combo()) {
            // A drop-down list only lets the person pick; the other combo styles get an edit
            // field.
            box->setEditable(!dropDownList());
            // activated fires only for the person's choice, not when sync() sets the index.
            QObject::connect(box, QOverload<int>::of(&QComboBox::activated), [this](int index) {
                input([&] { mfcmodal::pickEntry(dialog(), id(), index); });
            });
        } else {
            list()->setSelectionMode(QAbstractItemView::SingleSelection);
            // currentRowChanged also fires for changes sync() makes, which input() drops. Row -1,
            // as after clear(), is no pick.
            QObject::connect(list(), &QListWidget::currentRowChanged, [this](int row) {
                if (row >= 0) {
                    input([&] { mfcmodal::pickEntry(dialog(), id(), row); });
                }
            });
        }
    }
    void sync() override {
        DrawnControl::sync();
        QComboBox* box = combo();
        QListWidget* list = this->list();
        // Entries are compared by count and by each text. Only a difference rebuilds the whole
        // list, and the rebuild also resets the widget's current entry.
        const int count = box != nullptr ? box->count() : list->count();
        bool same = count == static_cast<int>(state.entries.size());
        for (int k = 0; same && k < count; ++k) {
            const QString shown = box != nullptr ? box->itemText(k) : list->item(k)->text();
            same = shown == qt(state.entries[static_cast<std::size_t>(k)].text);
        }
        if (!same) {
            QStringList items;
            for (const auto& e : state.entries) {
                items << qt(e.text);
            }
            if (box != nullptr) {
                box->clear();
                box->addItems(items);
            } else {
                list->clear();
                list->addItems(items);
            }
        }
        // Compared after any rebuild, so a rebuilt box gets curSel again; a curSel of -1 leaves no
        // entry current.
        const int current = box != nullptr ? box->currentIndex() : list->currentRow();
        if (current != state.curSel) {
            if (box != nullptr) {
                box->setCurrentIndex(state.curSel);
            } else {
                list->setCurrentRow(state.curSel);
            }
        }
        // An editable combo also shows the framework's text in its edit field, and that text may
        // match none of the entries.
        if (box != nullptr && !dropDownList() && box->currentText() != qt(state.text)) {
            box->setEditText(qt(state.text));
        }
    }

  private:
    QComboBox* combo() const {
        return state.kind == Kind::ComboBox ? static_cast<QComboBox*>(widget) : nullptr;
    }
    QListWidget* list() const {
        return state.kind == Kind::ListBox ? static_cast<QListWidget*>(widget) : nullptr;
    }
    // Compares the combo type bits of the style, the low two, with CBS_DROPDOWNLIST.
    bool dropDownList() const { return (state.style & 0x3) == CBS_DROPDOWNLIST; }
};

class Spinner : public DrawnControl {
  public:
    // Each arrow click is one spin through input(): +1 for up and -1 for down. Neither the widget
    // nor its arrows take focus.
    Spinner(DialogWindow& w, WindowState& s) : DrawnControl(w, s, new UpDown(&w), Focus::None) {
        UpDown* spin = arrows();
        QObject::connect(spin->up, &QToolButton::clicked,
                         [this] { input([&] { mfcmodal::spin(dialog(), id(), 1); }); });
        QObject::connect(spin->down, &QToolButton::clicked,
                         [this] { input([&] { mfcmodal::spin(dialog(), id(), -1); }); });
        spin->setFocusPolicy(Qt::NoFocus);
    }
    void sync() override {
        DrawnControl::sync();
        UpDown* spin = arrows();
        // An arrow is enabled only while the control is enabled and the position can still move
        // that way; lower and upper may be in either order. With lower 10, upper 0 and position
        // 10, up is disabled and down is enabled.
        const int pos = mfc_detail::spinGetPos(state, nullptr);
        const bool up = state.enabled && pos < std::max(state.lower, state.upper);
        const bool down = state.enabled && pos > std::min(state.lower, state.upper);
        if (spin->up->isEnabled() != up) {
            spin->up->setEnabled(up);
        }
        if (spin->down->isEnabled() != down) {
            spin->down->setEnabled(down);
        }
    }

  private:
    UpDown* arrows() const { return static_cast<UpDown*>(widget); }
};

// The report-view list control: its columns, rows, row states and top row; the table
// shows them and is their only record, and its mouse and keys go to the control.
class List : public DrawnControl {
  public:
    List(DialogWindow& w, WindowState& s)
        : DrawnControl(w, s, new QTableWidget(&w), Focus::Keyboard) {
        QTableWidget* table = this->table();
        table->setFrameShape(QFrame::Box);
        table->setLineWidth(1);
        // Editing and selecting by mouse are off; showRowStates() sets the selection model
        // directly from the row states, as whole rows.
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table->setSelectionMode(QAbstractItemView::NoSelection);  // the control selects
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        table->setShowGrid(false);
        table->setTabKeyNavigation(false);  // Tab leaves the list; arrows move inside it
        table->setWordWrap(false);
        table->setTextElideMode(Qt::ElideRight);
        // Scrolling by whole rows makes the scroll bar's value the index of the top row, which is
        // what topIndex holds and what sync() sets.
        table->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
        table->verticalHeader()->hide();
        // Rows and the header get fixed heights from CListCtrl's constants, and mouse() adds the
        // header height to reach the control's client coordinates.
        table->verticalHeader()->setMinimumSectionSize(CListCtrl::kRowHeight);
        table->verticalHeader()->setDefaultSectionSize(CListCtrl::kRowHeight);
        table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        table->horizontalHeader()->setFixedHeight(CListCtrl::kHeaderHeight);
        table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        table->horizontalHeader()->setHighlightSections(false);
        table->horizontalHeader()->setStretchLastSection(false);
        table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // A person's scrolling writes the top row straight into the framework's state, without
        // input(); a change that sync() makes is not written back.
        QObject::connect(table->verticalScrollBar(), &QScrollBar::valueChanged, [this](int top) {
            if (!window().syncing()) {
                state.topIndex = top;
            }
        });
    }
    void sync() override {
        DrawnControl::sync();
        // Columns come first because showColumns() empties the rows, which showRows() then fills
        // again. The scroll value is set last, once the rows exist.
        if (!sameColumns()) {
            showColumns();
        }
        showRows();
        showRowStates();
        showSelectionWithoutFocus();
        QTableWidget* table = this->table();
        if (table->verticalScrollBar()->value() != state.topIndex) {
            table->verticalScrollBar()->setValue(state.topIndex);
        }
    }
    // Mouse button events and key presses go to mouse() and key(); every other event goes on to
    // the table.
    bool filter(QObject*, QEvent* event) override {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
                return mouse(*static_cast<QMouseEvent*>(event));
            case QEvent::KeyPress:
                return key(*static_cast<QKeyEvent*>(event));
            default:
                return false;
        }
    }
    // The viewport receives the table's mouse events, so it is watched as well.
    std::vector<QObject*> parts() const override { return {table()->viewport()}; }

  private:
    QTableWidget* table() const { return static_cast<QTableWidget*>(widget); }
    // A column's width asked by the framework, in the list's pixels at the drawn font;
    // the heading item keeps it, so that a person's drag of a column is theirs.
    int shownWidth(const ListColumn& column) const {
        // An asked width below 0 gives 100 list pixels, which are then scaled from kListBaseX to
        // this font's baseX.
        return mulDiv(column.width >= 0 ? column.width : 100, window().baseX(), kListBaseX);
    }
    bool sameColumns() const {
        QTableWidget* table = this->table();
        // The columns are the same only with an equal count, every heading and every asked width;
        // a missing heading item counts as a difference.
        if (table->columnCount() != static_cast<int>(state.columns.size())) {
            return false;
        }
        for (int k = 0; k < table->columnCount(); ++k) {
            const QTableWidgetItem* heading = table->horizontalHeaderItem(k);
            const ListColumn& column = state.columns[static_cast<std::size_t>(k)];
            if (heading == nullptr || heading->text() != qt(column.heading) ||
                heading->data(Qt::UserRole).toInt() != shownWidth(column)) {
                return false;
            }
        }
        return true;
    }
    void showColumns() {
        QTableWidget* table = this->table();
        // Clearing the rows first means showRows() creates every item anew for the new columns.
        table->setRowCount(0);
        table->setColumnCount(static_cast<int>(state.columns.size()));
        int columns = 0;
        for (int k = 0; k < table->columnCount(); ++k) {
            const ListColumn& column = state.columns[static_cast<std::size_t>(k)];
            auto* heading = new QTableWidgetItem(qt(column.heading));
            heading->setData(Qt::UserRole, shownWidth(column));
            table->setHorizontalHeaderItem(k, heading);
            table->setColumnWidth(k, shownWidth(column));
            columns += shownWidth(column);
        }
        // Room for every column and for the vertical scroll bar that more rows bring.
        window().widenFor(*table, home,
                          columns + 2 * table->frameWidth() +
                              table->verticalScrollBar()->sizeHint().width());
    }
    void showRows() {
        QTableWidget* table = this->table();
        const int rows = static_cast<int>(state.rows.size());
        // The row count changes only when it differs; rows past the new count are dropped, and new
        // rows start without items.
        if (table->rowCount() != rows) {
            table->setRowCount(rows);
        }
        const int columns = table->columnCount();
        for (int r = 0; r < rows; ++r) {
            const std::vector<std::string>& texts = state.rows[static_cast<std::size_t>(r)].texts;
            for (int k = 0; k < columns; ++k) {
                // A row with fewer texts than columns shows the rest blank; texts beyond the last
                // column are not shown.
                const QString text =
                    k < static_cast<int>(texts.size()) ? qt(texts[static_cast<std::size_t>(k)])
                                                       : QString();
                QTableWidgetItem* item = table->item(r, k);
                // An item is made the first time its cell is shown; after that, only a changed
                // text is set.
                if (item == nullptr) {
                    table->setItem(r, k, new QTableWidgetItem(text));
                } else if (item->text() != text) {
                    item->setText(text);
                }
            }
        }
    }
    void showRowStates() {
        QTableWidget* table = this->table();
        const int columns = table->columnCount();
        // With no columns there are no cells to select, so no row states are shown.
        if (columns == 0) {
            return;
        }
        const bool fullRow = (state.exStyle & LVS_EX_FULLROWSELECT) != 0;
        // With LVS_EX_FULLROWSELECT a selected row is selected from the first column to the last,
        // and otherwise only its first cell.
        const int last = fullRow ? columns - 1 : 0;
        QItemSelectionModel* shown = table->selectionModel();
        QItemSelection selection;
        bool same = true;
        int focused = -1;
        for (int r = 0; r < static_cast<int>(state.rows.size()); ++r) {
            const UINT rowState = state.rows[static_cast<std::size_t>(r)].state;
            const bool selected = (rowState & LVIS_SELECTED) != 0;
            if (selected) {
                selection.select(table->model()->index(r, 0), table->model()->index(r, last));
            }
            // The shown selection counts as the same while, for each row, the first and the last
            // cell of its span match the row's selected bit.
            same = same && shown->isSelected(table->model()->index(r, 0)) == selected &&
                   shown->isSelected(table->model()->index(r, last)) == selected;
            // When several rows are marked focused, the last one wins.
            if ((rowState & LVIS_FOCUSED) != 0) {
                focused = r;
            }
        }
        if (!same) {
            // ClearAndSelect replaces the whole shown selection with the framework's.
            shown->select(selection, QItemSelectionModel::ClearAndSelect);
        }
        if (focused >= 0 && shown->currentIndex().row() != focused) {
            // NoUpdate moves the current row to the focused one without touching the selection.
            shown->setCurrentIndex(table->model()->index(focused, 0), QItemSelectionModel::NoUpdate);
        }
    }
    // The selection shows without the focus only with LVS_SHOWSELALWAYS.
    void showSelectionWithoutFocus() {
        QTableWidget* table = this->table();
        QPalette palette = table->palette();
        const QColor active = palette.color(QPalette::Active, QPalette::Highlight);
        // Without LVS_SHOWSELALWAYS the inactive highlight takes the inactive base colour, so the
        // selection cannot be seen while the list lacks focus; with it, the active highlight is
        // kept.
        const QColor inactive = (state.style & LVS_SHOWSELALWAYS) != 0
                                    ? active
                                    : palette.color(QPalette::Inactive, QPalette::Base);
        // The palette is set only when the inactive highlight differs from the wanted colour.
        if (palette.color(QPalette::Inactive, QPalette::Highlight) != inactive) {
            palette.setColor(QPalette::Inactive, QPalette::Highlight, inactive);
            palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                             palette.color(QPalette::Active, QPalette::HighlightedText));
            table->setPalette(palette);
        }
    }
    bool mouse(const QMouseEvent& event) {
        // Other buttons are consumed and go nowhere.
        if (event.button() != Qt::LeftButton) {
            return true;
        }
        // Client coordinates of the control: its rows start below the header.
        const QPoint at = event.position().toPoint();
        // These are viewport coordinates, and adding the header height turns them into the
        // control's client coordinates: a click at (10, 5) under a 20-pixel header is client (10,
        // 25).
        const CPoint client(at.x(), at.y() + table()->horizontalHeader()->height());
        const UINT message = event.type() == QEvent::MouseButtonPress     ? WM_LBUTTONDOWN
                             : event.type() == QEvent::MouseButtonRelease ? WM_LBUTTONUP
                                                                          : WM_LBUTTONDBLCLK;
        // Presses and double-clicks give the table focus themselves, because the filter consumes
        // them before the table could; the resulting FocusIn then records the framework's focus.
        if (message != WM_LBUTTONUP) {
            table()->setFocus(Qt::MouseFocusReason);
        }
        input([&] { mfcmodal::mouseButton(dialog(), id(), message, client); });
        return true;
    }
    bool key(const QKeyEvent& event) {
        const int key = event.key();
        // Tab, Enter, Escape and keys with Alt are not consumed, so they go on to the table and
        // the dialog.
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Return ||
            key == Qt::Key_Enter || key == Qt::Key_Escape ||
            (event.modifiers() & Qt::AltModifier) != 0) {
            return false;  // the dialog's keys
        }
        // Every other key is consumed, and only those virtualKey() maps reach the control as
        // keyDown, so a key mapped to 0 does nothing.
        const UINT vk = virtualKey(event);
        if (vk != 0) {
            input([&] { mfcmodal::keyDown(dialog(), id(), vk); });
        }
        return true;
    }
};

}  // namespace

// Gives the control for the state's kind, with combo boxes and list boxes sharing Box. The dialog
// itself has no drawn control and gives null, which build() skips.
std::unique_ptr<DrawnControl> makeControl(DialogWindow& window, WindowState& state) {
    switch (state.kind) {
        case Kind::Button:
            return std::make_unique<Button>(window, state);
        case Kind::GroupBox:
            return std::make_unique<GroupBox>(window, state);
        case Kind::Label:
            return std::make_unique<Label>(window, state);
        case Kind::Edit:
            return std::make_unique<Edit>(window, state);
        case Kind::ComboBox:
        case Kind::ListBox:
            return std::make_unique<Box>(window, state);
        case Kind::UpDown:
            return std::make_unique<Spinner>(window, state);
        case Kind::ListControl:
            return std::make_unique<List>(window, state);
        case Kind::Dialog:
            break;
    }
    return nullptr;
}

}  // namespace mfc_view
