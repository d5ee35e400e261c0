/*
 * Translates message numbers to names for the log, and names to numbers for scripts.
 * Number-to-name lookup tries, in order, the desktop's registered broadcast, the protocol's custom
 * messages and a fixed table of standard messages. Name-to-number lookup ignores ASCII case and
 * never yields the broadcast, because its number is not fixed.
 */
#include "message_names.h"

#include <array>

#include "platform/messages.h"
#include "protocol/messages.h"

namespace kx::simtool {

namespace {

struct Named {
  UINT number;
  std::string_view name;
};

// The standard messages that pass between the agent, its companions and other programs.
constexpr std::array<Named, 13> kStandard = {{
    {WM_NULL, "WM_NULL"},
    {WM_CREATE, "WM_CREATE"},
    {WM_DESTROY, "WM_DESTROY"},
    {WM_SETTEXT, "WM_SETTEXT"},
    {WM_CLOSE, "WM_CLOSE"},
    {WM_QUIT, "WM_QUIT"},
    {WM_COPYDATA, "WM_COPYDATA"},
    {WM_NCCREATE, "WM_NCCREATE"},
    {WM_NCDESTROY, "WM_NCDESTROY"},
    {WM_TIMER, "WM_TIMER"},
    {WM_PAINT, "WM_PAINT"},
    {WM_USER, "WM_USER"},
    {WM_COMMAND, "WM_COMMAND"},
}};

// Only a to z are upper-cased and other bytes are compared as they are, so "wm_close" equals
// "WM_CLOSE".
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    if (upper(a[i]) != upper(b[i])) return false;
  }
  return true;
}

}  // namespace

std::string_view MessageName(UINT message, UINT syncMessage) {
  // A syncMessage of 0 means unknown and never matches. When it is set, it is checked before any
  // fixed name that happens to share its number.
  if (syncMessage != 0 && message == syncMessage) return kSyncMessageName;
  if (std::string_view custom = protocol::MessageNameOf(message); !custom.empty()) return custom;
  for (const Named& n : kStandard) {
    if (n.number == message) return n.name;
  }
  return {};
}

std::optional<UINT> MessageOfName(std::string_view name) {
  // Protocol names are searched before standard ones, so if a name appeared in both, the
  // protocol's number would be returned.
  for (const protocol::MessageName& m : protocol::kMessageNames) {
    if (SameName(m.name, name)) return m.number;
  }
  for (const Named& n : kStandard) {
    if (SameName(n.name, name)) return n.number;
  }
  return std::nullopt;
}

}  // namespace kx::simtool
