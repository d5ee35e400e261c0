// The uhid keyboard's hidraw nodes, found as any program finds them: through sysfs, by the
// physical path the keyboard gives its devices ("kestrix-uhid/collection<N>" or
// "kestrix-uhid/combined").
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace kx::rigtest {

// The keyboard's nodes now present: /dev/hidrawN by physical path.
inline std::map<std::string, std::string> KeyboardNodes() {
  std::map<std::string, std::string> nodes;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/sys/class/hidraw", error)) {
    std::ifstream uevent(entry.path() / "device" / "uevent");
    for (std::string line; std::getline(uevent, line);) {
      if (line.starts_with("HID_PHYS=kestrix-uhid/")) {
        nodes[line.substr(9)] = "/dev/" + entry.path().filename().string();
      }
    }
  }
  return nodes;
}

}  // namespace kx::rigtest
