// Time. Every pause of the agent goes through here, so the simulated desktop can run it on a
// virtual clock: a Sleep returns at once and moves virtual time on.
#pragma once

#include "platform/windows_h_order.h"

#include <cstdint>

namespace kx {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since the clock started.
  virtual std::uint64_t NowMs() const = 0;
  virtual void Sleep(std::uint32_t ms) = 0;
};

// A clock whose time moves only when told to. A window system idling on one jumps it to the
// next timer that falls due instead of waiting for it.
class VirtualTime {
 public:
  virtual ~VirtualTime() = default;
  // Moves time on to at least ms.
  virtual void AdvanceTo(std::uint64_t ms) = 0;
};

}  // namespace kx
