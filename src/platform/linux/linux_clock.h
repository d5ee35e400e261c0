// The system's monotonic clock: pauses take real time.
#pragma once

#include <chrono>

#include "platform/clock.h"

namespace kx::linux_platform {

class LinuxClock final : public Clock {
 public:
  std::uint64_t NowMs() const override;
  void Sleep(std::uint32_t ms) override;

 private:
  const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace kx::linux_platform
