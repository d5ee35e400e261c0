// The agent's Message signal as its receivers read it: the window's title, the message and its
// two parameters (signature "sutx").
#pragma once

#include <systemd/sd-bus.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace kx::linux_platform::bus {

struct MessageSignal {
  std::string_view title;  // valid while the bus message is
  std::uint32_t message = 0;
  std::uint64_t wParam = 0;
  std::int64_t lParam = 0;
};

// Nothing when the signal's arguments are not of its signature.
inline std::optional<MessageSignal> ReadMessageSignal(sd_bus_message* m) {
  const char* title = nullptr;
  MessageSignal signal;
  if (sd_bus_message_read(m, "sutx", &title, &signal.message, &signal.wParam, &signal.lParam) < 0 ||
      title == nullptr) {
    return std::nullopt;
  }
  signal.title = title;
  return signal;
}

}  // namespace kx::linux_platform::bus
