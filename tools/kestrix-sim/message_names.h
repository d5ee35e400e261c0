// Messages by name in kestrix-sim's scripts and event log: the protocol's custom messages
// (protocol/messages.h), the registered broadcast "VELT_DEV_SYNC" and the standard messages the
// agent and its companions exchange.
#pragma once

#include <optional>
#include <string_view>

#include "platform/types.h"

namespace kx::simtool {

// The name of the registered broadcast, which has no fixed number.
inline constexpr std::string_view kSyncMessageName = "VELT_DEV_SYNC";

// The name of a message number (syncMessage: the broadcast's id on this desktop); empty when it
// has none.
std::string_view MessageName(UINT message, UINT syncMessage);
// The number of a fixed name (ASCII case ignored); nothing for the broadcast or an unknown name.
std::optional<UINT> MessageOfName(std::string_view name);

}  // namespace kx::simtool
