// The drawn window of one running dialog: a Qt dialog with one widget per control,
// laid out from the template's dialog units with the base units of its font.
//
// sync() shows the framework's state of the dialog (texts, entries, rows, selection,
// enabled, visible, focus), changing a widget only where it differs from that state;
// the widgets' input goes to the dialog through the input calls of mfc_modal.h, and
// each input is followed by a sync of every drawn dialog. An edit's caret and selection
// are the person's: the framework's follow them, and the widget takes the framework's
// only when the program changed them (a new text puts the caret at its end).
#pragma once

#include <QDialog>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "WindowState.h"

class QLineEdit;
class QWidget;

namespace mfc_view {

class DialogWindow : public QDialog {
  public:
    // What a window needs of the view that holds it.
    class Owner {
      public:
        // Shows the state of every drawn dialog.
        virtual void syncAll() = 0;
        // Keeps an exception a handler threw inside Qt's event delivery until the loop
        // can rethrow it.
        virtual void keep(std::exception_ptr error) = 0;

      protected:
        ~Owner() = default;
    };

    DialogWindow(Owner& owner, CDialog& dialog, QWidget* parent);
    ~DialogWindow() override;

    CDialog& dialog() const { return m_dialog; }
    // The widget of the control, null for none.
    QWidget* control(int id) const;
    // Shows the framework's state; creates widgets for controls made since.
    void sync();

    // Dialog units to pixels with the font's base units.
    QRect pixels(const CRect& units) const;
    int baseX() const { return m_baseX; }
    int baseY() const { return m_baseY; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  public:
    void reject() override;  // Escape and the close button reach the dialog as IDCANCEL

  private:
    struct Control {
        Control(mfc_detail::WindowState* s, QWidget* w, QRect h)
            : state(s), widget(w), home(h) {}
        mfc_detail::WindowState* state;
        QWidget* widget;
        QRect home;  // its place at the template's size
        // What a list control shows: its table is changed only through these.
        std::vector<std::string> headings;
        std::vector<int> widths;
        std::vector<std::vector<std::string>> rows;
        std::vector<UINT> rowStates;
    };

    void build(mfc_detail::WindowState& state);
    void syncControl(Control& c);
    void syncEdit(Control& c);
    void syncBox(Control& c);
    void syncList(Control& c);
    // Widens the dialog, and so the list, until every column shows.
    void showAllColumns(Control& c);
    // The control's place at the dialog's size: the template's layout stretched across,
    // and down for lists and group boxes, the other controls keeping their height.
    QRect placeAtSize(const Control& c) const;
    void layOut();
    // Whether Tab stops at the control: WS_TABSTOP, and for a read-only edit only as the
    // buddy of an up-down with arrow keys.
    bool tabStop(const mfc_detail::WindowState& control) const;
    // The list's place: the inside of the group box that frames it, else its own
    // rectangle scaled to the font.
    QRect listPlace(const mfc_detail::WindowState& list) const;
    // The framework's selection of the edit becomes the widget's.
    void followSelection(Control& c);
    void syncFocus();
    Control* find(const QObject* widget);
    Control* find(int id);
    // Runs a person's input on the dialog and shows what its handlers changed.
    void input(const std::function<void()>& deliver);
    bool listEvent(Control& c, QEvent* event);

    Owner& m_owner;
    CDialog& m_dialog;
    int m_baseX = 6;
    int m_baseY = 13;
    QSize m_homeSize;  // the template's size in pixels
    std::vector<std::unique_ptr<Control>> m_controls;  // kept in place while input runs
    mfc_detail::WindowState* m_shownFocus = nullptr;
    bool m_syncing = false;
};

}  // namespace mfc_view
