// Other programs read and write the same settings and profile files: the configuration
// program (through the platform's own private-profile functions, which hold a file open while
// they work on it), and now and then a virus scanner or a backup. While one of them holds a
// file, the system refuses to replace it (a sharing or lock violation, or access denied for a
// file open without delete sharing) and may refuse to open it. Such a refusal passes within
// moments, so an operation tries again, ten times at most, with pauses growing by 25 ms
// (25, 50, ... 250 ms: 1.375 s in all), before it reports the failure. Any other failure is
// reported at once.
#pragma once

#include "platform/types.h"

namespace kx::profiles {

inline constexpr int kBusyFileRetries = 10;
inline constexpr DWORD kBusyFilePauseStepMs = 25;

// A refusal that another program's hold on the file explains.
bool IsBusyFileError(DWORD error);

// Runs attempt until it succeeds; while it fails with a busy-file error (the thread's last
// error), tries again after the growing pause, at most kBusyFileRetries times. The answer of
// the last attempt, with its last error kept.
template <typename Attempt>
bool RetryWhileBusy(Attempt&& attempt);

namespace detail {
// Sleeps the pause before retry number retry (1-based), keeping the thread's last error.
void PauseBeforeRetry(int retry);
DWORD LastError();
}  // namespace detail

template <typename Attempt>
bool RetryWhileBusy(Attempt&& attempt) {
  for (int retry = 1;; ++retry) {
    if (attempt()) return true;
    if (retry > kBusyFileRetries || !IsBusyFileError(detail::LastError())) return false;
    detail::PauseBeforeRetry(retry);
  }
}

}  // namespace kx::profiles
