// CString: a narrow, value-semantics string with the members the dialogs use.
#pragma once

#include <string>

#include "mfc_types.h"

class KORV_MFC_API CString {
  public:
    CString() = default;
    CString(const char* text);  // null gives the empty string
    CString(const std::string& text) : m_text(text) {}

    // The pointer comes from the held std::string, so it stays valid only while this CString lives
    // and is not changed; reassigning or appending may move it.
    operator LPCTSTR() const { return m_text.c_str(); }
    LPCTSTR GetString() const { return m_text.c_str(); }
    const std::string& str() const { return m_text; }

    // The size is narrowed from size_t to int.
    int GetLength() const { return static_cast<int>(m_text.size()); }
    bool IsEmpty() const { return m_text.empty(); }

    CString& operator=(const char* text);
    CString& operator+=(const char* text);
    CString& operator+=(const CString& text);

    // printf formatting; replaces the contents.
    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // <0, 0, >0 as strcmp.
    int Compare(const char* text) const;


  private:
    std::string m_text;
};

KORV_MFC_API CString operator+(const CString& a, const CString& b);
KORV_MFC_API CString operator+(const CString& a, const char* b);
KORV_MFC_API CString operator+(const char* a, const CString& b);
// Two CStrings are compared on their std::string contents byte by byte; comparisons with a char
// pointer go through Compare instead.
inline bool operator==(const CString& a, const CString& b) {
    return a.str() == b.str();
}
inline bool operator==(const CString& a, const char* b) {
    return a.Compare(b) == 0;
}
inline bool operator==(const char* a, const CString& b) {
    return b.Compare(a) == 0;
}
// Each inequality is the negation of the matching equality.
inline bool operator!=(const CString& a, const CString& b) {
    return !(a == b);
}
inline bool operator!=(const CString& a, const char* b) {
    return !(a == b);
}
inline bool operator!=(const char* a, const CString& b) {
    return !(b == a);
}
// Orders by std::string byte order, so case matters ("B" < "a"); this lets CString key ordered
// containers and sorts.
inline bool operator<(const CString& a, const CString& b) {
    return a.str() < b.str();
}
