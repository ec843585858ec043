// CString.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "mfc_string.h"

namespace {

// Measures the formatted length first by passing a null buffer, then formats into a buffer of
// exactly that size; a va_list can be read only once, so the measuring pass works on a copy and
// the real pass uses the original.
std::string vformat(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n < 0) {
        throw std::invalid_argument("CString::Format: bad format");
    }
    // One extra byte holds the terminating null that vsnprintf writes. The resize then drops it,
    // so "%d" with 42 gives n = 2, a buffer of 3 and a result of length 2.
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    std::vsnprintf(&text[0], text.size(), format, args);
    text.resize(static_cast<std::size_t>(n));
    return text;
}

}  // namespace

// A null pointer becomes the empty string here, in operator= and in Compare, so m_text never holds
// a null.
CString::CString(const char* text) : m_text(text != nullptr ? text : "") {}

CString& CString::operator=(const char* text) {
    m_text = text != nullptr ? text : "";
    return *this;
}

CString& CString::operator+=(const char* text) {
    if (text != nullptr) {
        m_text += text;
    }
    return *this;
}

CString& CString::operator+=(const CString& text) {
    m_text += text.m_text;
    return *this;
}

// The whole text is formatted before m_text is touched, so a bad format throws and leaves the old
// text in place.
void CString::Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = vformat(format, args);
    va_end(args);
    m_text = std::move(text);
}

int CString::Compare(const char* text) const {
    int r = std::strcmp(m_text.c_str(), text != nullptr ? text : "");
    // strcmp can return any sign-bearing value; this folds it to exactly -1, 0 or 1.
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

CString operator+(const CString& a, const CString& b) {
    CString r(a);
    r += b;
    return r;
}
CString operator+(const CString& a, const char* b) {
    CString r(a);
    r += b;
    return r;
}
CString operator+(const char* a, const CString& b) {
    CString r(a);
    r += b;
    return r;
}
