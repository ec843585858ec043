/*
 * Copies a name byte by byte, writing each control byte as \xhh in lowercase hex and every other
 * byte unchanged.
 */
#include "ToolNames.h"

namespace KORV {

std::string shownName(const std::string& name) {
    static const char kDigits[] = "0123456789abcdef";
    std::string shown;
    shown.reserve(name.size());
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            shown += "\\x";
            // For example, 0x1b gives \x1b.
            shown += kDigits[byte >> 4];
            shown += kDigits[byte & 0x0f];
        } else {
            shown += c;
        }
    }
    return shown;
}

}  // namespace KORV
