/*
 * Finds the focused window on sway by asking the compositor for its window tree over its IPC
 * socket and searching the JSON reply. Each Current call opens a new connection through AskTree,
 * sends one GET_TREE request and reads the whole reply. FocusedNode parses that reply, and
 * FindFocused walks it depth first. A failed connection, a bad header, malformed JSON or no
 * focused node all give nothing.
 */
#include "platform/linux/foreground_sway.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>
#include <vector>

namespace kx::linux_platform {

namespace {

// Each message header in both directions starts with these six bytes, then a 32-bit payload length
// and a 32-bit type, copied in host byte order.
constexpr char kMagic[] = {'i', '3', '-', 'i', 'p', 'c'};
constexpr std::uint32_t kGetTree = 4;
// A reply length above 64 MiB is refused and gives no tree.
constexpr std::uint32_t kMaxReply = 64u << 20;

bool WriteAll(int fd, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, bytes, size);
    // Writes may be partial, so the loop continues; a return of 0 or an error fails the whole
    // exchange.
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool ReadAll(int fd, void* data, std::size_t size) {
  auto* bytes = static_cast<std::uint8_t*>(data);
  while (size > 0) {
    const ssize_t n = ::read(fd, bytes, size);
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

std::optional<std::string> AskTree(const std::string& socketPath) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path and its terminating zero must fit in sun_path; longer paths are refused.
  if (socketPath.size() >= sizeof(address.sun_path)) return std::nullopt;
  std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> tree;
  // 14 bytes: 6 of magic, 4 of length and 4 of type. The request has no payload, and the same
  // buffer then receives the reply header.
  std::uint8_t header[14];
  std::memcpy(header, kMagic, 6);
  const std::uint32_t length = 0;
  std::memcpy(header + 6, &length, 4);
  std::memcpy(header + 10, &kGetTree, 4);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      WriteAll(fd, header, sizeof header) && ReadAll(fd, header, sizeof header) &&
      std::memcmp(header, kMagic, 6) == 0) {
    std::uint32_t size = 0;
    std::memcpy(&size, header + 6, 4);
    std::string body(size <= kMaxReply ? size : 0, '\0');
    if (size <= kMaxReply && ReadAll(fd, body.data(), body.size())) tree = std::move(body);
  }
  ::close(fd);
  return tree;
}

// A member that is a whole number, else 0 (the tree is another program's text).
std::int64_t Number(const nlohmann::json& node, const char* key) {
  auto it = node.find(key);
  return it != node.end() && it->is_number_integer() ? it->get<std::int64_t>() : 0;
}

std::optional<ForegroundWindow> FindFocused(const nlohmann::json& node, int depth) {
  // The depth limit bounds the recursion on deeply nested text.
  if (!node.is_object() || depth > 64) return std::nullopt;
  auto focused = node.find("focused");
  if (focused != node.end() && focused->is_boolean() && focused->get<bool>()) {
    const std::int64_t id = Number(node, "id");
    const std::int64_t pid = Number(node, "pid");
    // A focused node without a positive id ends the search with nothing; its children are not
    // tried.
    if (id <= 0) return std::nullopt;
    return ForegroundWindow{static_cast<std::uint64_t>(id),
                            pid > 0 && pid <= INT32_MAX ? static_cast<int>(pid) : 0};
  }
  // Tiled children are searched before floating ones, and the first focused node found wins.
  for (const char* children : {"nodes", "floating_nodes"}) {
    auto it = node.find(children);
    if (it == node.end() || !it->is_array()) continue;
    for (const auto& child : *it) {
      if (auto found = FindFocused(child, depth + 1)) return found;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<ForegroundWindow> FocusedNode(std::string_view treeJson) {
  // Parsing with exceptions off marks malformed text as discarded instead of throwing.
  const nlohmann::json tree = nlohmann::json::parse(treeJson, nullptr, false);
  if (tree.is_discarded()) return std::nullopt;
  return FindFocused(tree, 0);
}

std::optional<ForegroundWindow> SwayForeground::Current() {
  const std::optional<std::string> tree = AskTree(socketPath_);
  if (!tree) return std::nullopt;
  return FocusedNode(*tree);
}

}  // namespace kx::linux_platform
