#include "text/open_elements.h"

#include <algorithm>
#include <random>

#include "text/encoding_flags.h"
#include "text/markup_chars.h"

namespace kx::text {

namespace {

constexpr std::uint64_t kPrimeA = 2147483647;  // 2^31 - 1
constexpr std::uint64_t kPrimeB = 1000000007;

struct HashBases {
  std::uint64_t a;
  std::uint64_t b;
};

// Picked once per process, so that no text can be written to make two names collide.
HashBases PickBases() {
  std::uint64_t seed = 0x5DEECE66D;
  try {
    std::random_device device;
    seed = (std::uint64_t{device()} << 32) ^ device();
  } catch (...) {
    // No source of randomness: the fixed seed still gives working (if foreseeable) hashes.
  }
  std::mt19937_64 pick(seed);
  return {256 + pick() % (kPrimeA - 256), 256 + pick() % (kPrimeB - 256)};
}

// Polynomial hashes of a name modulo two primes. Two different names of n units share both
// with a chance below (n / 10^9)^2; a shared hash costs one walk that finds nothing, and no
// result depends on it.
class NameHasher {
 public:
  NameHasher() : bases_(Bases()) {}
  void Add(char16_t unit) {
    a_ = (a_ * bases_.a + unit) % kPrimeA;
    b_ = (b_ * bases_.b + unit) % kPrimeB;
  }
  std::uint64_t Hash() const { return (a_ << 32) | b_; }

 private:
  static const HashBases& Bases() {
    static const HashBases bases = PickBases();
    return bases;
  }

  HashBases bases_;
  std::uint64_t a_ = 0;
  std::uint64_t b_ = 0;
};

}  // namespace

OpenElements::OpenElements(const ScanCursor& cursor)
    : text_(cursor.Text), ignoreCase_((cursor.Flags & IgnoreCase) != 0) {}

void OpenElements::PopCountedTo(std::size_t depth) {
  for (; tags_.size() > depth; tags_.pop_back()) {
    if (tags_.size() <= counted_) CountNames(tags_.back(), -1);
  }
  counted_ = std::min(counted_, depth);
}

std::size_t OpenElements::FindOuterMatch(const ScanCursor& cursor) {
  CountOpenNames();
  const std::int32_t length = cursor.End - cursor.Start + 1;
  if (length < 0) return 0;
  NameHasher hasher;
  for (std::int32_t i = 0; i < length; ++i) {
    const char16_t unit = cursor.Text[cursor.Start + i];
    hasher.Add(ignoreCase_ ? detail::AsciiLower(unit) : unit);
  }
  if (!counts_.contains(NameKey{hasher.Hash(), static_cast<std::size_t>(length)})) return 0;

  for (std::size_t j = tags_.size() - 1; j > 0; --j) {
    ++comparisons_;
    if (NameMatches(cursor, NameOf(tags_[j - 1]))) return j;
  }
  return 0;
}

void OpenElements::CountOpenNames() {
  for (; counted_ < tags_.size(); ++counted_)
    CountNames(tags_[counted_], 1);
}

void OpenElements::CountNames(const OpenTag& tag, int delta) {
  const std::u16string_view name = NameOf(tag);
  NameHasher hasher;
  for (std::size_t n = 0;; ++n) {
    // An end tag naming the first n units matches when the name ends there or goes on with a
    // unit that NameMatches lets follow.
    if (n == name.size() || detail::ContinuesMatchedName(name[n])) {
      const NameKey key{hasher.Hash(), n};
      if (delta > 0) {
        ++counts_[key];
      } else if (auto it = counts_.find(key); it != counts_.end() && --it->second == 0) {
        counts_.erase(it);
      }
    }
    if (n == name.size()) break;
    hasher.Add(ignoreCase_ ? detail::AsciiLower(name[n]) : name[n]);
  }
}

}  // namespace kx::text
