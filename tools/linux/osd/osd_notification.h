// The OSD without a display: the text as a desktop notification (org.freedesktop.Notifications),
// each replacing the one before, for the record's time.
#pragma once

#include <cstdint>
#include <memory>

#include "osd_shower.h"

struct sd_bus;

namespace kx::linux_osd {

class NotificationOsd final : public OsdShower {
 public:
  // Null without a session bus.
  static std::unique_ptr<NotificationOsd> Open();
  ~NotificationOsd() override;
  void Show(const protocol::OsdRecord& record) override;

 private:
  explicit NotificationOsd(sd_bus* bus) : bus_(bus) {}
  sd_bus* bus_;
  std::uint32_t lastId_ = 0;
};

}  // namespace kx::linux_osd
