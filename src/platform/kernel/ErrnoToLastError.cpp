// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/kernel/ErrnoToLastError.h"

#include "platform/kernel/LastError.h"

#include <cerrno>

namespace platform {

// Folds POSIX errors into a few Windows codes: EACCES, EPERM and EROFS all become
// ERROR_ACCESS_DENIED, zero clears the last error, and an errno without a case, such as ENOSPC,
// becomes ERROR_INVALID_PARAMETER.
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
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        break;
    }
}

} // namespace platform
