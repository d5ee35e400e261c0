/*
 * Shows OSD records as desktop notifications over the user's session bus. Show calls Notify with
 * lastId_ as the id to replace, so each record replaces the notification before it, then keeps the
 * id the server returns.
 */
#include "osd_notification.h"

#include <systemd/sd-bus.h>

#include <string>

#include "osd_record.h"
#include "platform/text_util.h"

namespace kx::linux_osd {

std::unique_ptr<NotificationOsd> NotificationOsd::Open() {
  sd_bus* bus = nullptr;
  if (sd_bus_open_user(&bus) < 0) return nullptr;
  return std::unique_ptr<NotificationOsd>(new NotificationOsd(bus));
}

NotificationOsd::~NotificationOsd() {
  sd_bus_flush_close_unref(bus_);
}

void NotificationOsd::Show(const protocol::OsdRecord& record) {
  const std::string text = ToUtf8(record.text);
  sd_bus_message* reply = nullptr;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  const int r =
      sd_bus_call_method(bus_, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                         "org.freedesktop.Notifications", "Notify", &error, &reply, "susssasa{sv}i",
                         "Kestrix", lastId_, "input-keyboard", text.c_str(), "", 0, 0,
                         static_cast<std::int32_t>(osd::DisplayMs(record)));
  // On failure lastId_ keeps its old value; while it is still 0, the server creates a new
  // notification instead of replacing one.
  if (r >= 0) sd_bus_message_read(reply, "u", &lastId_);
  sd_bus_message_unref(reply);
  sd_bus_error_free(&error);
}

}  // namespace kx::linux_osd
