/*
 * Decides which file errors count as another program's hold on the file, and sleeps between
 * attempts for RetryWhileBusy.
 */
#include "profiles/ini/busy_file_retry.h"

#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/platform.h"

namespace kx::profiles {

bool IsBusyFileError(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
         error == ERROR_ACCESS_DENIED;
}

namespace detail {

void PauseBeforeRetry(int retry) {
  Errors& errors = os::Errors();
  const DWORD error = errors.GetLastError();
  // Retry 3 sleeps 75 ms. The last error is restored afterwards so the caller's error check still
  // sees the attempt's error.
  os::Clock().Sleep(kBusyFilePauseStepMs * static_cast<DWORD>(retry));
  errors.SetLastError(error);
}

DWORD LastError() {
  return os::Errors().GetLastError();
}

}  // namespace detail
}  // namespace kx::profiles
