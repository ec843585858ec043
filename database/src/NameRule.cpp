/*
 * Checks model, phase and point names and sensor ids, giving a short fault phrase or null, and
 * turns a name's fault into a report. name_rule_fault tests the length first, then each byte in
 * order, then the whole name, so the first test that fails picks the phrase. check_name joins that
 * phrase with printable_name's quoted copy of the name and name_rule_text's sentence into one
 * PARAMETER_ERROR report.
 */
#include "NameRule.h"

#include <cstdio>

#include "ErrorReporter.h"

namespace {

bool is_white_space(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_control(unsigned char c) {
    return c < 0x20 || c == 0x7f;
}

// Only a to z in the name are raised to upper case; each byte is then compared with INVALID_NAME
// as it stands. A name of any other length returns false before any byte is looked at.
bool is_invalid_word(std::string_view name) {
    constexpr std::string_view word = INVALID_NAME;
    if (name.size() != word.size()) {
        return false;
    }
    for (std::size_t k = 0; k < word.size(); ++k) {
        const char c = name[k];
        const char upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        if (upper != word[k]) {
            return false;
        }
    }
    return true;
}

const char* kind_word(NameKind kind) {
    switch (kind) {
        case NameKind::Model:
            return "model";
        case NameKind::Phase:
            return "phase";
        case NameKind::Point:
            return "point";
    }
    // Reached only for a value outside the three enumerators; the report then has an empty word in
    // place of the kind.
    return "";
}

}  // namespace

const char* name_rule_fault(NameKind kind, std::string_view name) {
    if (name.empty()) {
        return "is empty";
    }
    // A model name has its own, shorter limit. For example, a 201-byte model name is "too long"
    // here, while a phase or point name is held to MAX_NAME_LENGTH.
    const std::size_t limit = kind == NameKind::Model ? MAX_MODEL_NAME_LENGTH : MAX_NAME_LENGTH;
    if (name.size() > limit) {
        return "is too long";
    }
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        // White space is tested before control characters, so a tab, line feed or CR gives "holds
        // white space" even though it is also below 0x20.
        if (is_white_space(u)) {
            return "holds white space";
        }
        if (is_control(u)) {
            return "holds a control character";
        }
        if (c == '/' || c == '\\') {
            return "holds a path separator";
        }
    }
    // Compared exactly and only after the byte loop, so "." and ".." reach this test only when
    // every byte has passed.
    if (name == "." || name == "..") {
        return "names a folder";
    }
    if (is_invalid_word(name)) {
        return "is the word that marks a free slot";
    }
    return nullptr;
}

// Looser than name_rule_fault: control characters, path separators and the free-slot word all
// pass, and only empty, too long and white space fail.
const char* sensor_id_fault(std::string_view id) {
    if (id.empty()) {
        return "is empty";
    }
    if (id.size() > MAX_NAME_LENGTH) {
        return "is too long";
    }
    for (const char c : id) {
        if (is_white_space(static_cast<unsigned char>(c))) {
            return "holds white space";
        }
    }
    return nullptr;
}

const char* name_rule_text(NameKind kind) {
    struct Texts {
        std::string model, phase, point;
    };
    // Built once, on the first call, by a function-local static. The returned pointers stay valid
    // for the rest of the program.
    static const Texts texts = [] {
        const auto text = [](const char* word, std::size_t limit) {
            return std::string("a ") + word + " name is 1 to " + std::to_string(limit) +
                   " bytes without white space, control characters, \"/\" or \"\\\", "
                   "and not \".\", \"..\" or INVALID in any letter case";
        };
        return Texts{text(kind_word(NameKind::Model), MAX_MODEL_NAME_LENGTH),
                     text(kind_word(NameKind::Phase), MAX_NAME_LENGTH),
                     text(kind_word(NameKind::Point), MAX_NAME_LENGTH)};
    }();
    switch (kind) {
        case NameKind::Model:
            return texts.model.c_str();
        case NameKind::Phase:
            return texts.phase.c_str();
        case NameKind::Point:
            return texts.point.c_str();
    }
    return "";
}

// Takes at most 60 input bytes, each of which may become four characters, so the result is at most
// 240 characters plus "...". A name of exactly 60 bytes gets no "...".
std::string printable_name(std::string_view name) {
    constexpr std::size_t shown = 60;
    std::string out;
    for (std::size_t k = 0; k < name.size() && k < shown; ++k) {
        const auto c = static_cast<unsigned char>(name[k]);
        if (c < 0x20 || c > 0x7e) {
            char escaped[5];
            // Five bytes hold the four characters of "\xNN" and the terminator.
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    if (name.size() > shown) {
        out += "...";
    }
    return out;
}

ErrorCode check_name(const char* source_file, int line, const char* operation, NameKind kind,
                     std::string_view name) {
    const char* fault = name_rule_fault(kind, name);
    if (fault == nullptr) {
        return no_error();
    }
    // For example: "add_point: the point name "a b" holds white space; a point name is 1 to ...
    // bytes ...".
    return report_error(PARAMETER_ERROR, source_file, line, "%s: the %s name \"%s\" %s; %s",
                        operation, kind_word(kind), printable_name(name).c_str(), fault,
                        name_rule_text(kind));
}
