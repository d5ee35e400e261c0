// The agent's interface on the session bus: the names, and what the other programs (and our
// own companions) call. Other programs' windows are clients of the bus: a title is present
// while a client holds it; a post to it is the Message signal to that client; a broadcast is
// the Message signal with title "*" to every client; WM_COPYDATA to the OSD program is the
// CopyData call on the OSD program's own connection.
#pragma once

#include <string_view>

namespace kx::linux_platform::bus {

inline constexpr char kAgentName[] = "org.kestrix.Agent";
inline constexpr char kAgentPath[] = "/org/kestrix/Agent";
inline constexpr char kAgentInterface[] = "org.kestrix.Agent1";
inline constexpr char kWindowPath[] = "/org/kestrix/Window";
inline constexpr char kWindowInterface[] = "org.kestrix.Window1";

// The title of a Message signal that every client gets (the registered broadcast).
inline constexpr std::string_view kBroadcastTitle = "*";
// The title of a top-level window's inner window of the same name ("Kestrix/Kestrix").
inline constexpr char kInnerSeparator = '/';

// How long the agent waits for a CopyData answer before it goes on.
inline constexpr unsigned kCopyDataTimeoutMs = 1000;

}  // namespace kx::linux_platform::bus
