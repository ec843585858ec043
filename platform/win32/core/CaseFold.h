// Comparison without regard to case, as the platform does it for names (ASCII).
#pragma once

#include <string>

namespace win32core {

inline char foldChar(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string foldCase(std::string text) {
    for (char& c : text) {
        c = foldChar(c);
    }
    return text;
}

inline bool equalsFolded(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (foldChar(a[i]) != foldChar(b[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace win32core
