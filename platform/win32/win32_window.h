// Window messages to windows that the host registered (see win32_control.h).
//
// A window handle fits in 32 bits, so it can be kept in a 4-byte block field
// (HandleToLong / LongToHandle). A zero or unknown handle does nothing.
#pragma once

#include "win32_types.h"

constexpr UINT WM_USER = 0x0400;

struct POINT {
    LONG x;
    LONG y;
};

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;  // milliseconds on the monotonic clock when posted
    POINT pt;
};
typedef MSG* LPMSG;

// Runs the window's handler and returns its result once it has run; 0 for a zero or
// unknown window.
KORV_WIN32_API LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Queues the message for the host and returns at once; FALSE with
// ERROR_INVALID_WINDOW_HANDLE for a zero or unknown window.
KORV_WIN32_API BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

inline LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return SendMessageA(window, message, wParam, lParam);
}
inline BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return PostMessageA(window, message, wParam, lParam);
}
