// kx_bus_window TITLE: another program's window on the agent's bus, as the rig's test of the
// Linux agent plays one. It claims TITLE at the agent, prints "claimed", then prints one line
// per Message signal it gets ("TITLE MESSAGE WPARAM LPARAM", in decimal) until it is ended.
#include <cstdio>

#include "bus_client.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: kx_bus_window TITLE\n", stderr);
    return 2;
  }
  kx::linux_test::BusClient client;
  if (!client.Claim(argv[1])) {
    std::fputs("kx_bus_window: no agent, or the title is held\n", stderr);
    return 1;
  }
  std::printf("claimed\n");
  std::fflush(stdout);
  for (std::size_t printed = 0;;) {
    const auto signals = client.Signals(printed + 1, 60000);
    for (; printed < signals.size(); ++printed) {
      const kx::linux_test::BusSignal& s = signals[printed];
      std::printf("%s %u %llu %lld\n", s.title.c_str(), s.message,
                  static_cast<unsigned long long>(s.wParam), static_cast<long long>(s.lParam));
    }
    std::fflush(stdout);
  }
}
