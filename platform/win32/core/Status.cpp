/*
 * Keeps each thread's last error in a thread_local, so setLastError and lastError see only the
 * calling thread's copy, and maps host errno values to platform errors.
 */
#include "core/Status.h"

#include <cerrno>

namespace win32core {

namespace {

thread_local Status threadLastError = kOk;

}  // namespace

void setLastError(Status status) {
    threadLastError = status;
}

Status lastError() {
    return threadLastError;
}

Status statusFromErrno(int error) {
    switch (error) {
        case 0:
            return kOk;
        case ENOENT:
            return ERROR_FILE_NOT_FOUND;
        case ENOTDIR:
            return ERROR_PATH_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EROFS:
            return ERROR_ACCESS_DENIED;
        // Running out of space and oversized files are reported as a lack of memory.
        case ENOMEM:
        case ENOSPC:
        case EFBIG:
            return ERROR_NOT_ENOUGH_MEMORY;
        case ENAMETOOLONG:
            return ERROR_INVALID_NAME;
        case EINVAL:
            return ERROR_INVALID_PARAMETER;
        // Any errno that is not listed, ERANGE for example, becomes ERROR_GEN_FAILURE.
        default:
            return ERROR_GEN_FAILURE;
    }
}

}  // namespace win32core
