/*
 * Keeps a Windows-style last error for each thread and translates errno values into it, so that
 * failed POSIX calls can be read through GetLastError.
 */
#include "platform/LastError.h"

#include "platform/ErrnoToLastError.h"

#include <cerrno>

namespace {
thread_local DWORD t_lastError = ERROR_SUCCESS;
}

DWORD GetLastError() {
    return t_lastError;
}
void SetLastError(DWORD error) {
    t_lastError = error;
}

namespace platform {

void SetLastErrorFromErrno(int error) {
    switch (error) {
    case 0:
        SetLastError(ERROR_SUCCESS);
        break;
    case ENOENT:
        SetLastError(ERROR_FILE_NOT_FOUND);
        break;
    case ENOTDIR:
        SetLastError(ERROR_PATH_NOT_FOUND);
        break;
    case EEXIST:
        SetLastError(ERROR_ALREADY_EXISTS);
        break;
    case EACCES:
    case EPERM:
    case EROFS:
        SetLastError(ERROR_ACCESS_DENIED);
        break;
    // An errno without a case above, such as EIO, ends up here, so the original cause is lost.
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        break;
    }
}

} // namespace platform
