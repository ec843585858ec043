#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "ErrorCode.h"
#include "ModelTable.h"

// The one rule for the names of models, phases and points. It holds wherever such a
// name is stored or made into a path: the edit commands, the search of a folder's model
// files and the configuration dialogs. A name is refused when it
// - is empty, or holds white space or a control character: the file lines end a name at
//   a blank or tab, and a line feed would end the line;
// - holds a path separator ("/" or "\"), or is "." or "..": a model's file must lie in
//   its folder;
// - is INVALID in any letter case: the word marks a free slot;
// - is too long to be written and read back whole: a phase or point name fills at most
//   its field of 259 bytes, a model name at most 200 bytes, so that its file
//   "<name>.mod", and the files made beside it while it is replaced or set aside,
//   keep within the 255 characters that a file name may have.

enum class NameKind { Model, Phase, Point };

constexpr std::size_t MAX_MODEL_NAME_LENGTH = 200;
constexpr std::size_t MAX_NAME_LENGTH = NAME_SIZE - 1;

// What in the name breaks the rule ("is empty", "holds white space", ...); null when the
// name keeps it.
const char* name_rule_fault(NameKind kind, std::string_view name);
// The same for a name field, which may lack its terminator: such a field is taken whole,
// and is too long.
template <std::size_t N>
const char* name_rule_fault(NameKind kind, const char (&field)[N]) {
    return name_rule_fault(kind, std::string_view(field, field_length(field)));
}

// The rule in one sentence, as reports and message boxes give it.
const char* name_rule_text(NameKind kind);

// Sensor ids have a rule of their own, looser than that of names: an id is written as the
// first field of its line and read up to white space, so it must be 1 to 259 characters
// without white space. What in the id breaks it; null when the id keeps it.
const char* sensor_id_fault(std::string_view id);
template <std::size_t N>
const char* sensor_id_fault(const char (&field)[N]) {
    const std::size_t length = field_length(field);
    return length == N ? "is too long" : sensor_id_fault(std::string_view(field, length));
}
constexpr const char* SENSOR_ID_RULE_TEXT =
    "a sensor id is 1 to 259 characters without white space";

// The name as a report can quote it: control characters and bytes above 0x7e as \xNN,
// cut after 60 characters with "...".
std::string printable_name(std::string_view name);

// 0 when the name keeps the rule. Else reports, with code 3003 and the caller's source
// file and line, "<operation>: the <kind> name "<name>" <fault>; <rule>", and returns
// 3003.
ErrorCode check_name(const char* source_file, int line, const char* operation, NameKind kind,
                     std::string_view name);
template <std::size_t N>
ErrorCode check_name(const char* source_file, int line, const char* operation, NameKind kind,
                     const char (&field)[N]) {
    return check_name(source_file, line, operation, kind,
                      std::string_view(field, field_length(field)));
}
