// The drawn view's side for tests and hosts: the Qt window of a running dialog and the
// widget of each of its controls (named by the control's id, e.g. "1008").
//
// The view draws a dialog when no test driver is plugged in and a display is named
// (QT_QPA_PLATFORM, or DISPLAY or WAYLAND_DISPLAY). Its QApplication is made by the
// first dialog on the thread that runs it, unless the host made one there; dialogs then
// run only on that thread.
#pragma once

#include <string>

#include "mfc_dialog.h"

class QWidget;

namespace mfcview {

// Makes the view's application on this thread now, as the first dialog would; false
// when the dialogs cannot be drawn here (no display, one that cannot be opened, or the
// view is another thread's), with the reason in *why when given.
KORV_MFC_API bool start(std::string* why = nullptr);
// Null when the dialog is not drawn (yet).
KORV_MFC_API QWidget* windowOf(const CDialog& dialog);
KORV_MFC_API QWidget* controlOf(const CDialog& dialog, int id);

}  // namespace mfcview
