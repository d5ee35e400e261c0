// Run-length BMP data, decoded the way the system's bitmap functions draw it. They draw the
// runs of a row when the data reaches the next escape (end of line, end of picture or delta):
// the runs after the last escape stay unset when the data stops short of one.
#include "platform/sim/picture_bmp_rle.h"

#include <algorithm>

namespace kx::sim {

namespace {

constexpr std::uint8_t kEndOfLine = 0;
constexpr std::uint8_t kEndOfPicture = 1;
constexpr std::uint8_t kDelta = 2;

// The pixels drawn so far and the position in the picture; rows are counted from the top, the
// data starts at the bottom.
class RunLengthCanvas {
 public:
  RunLengthCanvas(int width, int height, std::span<const std::uint32_t> palette)
      : picture_(width, height), palette_(palette), y_(height - 1) {}

  // How many of count pixels still fit in the row.
  int Fit(int count) const { return std::min(count, picture_.width - x_); }
  void Put(unsigned index) {
    picture_.At(x_++, y_) = index < palette_.size() ? palette_[index] : 0;
  }
  // An escape: the row's runs so far are drawn.
  void Commit() { committed_ = x_; }
  // To the start of the next row up; false past the top.
  bool NextLine() {
    x_ = 0;
    committed_ = 0;
    return --y_ >= 0;
  }
  // Right (at most to the row's end) and up; false past the top.
  bool Move(int right, int up) {
    x_ = std::min(x_ + right, picture_.width);
    committed_ = x_;
    y_ -= up;
    return y_ >= 0;
  }
  Pixels Finished() { return std::move(picture_); }
  // The data ended without an escape: the row's runs since the last one are not drawn. No
  // pixel is set twice (the position only moves right and up), so they go back to black.
  Pixels Unfinished() {
    for (int x = committed_; x < x_; ++x)
      picture_.At(x, y_) = 0;
    return Finished();
  }

 private:
  Pixels picture_;
  std::span<const std::uint32_t> palette_;
  int x_ = 0;
  int y_;
  int committed_ = 0;  // the row's pixels left of this column are drawn
};

// Pixel k of an encoded run of the byte value: 8 bits repeat the index, 4 bits alternate the
// high and the low nibble.
unsigned RunIndex(std::uint8_t value, int k, unsigned bitCount) {
  if (bitCount == 8) return value;
  return k % 2 == 0 ? value >> 4 : value & 0x0Fu;
}

// Pixel k of an absolute run: a byte each, or a nibble each, high nibble first.
unsigned AbsoluteIndex(std::span<const std::uint8_t> run, int k, unsigned bitCount) {
  const auto at = static_cast<std::size_t>(k);
  if (bitCount == 8) return run[at];
  return at % 2 == 0 ? run[at / 2] >> 4 : run[at / 2] & 0x0Fu;
}

}  // namespace

Pixels DecodeRunLength(std::span<const std::uint8_t> data, int width, int height, unsigned bitCount,
                       std::span<const std::uint32_t> palette) {
  RunLengthCanvas canvas(width, height, palette);
  std::size_t at = 0;
  while (data.size() - at >= 2) {
    const std::uint8_t count = data[at];
    const std::uint8_t value = data[at + 1];
    at += 2;
    if (count > 0) {
      const int n = canvas.Fit(count);
      for (int k = 0; k < n; ++k)
        canvas.Put(RunIndex(value, k, bitCount));
    } else if (value == kEndOfLine) {
      if (!canvas.NextLine()) return canvas.Finished();
    } else if (value == kEndOfPicture) {
      canvas.Commit();
      return canvas.Finished();
    } else if (value == kDelta) {
      canvas.Commit();
      if (data.size() - at < 2) return canvas.Finished();
      if (!canvas.Move(data[at], data[at + 1])) return canvas.Finished();
      at += 2;
    } else {  // an absolute run of `value` pixels, padded to a whole word
      const std::size_t bytes = (std::size_t{value} * bitCount + 7) / 8;
      if (bytes > data.size() - at) return canvas.Unfinished();
      const int n = canvas.Fit(value);
      for (int k = 0; k < n; ++k)
        canvas.Put(AbsoluteIndex(data.subspan(at, bytes), k, bitCount));
      at = std::min(data.size(), at + (bytes + 1) / 2 * 2);
    }
  }
  return canvas.Unfinished();
}

}  // namespace kx::sim
