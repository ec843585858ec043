// The drawn window of one running dialog: a Qt dialog with one widget per control,
// laid out from the template's dialog units with the base units of its font.
//
// sync() shows the framework's state of the dialog (texts, entries, rows, selection,
// enabled, visible, focus), changing a widget only where it differs from that state;
// the widgets' input goes to the dialog through the input calls of mfc_modal.h, and
// each input is followed by a sync of every drawn dialog. An edit's caret and selection
// are the person's: the framework's follow them, and the widget takes the framework's
// only when the program changed them (a new text puts the caret at its end).
//
// Each kind of control has one class (DrawnControls.cpp) that makes its widget, shows its
// state and passes on its input; the widget itself is the only record of what it shows.
#pragma once

#include <QDialog>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "WindowState.h"

class QWidget;

namespace mfc_view {

class DrawnControl;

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

    // The mean letter width of the font, in pixels.
    int baseX() const { return m_baseX; }

    // Runs a person's input on the dialog and shows what its handlers changed.
    void input(const std::function<void()>& deliver);
    // True while the widgets are being set to the framework's state: their signals then
    // are no input.
    bool syncing() const { return m_syncing; }
    // The up-down with arrow keys whose buddy the edit is; null for none.
    const mfc_detail::WindowState* spinnerOf(const mfc_detail::WindowState& edit) const;
    // Whether Tab stops at the control: WS_TABSTOP, and for a read-only edit only as the
    // buddy of an up-down with arrow keys.
    bool tabStop(const mfc_detail::WindowState& control) const;
    // Widens the dialog until the list, which stretches with it, is `needed` pixels wide;
    // `home` is the list's place at the template's size.
    void widenFor(QWidget& list, const QRect& home, int needed);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  public:
    void reject() override;  // Escape and the close button reach the dialog as IDCANCEL

  private:
    // Dialog units to pixels with the font's base units.
    QRect pixels(const CRect& units) const;
    // The control's place at the dialog's size: the template's layout stretched across,
    // and down for lists and group boxes, the other controls keeping their height.
    QRect placeAtSize(const QRect& home, mfc_detail::Kind kind) const;
    void build(mfc_detail::WindowState& state);
    void layOut();
    // The list's place: the inside of the group box that frames it, else its own
    // rectangle scaled to the font.
    QRect listPlace(const mfc_detail::WindowState& list) const;
    void syncFocus();

    Owner& m_owner;
    CDialog& m_dialog;
    int m_baseX = 6;
    int m_baseY = 13;
    QSize m_homeSize;  // the template's size in pixels
    std::vector<std::unique_ptr<DrawnControl>> m_controls;  // kept in place while input runs
    std::unordered_map<const mfc_detail::WindowState*, DrawnControl*> m_byState;
    std::unordered_map<const QObject*, DrawnControl*> m_byWidget;  // and a list's viewport
    // Each edit that an up-down with arrow keys spins, with that up-down; renewed by sync.
    std::unordered_map<const mfc_detail::WindowState*, const mfc_detail::WindowState*> m_spinners;
    mfc_detail::WindowState* m_shownFocus = nullptr;
    bool m_syncing = false;
};

}  // namespace mfc_view
