// Framework internals shared by the sources: number parsing, the template store, the
// message box and the modal loop's user.
#pragma once

#include <string>

#include "mfc.h"
#include "mfc_modal.h"

namespace mfc_detail {

// Decimal value of the text: leading blanks, a sign when allowed, digits (what follows
// the digits is ignored). *ok is false when there are no digits.
long long parseInteger(const std::string& text, bool allowSign, bool* ok);

// The template of the resource source with the id, copied; false when there is none.
bool findTemplate(HINSTANCE resource, UINT id, DialogTemplate& found);

// Shows the box to the modal loop's user and returns the answer; with nobody to see
// it, a line on stderr gives its text and it takes its cancelling button.
int showMessageBox(const char* text, const char* caption, UINT type);

// The user the modal loop runs a dialog on this thread for: the one plugged in, else
// the drawn view when a display is named; null for nobody, with the reason in why.
mfcmodal::ModalUser* modalUser(std::string& why);
// The drawn view for a dialog on this thread, or null with the reason.
mfcmodal::ModalUser* drawnView(std::string& why);
// The stack of running dialogs.
void dialogOpened(CDialog& dialog);
void dialogClosed(CDialog& dialog);

}  // namespace mfc_detail
