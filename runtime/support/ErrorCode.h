#pragma once

#include <cstdint>

// Result of every task function of the run-time: 0 is success, any other value a failure.
using ErrorCode = std::int32_t;

// The codes of the table. Codes not named here are valid results too; their text is
// "Undefined error".
constexpr ErrorCode GENERAL_ERROR = 1;
constexpr ErrorCode FILE_IO_ERROR = 3000;
constexpr ErrorCode DSP_ERROR = 3001;
constexpr ErrorCode INITIALIZATION_ERROR = 3002;
constexpr ErrorCode PARAMETER_ERROR = 3003;
constexpr ErrorCode MAIN_ERROR = 3005;
constexpr ErrorCode DATABASE_ERROR = 3006;
constexpr ErrorCode LOCATOR_ERROR = 3007;
constexpr ErrorCode MASTER_ERROR = 3008;
constexpr ErrorCode SENSOR_ERROR = 3009;
constexpr ErrorCode ALGORITHM_ERROR = 3010;
constexpr ErrorCode NETWORK_ERROR = 3011;
constexpr ErrorCode CALIBRATION_ERROR = 3012;
constexpr ErrorCode NETWORK_CONNECTION_ERROR = 3014;

// Size of every line buffer of the channel: 519 characters and the terminator.
constexpr int ERROR_TEXT_SIZE = 520;

// The text of `code` from the table; "Undefined error" for a code not in it.
const char* error_code_text(ErrorCode code);

// Writes the code's text into `out`, followed by " (", `detail` and ")" when `detail` is
// neither null nor empty; the result is cut to 519 characters and always terminated.
void error_text(ErrorCode code, const char* detail, char (&out)[ERROR_TEXT_SIZE]);
