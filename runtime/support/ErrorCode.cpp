/*
 * Maps error codes to fixed texts through a small table and builds a code's line text with an
 * optional detail in parentheses.
 */
#include "ErrorCode.h"

#include "TextBuffer.h"

namespace {

struct CodeText {
    ErrorCode code;
    const char* text;
};

constexpr CodeText kCodeTable[] = {
    {0, "No Error"},
    {GENERAL_ERROR, "General error"},
    {FILE_IO_ERROR, "File I/O error"},
    {DSP_ERROR, "DSP error"},
    {INITIALIZATION_ERROR, "Initialization error"},
    {PARAMETER_ERROR, "Parameter error"},
    {MAIN_ERROR, "Main error"},
    {DATABASE_ERROR, "Database error"},
    {LOCATOR_ERROR, "Locator error"},
    {MASTER_ERROR, "Master error"},
    {SENSOR_ERROR, "Sensor error"},
    {ALGORITHM_ERROR, "Algorithm error"},
    {NETWORK_ERROR, "Network error"},
    {CALIBRATION_ERROR, "Calibration error"},
    {NETWORK_CONNECTION_ERROR, "Network connection error"},
};

}  // namespace

const char* error_code_text(ErrorCode code) {
    // Linear search where the first matching entry wins; a code absent from the table, such as
    // 3004, falls through to the fallback text.
    for (const CodeText& entry : kCodeTable) {
        if (entry.code == code) {
            return entry.text;
        }
    }
    return "Undefined error";
}

void error_text(ErrorCode code, const char* detail, char (&out)[ERROR_TEXT_SIZE]) {
    TextBuffer text(out, sizeof out);
    text.append(error_code_text(code));
    // An empty detail is treated like none, so no empty parentheses appear.
    if (detail != nullptr && detail[0] != '\0') {
        text.append(" (");
        text.append(detail);
        text.append(")");
    }
}
