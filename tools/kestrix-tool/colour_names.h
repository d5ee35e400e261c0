// Colours on the command line and in exported profiles: "#RRGGBB" (either case) or a CSS colour
// name ("red", "rebeccapurple" ...), held as the keyboard's COLORREF (red in the low byte).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/types.h"

namespace kx::tool {

std::optional<COLORREF> ParseColour(std::string_view text);
// "#RRGGBB" of the low three bytes.
std::string FormatColour(COLORREF colour);

}  // namespace kx::tool
