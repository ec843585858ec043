// CString: a narrow, value-semantics string with the members the dialogs use.
#pragma once

#include <string>

#include "mfc_types.h"

class KORV_MFC_API CString {
  public:
    CString() = default;
    CString(const char* text);  // null gives the empty string
    CString(const char* text, int length);
    CString(char ch, int repeat = 1);
    CString(const std::string& text) : m_text(text) {}

    operator LPCTSTR() const { return m_text.c_str(); }
    LPCTSTR GetString() const { return m_text.c_str(); }
    const std::string& str() const { return m_text; }

    int GetLength() const { return static_cast<int>(m_text.size()); }
    bool IsEmpty() const { return m_text.empty(); }
    void Empty() { m_text.clear(); }
    // Throws std::out_of_range outside 0 to GetLength() - 1.
    char GetAt(int index) const;
    void SetAt(int index, char ch);
    char operator[](int index) const { return GetAt(index); }

    CString& operator=(const char* text);
    CString& operator=(char ch);
    CString& operator+=(const char* text);
    CString& operator+=(char ch);
    CString& operator+=(const CString& text);

    // printf formatting; replaces the contents.
    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void AppendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // <0, 0, >0 as strcmp; the NoCase form ignores ASCII letter case.
    int Compare(const char* text) const;
    int CompareNoCase(const char* text) const;

    // Index of the first match at or after start, -1 for none.
    int Find(char ch, int start = 0) const;
    int Find(const char* text, int start = 0) const;
    int ReverseFind(char ch) const;

    CString Left(int count) const;
    CString Right(int count) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;

    CString& MakeUpper();
    CString& MakeLower();
    CString& Trim();
    CString& TrimLeft();
    CString& TrimRight();
    int Replace(const char* old, const char* replacement);

    // Raw buffer of at least minLength characters; ReleaseBuffer(-1) takes the length
    // from the terminating zero.
    LPTSTR GetBuffer(int minLength = 0);
    void ReleaseBuffer(int newLength = -1);

  private:
    std::string m_text;
};

KORV_MFC_API CString operator+(const CString& a, const CString& b);
KORV_MFC_API CString operator+(const CString& a, const char* b);
KORV_MFC_API CString operator+(const char* a, const CString& b);
KORV_MFC_API CString operator+(const CString& a, char b);
inline bool operator==(const CString& a, const CString& b) {
    return a.str() == b.str();
}
inline bool operator==(const CString& a, const char* b) {
    return a.Compare(b) == 0;
}
inline bool operator==(const char* a, const CString& b) {
    return b.Compare(a) == 0;
}
inline bool operator!=(const CString& a, const CString& b) {
    return !(a == b);
}
inline bool operator!=(const CString& a, const char* b) {
    return !(a == b);
}
inline bool operator!=(const char* a, const CString& b) {
    return !(b == a);
}
inline bool operator<(const CString& a, const CString& b) {
    return a.str() < b.str();
}
