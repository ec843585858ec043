// The drawn view: the modal loop's user when a person sits at a display.
//
// Qt Widgets draw the dialogs. The QApplication is made on the first dialog, on the
// thread that runs it (or the host's own is used when it made one on that thread), and
// stays for the process: dialogs run only on that thread; one run on another thread
// has nobody to answer it and ends as Cancel.
#pragma once

#include <exception>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "DialogWindow.h"
#include "mfc_modal.h"

class QWidget;

namespace mfc_view {

class DrawnView : public mfcmodal::ModalUser, public DialogWindow::Owner {
  public:
    // The view for a dialog on this thread; null, with the reason in why, when there
    // is no display or the view belongs to another thread.
    static DrawnView* forThisThread(std::string& why);

    void opened(CDialog& dialog) override;
    void closed(CDialog& dialog, INT_PTR result) override;
    void nextInput(CDialog& dialog) override;
    int messageBox(const std::string& text, const std::string& caption, UINT type) override;

    DialogWindow* windowOf(const CDialog& dialog) const;
    void syncAll() override;
    void keep(std::exception_ptr error) override;

  private:
    DrawnView() = default;
    DialogWindow& window(CDialog& dialog);
    // Gives the keyboard focus to the innermost dialog still drawn.
    void activateInnermost();

    std::map<const CDialog*, std::unique_ptr<DialogWindow>> m_windows;
    std::vector<const CDialog*> m_order;  // the running dialogs, innermost last
    std::exception_ptr m_error;
};

}  // namespace mfc_view
