// The drawn window of one running dialog: a Qt dialog with one widget per control,
// laid out from the template's dialog units with the base units of its font.
//
// sync() shows the framework's state of the dialog (texts, entries, rows, selection,
// enabled, visible, focus); the widgets' input goes to the dialog through the input
// calls of mfc_modal.h, and each input is followed by a sync of every drawn dialog.
#pragma once

#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "WindowState.h"

class QWidget;

namespace mfc_view {

class DrawnView;

class DialogWindow : public QDialog {
  public:
    DialogWindow(DrawnView& view, CDialog& dialog, QWidget* parent);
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
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  public:
    void reject() override;  // Escape and the close button reach the dialog as IDCANCEL

  private:
    struct Control {
        Control(mfc_detail::WindowState* s, QWidget* w) : state(s), widget(w) {}
        mfc_detail::WindowState* state;
        QWidget* widget;
        // What was shown last, to touch a widget only when its state changed.
        std::string text;
        std::vector<std::string> entries;
        int selection = -2;
        int selStart = -1;
        int selEnd = -1;
        std::vector<std::string> headings;
        std::vector<int> widths;
        std::vector<std::vector<std::string>> rows;
        std::vector<UINT> rowStates;
    };

    void build(mfc_detail::WindowState& state);
    void syncControl(Control& c);
    void syncList(Control& c);
    void syncFocus();
    Control* find(const QObject* widget);
    Control* find(int id);
    // Runs a person's input on the dialog and shows what its handlers changed.
    void input(const std::function<void()>& deliver);
    bool listEvent(Control& c, QEvent* event);

    DrawnView& m_view;
    CDialog& m_dialog;
    int m_baseX = 6;
    int m_baseY = 13;
    std::vector<std::unique_ptr<Control>> m_controls;  // kept in place while input runs
    mfc_detail::WindowState* m_shownFocus = nullptr;
    bool m_syncing = false;
};

}  // namespace mfc_view
