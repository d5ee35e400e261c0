// PNG files of pictures: 8-bit RGBA, compressed with zlib, written by us so every build (Linux
// and Windows) makes the same files.
#pragma once

#include <string>

#include "platform/sim/pixels.h"

namespace kx::picture {

// The PNG file's bytes; empty for an empty picture or when compression failed.
std::string EncodePng(const sim::Pixels& picture);

}  // namespace kx::picture
