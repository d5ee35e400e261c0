/*
 * Stores the events of a run and writes each one as a text line to an optional sink. It also
 * provides filters the demonstration uses over a slice of events. Add formats, writes and flushes
 * under the same lock that guards the in-memory list, so the file and the list hold the same
 * order. Events, Count and EventsSince return copies or sizes taken under that lock.
 */
#include "event_log.h"

#include <algorithm>

#include <cstdio>

namespace kx::simtool {

namespace {

// Lower-case digits with no padding, for example 255 gives "0xff". The buffer holds "0x", 16
// digits and the terminator.
std::string Hex(std::uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
  return text;
}

}  // namespace

// Three characters are reserved per byte. Bytes {0x01, 0xAB} give "01 ab", and no bytes give an
// empty string.
std::string HexBytes(const std::vector<BYTE>& bytes) {
  std::string out;
  out.reserve(bytes.size() * 3);
  static constexpr char kDigits[] = "0123456789abcdef";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) out += ' ';
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 0x0F];
  }
  return out;
}

// An OSD event at 1500 ms with text Hi and colour 0xff gives: 1500 OSD "Hi" 0xff. A read with no
// bytes gives "<ms> R u<usage>" with nothing after it.
std::string FormatEvent(const Event& e) {
  std::string line = std::to_string(e.timeMs) + " ";
  switch (e.kind) {
    case Event::Kind::kMessage:
      // Parameters are pointer-sized unsigned values, so -1 shows all bits set.
      // The name goes last, so patterns written against the numbers still find the line.
      return line + "MSG \"" + e.title + "\" " + Hex(e.message) + " " + Hex(e.wParam) + " " +
             Hex(static_cast<std::uintptr_t>(e.lParam)) + (e.name.empty() ? "" : " " + e.name);
    case Event::Kind::kOsd:
      return line + "OSD \"" + e.text + "\" " + Hex(e.colour);
    case Event::Kind::kLaunch:
      return line + "LAUNCH \"" + e.text + "\"";
    case Event::Kind::kRegistry:
      return line + "REG \"" + e.text + "\" " + e.data;
    case Event::Kind::kWrite:
    case Event::Kind::kRead: {
      line += e.kind == Event::Kind::kWrite ? "W u" : "R u";
      line += std::to_string(e.usage);
      if (!e.bytes.empty()) line += " " + HexBytes(e.bytes);
      return line;
    }
  }
  // A kind outside the listed cases yields only the time and a space.
  return line;
}

void EventLog::Add(Event event) {
  std::lock_guard lock(mutex_);
  if (sink_ != nullptr) {
    *sink_ << FormatEvent(event) << '\n';
    sink_->flush();
  }
  events_.push_back(std::move(event));
}

// The copy lets callers look through the events without holding the lock.
std::vector<Event> EventLog::Events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

std::size_t EventLog::Count() const {
  std::lock_guard lock(mutex_);
  return events_.size();
}

std::vector<Event> EventLog::EventsSince(std::size_t mark) const {
  std::lock_guard lock(mutex_);
  // A mark taken from Count() earlier yields exactly the events added since then. A mark at or
  // past the end yields none.
  if (mark >= events_.size()) return {};
  return std::vector<Event>(events_.begin() + static_cast<std::ptrdiff_t>(mark), events_.end());
}

Events MessagesTo(const Events& events, std::string_view title, UINT message) {
  Events out;
  for (const Event& e : events) {
    if (e.kind == Event::Kind::kMessage && e.title == title && e.message == message)
      out.push_back(e);
  }
  return out;
}

// An empty prefix matches every write.
Events WritesStarting(const Events& events, const std::vector<BYTE>& prefix) {
  Events out;
  for (const Event& e : events) {
    if (e.kind == Event::Kind::kWrite && e.bytes.size() >= prefix.size() &&
        std::equal(prefix.begin(), prefix.end(), e.bytes.begin())) {
      out.push_back(e);
    }
  }
  return out;
}

Events OfKind(const Events& events, Event::Kind kind) {
  Events out;
  for (const Event& e : events) {
    if (e.kind == kind) out.push_back(e);
  }
  return out;
}

std::string LastRegistryValue(const Events& events, std::string_view name) {
  std::string value = "(not written)";
  for (const Event& e : OfKind(events, Event::Kind::kRegistry)) {
    // Later events overwrite earlier ones, so the last write in the given order wins.
    if (e.text == name) value = e.data;
  }
  return value;
}

}  // namespace kx::simtool
