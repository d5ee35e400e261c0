#include "platform/sim/sim_region.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "platform/graphics_flags.h"

namespace kx::sim {
namespace {

int Area(const RegionShape& shape) {
  int area = 0;
  for (const RECT& r : shape.Rects())
    area += r.Width() * r.Height();
  return area;
}

TEST(RegionShape, IsCanonicalWhateverTheRectanglesItWasBuiltFrom) {
  // An L shape as two overlapping rectangles, as one-row strips, and in another order.
  const std::vector<RECT> twoRects = {{0, 0, 4, 2}, {0, 0, 2, 4}};
  std::vector<RECT> strips;
  for (int y = 3; y >= 0; --y)
    strips.push_back(RECT{0, y, y < 2 ? 4 : 2, y + 1});
  strips.push_back(RECT{1, 1, 1, 5});  // empty: adds nothing
  strips.push_back(RECT{3, 0, 2, 1});  // inverted: adds nothing

  const RegionShape a = RegionShape::FromRects(twoRects);
  const RegionShape b = RegionShape::FromRects(strips);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.Rects(), (std::vector<RECT>{{0, 0, 4, 2}, {0, 2, 2, 4}}));
  EXPECT_EQ(a.Kind(), COMPLEXREGION);
  EXPECT_EQ(a.Bounds(), (RECT{0, 0, 4, 4}));
  EXPECT_EQ(Area(a), 12);
  EXPECT_TRUE(a.Contains(3, 1));
  EXPECT_FALSE(a.Contains(3, 2));
  EXPECT_EQ(RegionShape::FromRects(std::vector<RECT>{{1, 1, 3, 3}}).Kind(), SIMPLEREGION);
  EXPECT_EQ(RegionShape().Kind(), NULLREGION);
}

TEST(RegionShape, CombinesByEveryMode) {
  const std::vector<RECT> left = {{0, 0, 4, 4}};
  const std::vector<RECT> right = {{2, 2, 6, 6}};
  const RegionShape a = RegionShape::FromRects(left);
  const RegionShape b = RegionShape::FromRects(right);
  struct Case {
    int mode;
    int area;
    bool atOverlap;
  };
  for (const Case& c : {Case{RGN_AND, 4, true}, Case{RGN_OR, 28, true}, Case{RGN_XOR, 24, false},
                        Case{RGN_DIFF, 12, false}, Case{RGN_COPY, 16, true}}) {
    SCOPED_TRACE(c.mode);
    RegionShape result;
    ASSERT_TRUE(RegionShape::Combine(a, b, c.mode, &result));
    EXPECT_EQ(Area(result), c.area);
    EXPECT_EQ(result.Contains(3, 3), c.atOverlap);
  }
  RegionShape unchanged = a;
  EXPECT_FALSE(RegionShape::Combine(a, b, 9, &unchanged));
  EXPECT_EQ(unchanged, a);
  // OR of the pieces is the shape built in one go.
  RegionShape both;
  RegionShape::Combine(a, b, RGN_OR, &both);
  EXPECT_EQ(both, RegionShape::FromRects(std::vector<RECT>{{2, 2, 6, 6}, {0, 0, 4, 4}}));
}

// How the rectangles of a random mask come.
enum class Order {
  Rows,         // one per run, row by row, as a mask's region is read
  SplitRuns,    // runs cut in touching pieces, row by row
  Overlapping,  // row by row, each reaching left by up to three pixels
  Shuffled,     // in any order, with some taller rectangles among them
};

// The rectangles of a random mask, in blocks of 1 to 30. The rows are prefixes of one another,
// so that a part-read row can equal the row above.
std::vector<std::vector<RECT>> RandomPieces(std::mt19937& random, Order order) {
  auto below = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const int width = 1 + below(40);
  const int height = 1 + below(24);
  std::vector<bool> pattern(static_cast<std::size_t>(width));
  for (std::size_t x = 0; x < pattern.size(); ++x)
    pattern[x] = below(3) != 0;
  std::vector<RECT> rects;
  for (int y = 0; y < height; ++y) {
    const int cut = width * (1 + below(3)) / 3;  // a third, two or all
    for (int x = 0; x < cut;) {
      if (!pattern[static_cast<std::size_t>(x)]) {
        ++x;
        continue;
      }
      int left = x;
      while (x < cut && pattern[static_cast<std::size_t>(x)])
        ++x;
      if (order == Order::SplitRuns) {
        for (int right = left + 1 + below(3); right < x; right = left + 1 + below(3)) {
          rects.push_back(RECT{left, y, right, y + 1});
          left = right;
        }
      } else if (order == Order::Overlapping) {
        left = std::max(0, left - below(4));
      }
      rects.push_back(RECT{left, y, x, y + 1});
    }
  }
  if (order == Order::Shuffled) {
    for (int n = below(6); n > 0; --n) {
      const int left = below(40), top = below(24);
      rects.push_back(RECT{left, top, left + 1 + below(10), top + 1 + below(10)});
    }
    std::shuffle(rects.begin(), rects.end(), random);
  }
  std::vector<std::vector<RECT>> pieces;
  for (std::size_t at = 0; at < rects.size();) {
    const std::size_t n = std::min<std::size_t>(1 + random() % 30, rects.size() - at);
    pieces.emplace_back(rects.begin() + static_cast<std::ptrdiff_t>(at),
                        rects.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
  }
  return pieces;
}

// Growing a shape in place gives exactly the shape the general combination builds afresh,
// piece after piece: pieces that go on along the last row, touching or overlapping it, pieces
// below it, pieces anywhere.
TEST(RegionShape, UnitingInPlaceGivesWhatCombiningGives) {
  std::mt19937 random(20250311);
  for (int round = 0; round < 4000; ++round) {
    const auto order = static_cast<Order>(round % 4);
    RegionShape grown;
    RegionShape combined;
    for (const std::vector<RECT>& piece : RandomPieces(random, order)) {
      const RegionShape added = RegionShape::FromRects(piece);
      RegionShape next;
      ASSERT_TRUE(RegionShape::Combine(combined, added, RGN_OR, &next));
      combined = std::move(next);
      grown.Unite(added);
      ASSERT_EQ(grown.Rects(), combined.Rects()) << "round " << round;
      ASSERT_EQ(grown, combined) << "round " << round;
    }
    RegionShape same = grown;
    EXPECT_EQ(same.Unite(same), 0u);
    EXPECT_EQ(same, grown);
  }
}

}  // namespace
}  // namespace kx::sim
