/*
 * Measures milliseconds since this clock was made, on the steady clock, which wall-clock changes
 * never move, and pauses the calling thread for real time.
 */
#include "platform/linux/linux_clock.h"

#include <thread>

namespace kx::linux_platform {

std::uint64_t LinuxClock::NowMs() const {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now() - start_)
                                        .count());
}

void LinuxClock::Sleep(std::uint32_t ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace kx::linux_platform
