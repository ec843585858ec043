// Framework internals shared by the sources: number parsing, the template store, the
// message box and the driver's hooks into the modal loop.
#pragma once

#include <string>

#include "mfc.h"

namespace mfc_detail {

// Thrown by CDataExchange::Fail, caught by UpdateData.
struct ExchangeFailed {};

// Decimal value of the text: leading blanks, a sign when allowed, digits (what follows
// the digits is ignored). *ok is false when there are no digits.
long long parseInteger(const std::string& text, bool allowSign, bool* ok);

// The template of the resource source with the id, copied; false when there is none.
bool findTemplate(HINSTANCE resource, UINT id, DialogTemplate& found);

// Records the box and returns its answer (mfc_driver.h).
int showMessageBox(const char* text, const char* caption, UINT type);

// The modal loop's side of the driver.
void dialogOpened(CDialog& dialog);
void dialogClosed(CDialog& dialog, INT_PTR result);
// Runs the next queued action on the dialog; throws mfctest::ScriptError when none is left.
void runNextAction(CDialog& dialog);

}  // namespace mfc_detail
