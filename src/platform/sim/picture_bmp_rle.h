// The run-length pixel data of 8-bit (BI_RLE8) and 4-bit (BI_RLE4) BMP files.
#pragma once

#include <cstdint>
#include <span>

#include "platform/sim/pixels.h"

namespace kx::sim {

// The picture the system draws from bottom-up run-length data into a new bitmap of width x
// height (both positive): runs of one index (for 4 bits, two alternating indexes), absolute
// runs padded to whole words, end of line, end of picture and delta. Pixels the data never sets
// stay black (not colour 0); an index past the palette is black. A run past the end of its row
// is cut and the row's further runs are dropped; a line or delta past the top ends the
// picture; data ending inside a pair, an absolute run or a delta ends it too.
Pixels DecodeRunLength(std::span<const std::uint8_t> data, int width, int height, unsigned bitCount,
                       std::span<const std::uint32_t> palette);

}  // namespace kx::sim
