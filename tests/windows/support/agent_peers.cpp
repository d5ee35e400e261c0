/*
 * Plays the programs the agent talks to, and reads what the agent leaves in the registry.
 * OtherPrograms makes four recording windows with the titles and classes the agent looks for: the
 * configuration window with an inner child, the loading window and the OSD window. Each one
 * records the messages in its watch list. The OSD window also keeps every WM_COPYDATA payload for
 * RecordText and RecordNumber. RegistryText and RegistryNumber read values under
 * HKCU\SOFTWARE\Kestrix, which CreateAgentKey makes.
 */
#include "agent_peers.h"

#include <gtest/gtest.h>

#include "platform/messages.h"
#include "platform/platform.h"
#include "platform/window_system.h"
#include "protocol/messages.h"

#include <windows.h>

// Taken outside our namespace, where HKEY is the system's type.
static const ::HKEY kCurrentUser = HKEY_CURRENT_USER;

namespace kx::win32::testing {

using namespace protocol;

namespace {

std::wstring Wide(std::u16string_view text) {
  return std::wstring(text.begin(), text.end());
}

}  // namespace

HWND WaitForWindow(std::u16string_view title, int timeoutMs) {
  HWND window = nullptr;
  // Messages are pumped while waiting so this thread's windows keep answering; a timeout gives
  // null.
  PumpUntil([&] { return (window = os::Windows().Find(u"", title)) != nullptr; }, timeoutMs);
  return window;
}

std::size_t CountTopLevel(std::u16string_view title) {
  struct Search {
    std::wstring title;
    std::size_t count = 0;
  } search{Wide(title)};
  ::EnumWindows(
      [](::HWND hwnd, ::LPARAM lParam) -> ::BOOL {
        // lParam carries the search back in; returning TRUE keeps the enumeration going over every
        // top-level window, comparing at most 63 characters of each title.
        auto* s = reinterpret_cast<Search*>(lParam);
        wchar_t text[64] = {};
        ::GetWindowTextW(hwnd, text, 64);
        if (s->title == text) ++s->count;
        return TRUE;
      },
      reinterpret_cast<::LPARAM>(&search));
  return search.count;
}

std::wstring RegistryText(const wchar_t* value) {
  wchar_t text[64] = {};
  ::DWORD size = sizeof(text);
  if (::RegGetValueW(kCurrentUser, L"SOFTWARE\\Kestrix", value, RRF_RT_REG_SZ, nullptr, text,
                     &size) != ERROR_SUCCESS) {
    return L"<none>";
  }
  return text;
}

::kx::DWORD RegistryNumber(const wchar_t* value) {
  ::DWORD number = 0xFFFFFFFF;
  ::DWORD size = sizeof(number);
  ::RegGetValueW(kCurrentUser, L"SOFTWARE\\Kestrix", value, RRF_RT_REG_DWORD, nullptr, &number,
                 &size);
  // On any failure the number stays 0xFFFFFFFF.
  return number;
}

OtherPrograms::OtherPrograms() {
  syncMessage = os::Windows().RegisterMessage(kSyncMessageName);
  config.watch = {WM_DEVICE_PLUG, syncMessage};
  inner.watch = {WM_PROFILE_SELECT, WM_LIGHT_EFFECT_CHANGED};
  loading.watch = {WM_PROFILE_SYNC};
  osd.watch = {WM_COPYDATA};
  // Payload bytes and dwData go into two lists side by side, one entry each per message; 1 is
  // returned for every message.
  osd.answer = [this](UINT message, WPARAM, LPARAM lParam) -> LRESULT {
    if (message == WM_COPYDATA) {
      const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
      const auto* bytes = static_cast<const std::uint8_t*>(data->lpData);
      osdRecords.emplace_back(bytes, bytes + data->cbData);
      osdIds.push_back(data->dwData);
    }
    return 1;
  };
  Make(config, u"", std::u16string(kConfigTitle), nullptr, false);
  // Made after config, whose handle it takes as parent, and with the same title.
  Make(inner, u"", std::u16string(kConfigTitle), config.Handle(), true);
  Make(loading, u"", std::u16string(kLoadingTitle), nullptr, false);
  Make(osd, std::u16string(kOsdClass), std::u16string(kOsdTitle), nullptr, false);
}

void OtherPrograms::Make(RecordingWindow& window, std::u16string cls, std::u16string title,
                         HWND parent, bool child) {
  WindowSpec spec;
  spec.className = std::move(cls);
  spec.title = std::move(title);
  spec.style = child ? WS_CHILD : WS_POPUP;
  spec.parent = parent;
  spec.rect = RECT{0, 0, 1, 1};
  EXPECT_TRUE(window.CreateWindowObject(spec));
}

std::u16string RecordText(const std::vector<std::uint8_t>& record) {
  std::u16string text;
  // Reads UTF-16LE units from the first 512 bytes and stops at a zero unit, so the record needs
  // 512 bytes unless a zero comes first. For example, 50 00 72 00 00 00 gives u"Pr".
  for (std::size_t i = 0; i + 1 < 512; i += 2) {
    const auto unit = static_cast<char16_t>(record[i] | (record[i + 1] << 8));
    if (unit == 0) break;
    text.push_back(unit);
  }
  return text;
}
std::uint32_t RecordNumber(const std::vector<std::uint8_t>& record, std::size_t offset) {
  // Little-endian: bytes 01 02 00 00 give 0x0201, or 513.
  return static_cast<std::uint32_t>(record[offset]) | (record[offset + 1] << 8) |
         (record[offset + 2] << 16) | (static_cast<std::uint32_t>(record[offset + 3]) << 24);
}

bool CreateAgentKey() {
  ::HKEY key = nullptr;
  // RegCreateKeyW also opens a key that already exists, so each test's SetUp succeeds.
  if (::RegCreateKeyW(kCurrentUser, L"SOFTWARE\\Kestrix", &key) != ERROR_SUCCESS) return false;
  ::RegCloseKey(key);
  return true;
}

}  // namespace kx::win32::testing
