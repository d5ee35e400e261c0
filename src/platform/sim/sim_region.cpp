/*
 * Holds a region as bands: runs of rows [top, bottom) listed top-down, each with sorted, disjoint
 * spans [left, right) of columns. AppendBand drops empty bands and folds a band into the one above
 * when they meet with equal spans. FromRects and Combine cut the rows at every rectangle or band
 * edge and build each stretch's spans. Unite grows a shape in place, rebuilding only the bands
 * from the added shape's top down. Contains, Bounds, Kind, SpanCount and Rects only read the
 * bands.
 */
#include "platform/sim/sim_region.h"

#include <algorithm>
#include <iterator>
#include <limits>

#include "platform/graphics_flags.h"

namespace kx::sim {

namespace {

using Spans = std::vector<RegionShape::Span>;

// Sorts spans and merges those that overlap or touch.
Spans Normalise(Spans spans) {
  // Sorting by left edge lets one pass merge: [0,2) and [2,5) touch and become [0,5), while [0,2)
  // and [3,4) stay apart.
  std::sort(spans.begin(), spans.end(),
            [](const auto& a, const auto& b) { return a.left < b.left; });
  Spans out;
  for (const auto& s : spans) {
    if (!out.empty() && s.left <= out.back().right) {
      out.back().right = std::max(out.back().right, s.right);
    } else {
      out.push_back(s);
    }
  }
  return out;
}

bool Apply(int mode, bool inFirst, bool inSecond) {
  switch (mode) {
    case RGN_AND:
      return inFirst && inSecond;
    case RGN_OR:
      return inFirst || inSecond;
    case RGN_XOR:
      return inFirst != inSecond;
    case RGN_DIFF:
      return inFirst && !inSecond;
    default:
      return inFirst;  // RGN_COPY
  }
}

// Two sorted disjoint span lists combined: walk every edge of both and keep the stretches
// where the mode holds.
Spans CombineSpans(const Spans& a, const Spans& b, int mode) {
  // Membership in a and in b cannot change between neighbouring edges, so each stretch is tested
  // at its left edge. Example, XOR of {[0,4)} and {[2,6)}: edges 0, 2, 4, 6 keep [0,2), drop [2,4)
  // and keep [4,6).
  std::vector<int> edges;
  for (const auto& s : a)
    edges.insert(edges.end(), {s.left, s.right});
  for (const auto& s : b)
    edges.insert(edges.end(), {s.left, s.right});
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  auto covers = [](const Spans& spans, int x) {
    // The last span starting at or left of x is the only one that can hold it, and it does if x
    // lies before its right edge.
    auto it = std::upper_bound(spans.begin(), spans.end(), x,
                               [](int value, const auto& s) { return value < s.left; });
    return it != spans.begin() && x < std::prev(it)->right;
  };
  Spans out;
  for (std::size_t i = 0; i + 1 < edges.size(); ++i) {
    if (!Apply(mode, covers(a, edges[i]), covers(b, edges[i]))) continue;
    // A kept stretch that starts where the previous kept one ended lengthens it, so the result has
    // no touching spans.
    if (!out.empty() && out.back().right == edges[i]) {
      out.back().right = edges[i + 1];
    } else {
      out.push_back({edges[i], edges[i + 1]});
    }
  }
  return out;
}

// The spans of the band that covers row y, or none.
const Spans* SpansAt(const std::vector<RegionShape::Band>& bands, int y) {
  // With bands sorted and disjoint, the first band ending below y is the only candidate; it covers
  // y only if it starts at or above y.
  auto it = std::upper_bound(bands.begin(), bands.end(), y,
                             [](int value, const auto& band) { return value < band.bottom; });
  return it != bands.end() && it->top <= y ? &it->spans : nullptr;
}

}  // namespace

void RegionShape::AppendBand(int top, int bottom, std::vector<Span> spans) {
  // Bands with no spans or no rows are dropped, so every stored band has a span, which Bounds and
  // ExtendLastBand rely on when reading front() and back().
  if (spans.empty() || bottom <= top) return;
  // Bands are expected top-down: one that starts where the last ends with the same spans only
  // lengthens it.
  if (!bands_.empty() && bands_.back().bottom == top && bands_.back().spans == spans) {
    bands_.back().bottom = bottom;
    return;
  }
  bands_.push_back(Band{top, bottom, std::move(spans)});
}

RegionShape RegionShape::FromRects(std::span<const RECT> rects) {
  std::vector<RECT> sorted;
  std::vector<int> edges;
  for (const RECT& r : rects) {
    // A rectangle with no width or no height adds nothing.
    if (r.right <= r.left || r.bottom <= r.top) continue;
    sorted.push_back(r);
    edges.insert(edges.end(), {r.top, r.bottom});
  }
  std::sort(sorted.begin(), sorted.end(),
            [](const RECT& a, const RECT& b) { return a.top < b.top; });
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());

  // Sweep the rows: the rectangles that cover each stretch between two edges are active.
  RegionShape shape;
  std::vector<RECT> active;
  std::size_t next = 0;
  for (std::size_t i = 0; i + 1 < edges.size(); ++i) {
    const int top = edges[i];
    const int bottom = edges[i + 1];
    // Edges include every bottom, so each active rectangle spans the whole stretch. Example:
    // (0,0,4,2) and (2,1,6,3) give bands [0,1) {[0,4)}, [1,2) {[0,6)} and [2,3) {[2,6)}.
    std::erase_if(active, [&](const RECT& r) { return r.bottom <= top; });
    while (next < sorted.size() && sorted[next].top <= top)
      active.push_back(sorted[next++]);
    Spans spans;
    for (const RECT& r : active)
      spans.push_back({r.left, r.right});
    shape.AppendBand(top, bottom, Normalise(std::move(spans)));
  }
  return shape;
}

bool RegionShape::Combine(const RegionShape& first, const RegionShape& second, int mode,
                          RegionShape* result) {
  // Other modes fail and leave result untouched.
  if (mode < RGN_AND || mode > RGN_COPY) return false;
  std::vector<int> edges;
  for (const auto& b : first.bands_)
    edges.insert(edges.end(), {b.top, b.bottom});
  // RGN_COPY keeps only the first shape, so the second's edges need not cut its rows.
  if (mode != RGN_COPY) {
    for (const auto& b : second.bands_)
      edges.insert(edges.end(), {b.top, b.bottom});
  }
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  // Built apart from both inputs and moved into result only at the end, so result may be first or
  // second.
  RegionShape shape;
  for (std::size_t i = 0; i + 1 < edges.size(); ++i) {
    const Spans* a = SpansAt(first.bands_, edges[i]);
    const Spans* b = SpansAt(second.bands_, edges[i]);
    // Rows that only one side covers need no span walk (most rows of a region being grown
    // piece by piece).
    if (b == nullptr || a == nullptr) {
      // At most one side is present here: every mode but RGN_AND keeps the first side's spans, and
      // only RGN_OR and RGN_XOR keep the second's.
      const bool keepFirst = a != nullptr && mode != RGN_AND;
      const bool keepSecond = b != nullptr && (mode == RGN_OR || mode == RGN_XOR);
      if (keepFirst) shape.AppendBand(edges[i], edges[i + 1], *a);
      if (keepSecond) shape.AppendBand(edges[i], edges[i + 1], *b);
      continue;
    }
    shape.AppendBand(edges[i], edges[i + 1], CombineSpans(*a, *b, mode));
  }
  *result = std::move(shape);
  return true;
}

std::size_t RegionShape::Unite(const RegionShape& added) {
  // Uniting with nothing or with itself leaves the shape unchanged; the return counts spans
  // written, 0 here.
  if (added.bands_.empty() || &added == this) return 0;
  std::size_t written = 0;
  if (ExtendLastBand(added, &written)) return written;

  // Only the bands reaching below added's top can change: those are combined afresh and put
  // back, merging with the band above them where they now agree.
  const auto changing =
      std::upper_bound(bands_.begin(), bands_.end(), added.bands_.front().top,
                       [](int value, const Band& band) { return value < band.bottom; });
  // Bands ending at or above added's top stay; the rest move into tail, are united with added and
  // appended back, so AppendBand can fold the first of them into the band left above. Every span
  // of the combined bands counts as written.
  RegionShape tail;
  tail.bands_.assign(std::make_move_iterator(changing), std::make_move_iterator(bands_.end()));
  bands_.erase(changing, bands_.end());
  RegionShape combined;
  Combine(tail, added, RGN_OR, &combined);
  for (Band& band : combined.bands_) {
    written += band.spans.size();
    AppendBand(band.top, band.bottom, std::move(band.spans));
  }
  return written;
}

bool RegionShape::ExtendLastBand(const RegionShape& added, std::size_t* written) {
  if (bands_.empty()) return false;
  // The fast path needs added's first band to cover exactly the last band's rows and start at or
  // right of its last span; added's later bands lie below and are appended unchanged.
  Band& last = bands_.back();
  const Band& first = added.bands_.front();
  if (first.top != last.top || first.bottom != last.bottom ||
      first.spans.front().left < last.spans.back().right) {
    return false;
  }
  auto from = first.spans.begin();
  // Example: last band {[0,3)} with added {[3,5),[7,8)} becomes {[0,5),[7,8)}, counting 2 spans
  // written.
  if (from->left == last.spans.back().right) {
    last.spans.back().right = from->right;  // they touch: one span
    ++from;
  }
  last.spans.insert(last.spans.end(), from, first.spans.end());
  *written = first.spans.size();
  // Grown, the band may now equal the one above it.
  if (bands_.size() > 1) {
    Band& above = bands_[bands_.size() - 2];
    if (above.bottom == last.top && above.spans == last.spans) {
      above.bottom = last.bottom;
      bands_.pop_back();
    }
  }
  for (auto band = added.bands_.begin() + 1; band != added.bands_.end(); ++band) {
    *written += band->spans.size();
    AppendBand(band->top, band->bottom, band->spans);
  }
  return true;
}

bool RegionShape::Contains(int x, int y) const {
  const Spans* spans = SpansAt(bands_, y);
  // Rows outside every band hold nothing.
  if (spans == nullptr) return false;
  return std::any_of(spans->begin(), spans->end(),
                     [&](const Span& s) { return s.left <= x && x < s.right; });
}

RECT RegionShape::Bounds() const {
  // An empty region yields RECT{}.
  if (bands_.empty()) return RECT{};
  RECT r{std::numeric_limits<int>::max(), bands_.front().top, std::numeric_limits<int>::min(),
         bands_.back().bottom};
  // Rows come from the first and last bands; columns from each band's outermost spans, since spans
  // are sorted.
  for (const auto& band : bands_) {
    r.left = std::min(r.left, band.spans.front().left);
    r.right = std::max(r.right, band.spans.back().right);
  }
  return r;
}

int RegionShape::Kind() const {
  if (bands_.empty()) return NULLREGION;
  // A single band with a single span is a plain rectangle.
  return bands_.size() == 1 && bands_.front().spans.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

std::size_t RegionShape::SpanCount() const {
  std::size_t count = 0;
  for (const auto& band : bands_)
    count += band.spans.size();
  return count;
}

std::vector<RECT> RegionShape::Rects() const {
  std::vector<RECT> out;
  for (const auto& band : bands_) {
    // One rectangle per span, the top band first and left to right within a band.
    for (const auto& s : band.spans)
      out.push_back(RECT{s.left, band.top, s.right, band.bottom});
  }
  return out;
}

}  // namespace kx::sim
