// The modal loop's user, the stack of running dialogs and message boxes.
#include <algorithm>
#include <cstdio>
#include <mutex>
#include <vector>

#include "Internal.h"
#include "mfc_modal.h"

namespace {

// Process-wide state guarded by its mutex: the plugged-in user and the stack of running dialogs.
struct Loop {
    std::mutex lock;
    mfcmodal::ModalUser* user = nullptr;
    std::vector<CDialog*> running;  // innermost last
};

Loop& loop() {
    // A function-local static is built on first use, and C++ makes that initialisation
    // thread-safe.
    static Loop l;
    return l;
}

// The answer of a box nobody sees: its cancelling button.
int unansweredBox(UINT type) {
    // MB_YESNO answers IDNO, the two cancel styles answer IDCANCEL, and MB_OK along with any other
    // style answers IDOK.
    switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL:
        case MB_YESNOCANCEL:
            return IDCANCEL;
        case MB_YESNO:
            return IDNO;
        default:
            return IDOK;
    }
}

}  // namespace

namespace mfcmodal {

ModalUser::~ModalUser() = default;
void ModalUser::opened(CDialog&) {}
void ModalUser::closed(CDialog&, INT_PTR) {}

// Swaps in the user and returns the previous one so the caller can restore it; passing null
// unplugs.
ModalUser* plugIn(ModalUser* user) {
    Loop& l = loop();
    std::lock_guard<std::mutex> guard(l.lock);
    ModalUser* previous = l.user;
    l.user = user;
    return previous;
}

ModalUser* pluggedIn() {
    Loop& l = loop();
    std::lock_guard<std::mutex> guard(l.lock);
    return l.user;
}

CDialog* activeDialog() {
    Loop& l = loop();
    std::lock_guard<std::mutex> guard(l.lock);
    return l.running.empty() ? nullptr : l.running.back();
}

}  // namespace mfcmodal

namespace mfc_detail {

// A plugged-in user always wins. Only when there is none is drawnView asked, and only it fills in
// why.
mfcmodal::ModalUser* modalUser(std::string& why) {
    if (mfcmodal::ModalUser* user = mfcmodal::pluggedIn()) {
        return user;
    }
    return drawnView(why);
}

void dialogOpened(CDialog& dialog) {
    Loop& l = loop();
    std::lock_guard<std::mutex> guard(l.lock);
    l.running.push_back(&dialog);
}

void dialogClosed(CDialog& dialog) {
    Loop& l = loop();
    std::lock_guard<std::mutex> guard(l.lock);
    // Searches from the innermost end and removes the last occurrence, so dialogs closed out of
    // order still leave the stack. A dialog that is not on the stack is ignored.
    // std::next(it).base() turns the reverse iterator into the matching forward one.
    auto it = std::find(l.running.rbegin(), l.running.rend(), &dialog);
    if (it != l.running.rend()) {
        l.running.erase(std::next(it).base());
    }
}

int showMessageBox(const char* text, const char* caption, UINT type) {
    // A null text or caption becomes an empty string, both for the user and for the stderr line.
    const std::string shown = text != nullptr ? text : "";
    std::string why;
    if (mfcmodal::ModalUser* user = modalUser(why)) {
        return user->messageBox(shown, caption != nullptr ? caption : "", type);
    }
    int answer = unansweredBox(type);
    std::fprintf(stderr, "message box with nobody to answer it (%s; answered %d): %s\n",
                 why.c_str(), answer, shown.c_str());
    return answer;
}

}  // namespace mfc_detail
