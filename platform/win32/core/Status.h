// The core's one error convention: every core operation returns a Status, a platform
// error code, ERROR_SUCCESS when it worked. The API surface turns a failed Status
// into the thread's last error with failWith.
#pragma once

#include "win32_types.h"

namespace win32core {

using Status = DWORD;
constexpr Status kOk = ERROR_SUCCESS;

void setLastError(Status status);
Status lastError();

// Leaves status as the last error and returns the call's failure value.
template <class T>
T failWith(Status status, T failure) {
    setLastError(status);
    return failure;
}

// The platform error for an errno value of the host.
Status statusFromErrno(int error);

}  // namespace win32core
