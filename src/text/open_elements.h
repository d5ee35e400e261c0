// The start tags still open while a document is indexed, innermost last: positions in the
// text and element records only, their names read from the text where they stand.
//
// An end tag closes the innermost open tag whose name it matches (NameMatches). Most end tags
// match the innermost one. For the others the open tags are walked from the inside out; a walk
// that finds its match is paid for, since every tag it passes is closed unended. A walk that
// finds nothing would be paid for by nobody: deep nesting followed by end tags that match
// nothing would cost the depth for each of them. So before walking, the end tag's name is
// looked up among counts of every name an open tag answers to; a name no open tag answers to
// needs no walk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string_view>
#include <unordered_map>

#include "text/xml_tokenizer.h"

namespace kx::text {

class OpenElements {
 public:
  // The cursor's text holds every tag pushed (and must outlive this); its IgnoreCase flag
  // decides how names compare.
  explicit OpenElements(const ScanCursor& cursor);

  // The start tag (read from the cursor's text) becomes the innermost open tag, with its
  // element record.
  void Push(const MarkupToken& startTag, std::int32_t record) {
    tags_.push_back(OpenTag{startTag.Start, startTag.Length,
                            static_cast<std::uint32_t>(startTag.Name.size()), record});
  }
  // Closes the open tags from depth outward in, leaving depth of them open.
  void PopTo(std::size_t depth) {
    if (depth + 1 == tags_.size() && counted_ <= depth) {
      tags_.pop_back();  // the usual end tag: no counts to take back
    } else {
      PopCountedTo(depth);
    }
  }

  std::size_t Depth() const { return tags_.size(); }
  std::int32_t Record(std::size_t at) const { return tags_[at].record; }
  std::int32_t TagStart(std::size_t at) const { return tags_[at].start; }
  std::int32_t TagLength(std::size_t at) const { return tags_[at].length; }
  std::u16string_view Name(std::size_t at) const { return NameOf(tags_[at]); }

  // How many open tags there are from the outermost to the innermost one that the end tag
  // whose name is on the cursor matches; 0 when it matches none.
  std::size_t FindMatch(const ScanCursor& cursor) {
    if (tags_.empty()) return 0;
    ++comparisons_;
    if (NameMatches(cursor, NameOf(tags_.back()))) return tags_.size();
    return FindOuterMatch(cursor);
  }
  // Open tags compared with an end tag's name so far.
  std::int64_t Comparisons() const { return comparisons_; }

 private:
  struct OpenTag {
    std::int32_t start;   // its "<"; the name follows it
    std::int32_t length;  // of the whole start tag
    std::uint32_t nameLength;
    std::int32_t record;
  };
  // A name (letter case folded when names compare ignoring it) by its length and a hash.
  struct NameKey {
    std::uint64_t hash = 0;
    std::size_t length = 0;
    friend bool operator==(const NameKey&, const NameKey&) = default;
  };
  struct NameKeyHash {
    std::size_t operator()(const NameKey& key) const noexcept {
      return static_cast<std::size_t>(key.hash ^ (key.length * 0x9E3779B97F4A7C15u));
    }
  };

  std::u16string_view NameOf(const OpenTag& tag) const {
    return {text_ + tag.start + 1, tag.nameLength};
  }
  // PopTo where counted tags may leave.
  void PopCountedTo(std::size_t depth);
  // FindMatch for an end tag that does not match the innermost open tag.
  std::size_t FindOuterMatch(const ScanCursor& cursor);
  // Counts the names the open tags from counted_ to the innermost answer to.
  void CountOpenNames();
  // Adds delta to the count of every name the tag answers to.
  void CountNames(const OpenTag& tag, int delta);

  const char16_t* text_;
  bool ignoreCase_;
  // In blocks that never move: deep nesting neither copies the stack as it grows nor needs
  // one large block of memory.
  std::deque<OpenTag> tags_;
  // The open tags below this depth have their names in counts_. The counts are brought up to
  // date only when an end tag misses the innermost tag, so well-formed text never pays for
  // them, and each tag is counted at most once while it is open.
  std::size_t counted_ = 0;
  std::unordered_map<NameKey, std::int32_t, NameKeyHash> counts_;
  std::int64_t comparisons_ = 0;
};

}  // namespace kx::text
