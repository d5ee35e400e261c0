/*
 * Tests XmlDocument::IndexDocument, which scans Text into a flat array of ElementRecord entries
 * linked by parent, first-child and sibling indices, with record 0 for the whole document, and
 * writes the first problem it finds to Result. Rec flattens a record into comparable fields for
 * table-driven cases, and Records collects every used slot below NextFree. Fixed cases cover
 * messages, growth, field limits, deep nesting and how much end-tag matching costs. ReferenceIndex
 * rebuilds the tree by a plain quadratic repair, and random documents must give IndexDocument's
 * records, message and verdict exactly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/text_util.h"
#include "text/encoding_flags.h"
#include "text/xml_document.h"

namespace kx::text {
namespace {

// One record as the index tool shows it.
struct Rec {
  // Start and length count UTF-16 units of Text. startTag and endTag are the stored tag lengths.
  // flags is FlagsLevel with the level bits masked off, so level and flags compare apart.
  std::int32_t start, length;
  std::uint32_t startTag, endTag, level, flags;
  // Indices into the record array, where 0 means none for child and next. A first child's prev
  // holds the last sibling, and an only child's prev holds itself.
  std::int32_t parent, child, next, prev;
  bool operator==(const Rec&) const = default;
};

// gtest finds this by argument-dependent lookup and uses it for Rec values in failure messages;
// flags print in hex.
void PrintTo(const Rec& r, std::ostream* os) {
  *os << "{" << r.start << " " << r.length << " " << r.startTag << " " << r.endTag << " " << r.level
      << " 0x" << std::hex << r.flags << std::dec << " " << r.parent << " " << r.child << " "
      << r.next << " " << r.prev << "}";
}

Rec ToRec(const ElementRecord& e) {
  return {e.Start,
          e.Length,
          e.StartTagLength(),
          e.EndTagLength(),
          e.Level(),
          e.FlagsLevel & ~LevelMask,
          e.Parent,
          e.Child,
          e.Next,
          e.Prev};
}

// Starts at record 0 and stops at NextFree, so unused capacity is never compared.
std::vector<Rec> Records(const XmlDocument& doc) {
  std::vector<Rec> records;
  for (std::int32_t i = 0; i < doc.NextFree(); ++i)
    records.push_back(ToRec(doc.Element(i)));
  return records;
}

struct Indexed {
  bool wellFormed;
  std::u16string result;
  std::vector<Rec> records;
};

// Result is cleared first because a new document starts out as "Empty document", and IndexDocument
// adds its message after whatever Result holds.
Indexed Index(const std::u16string& text) {
  XmlDocument doc;
  doc.Text = text;
  doc.Result.clear();
  bool wellFormed = doc.IndexDocument();
  return {wellFormed, doc.Result, Records(doc)};
}

// A new document has only its own record and a capacity of 8, and indexing its empty text fails.
TEST(XmlDocument, NewDocumentIsEmpty) {
  XmlDocument doc;
  EXPECT_EQ(doc.Result, u"Empty document");
  EXPECT_EQ(doc.Flags, 0u);
  EXPECT_EQ(doc.NextFree(), 1);
  EXPECT_EQ(doc.Capacity(), 8);
  EXPECT_EQ(ToRec(doc.Element(0)), (Rec{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_FALSE(doc.IndexDocument());
}

// A short name, so the table rows stay readable.
constexpr std::uint32_t kFirst = FirstChild;

// Traces: in "<a><b></a>", b is closed as unended where a's end tag appears; its length falls back
// to its start tag (3), and a spans 0 to 10 with tags of 3 and 4. "<a/><b/>" sets no IllFormed
// flag but still fails, because well-formedness also needs a single root. "<1a/>" and "<a" are
// scanner errors: StrayEndTag lands on record 0, and "No root element" replaces the scanner's
// message. Elements moved up keep their old level, as b's 1 shows.
TEST(IndexDocument, MessagesAndRepairedTrees) {
  struct Case {
    std::u16string text;
    bool wellFormed;
    std::u16string result;
    std::vector<Rec> records;
  };
  const Case cases[] = {
      {u"", false, u"Empty document", {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}},
      {u"<a/>", true, u"", {{0, 4, 0, 0, 0, 0, 0, 1, 0, 0}, {0, 4, 4, 0, 0, kFirst, 0, 0, 0, 1}}},
      {u"<a><b></a>",
       false,
       u"End tag 'a' at offset 7 does not match start tag 'b' at offset 3",
       {{0, 10, 0, 0, 0, IllFormed, 0, 1, 0, 0},
        {0, 10, 3, 4, 0, kFirst, 0, 2, 0, 1},
        {3, 3, 3, 0, 1, kFirst | Unended, 1, 0, 0, 2}}},
      {u"<a></b></a>",
       false,
       u"No start tag for end tag 'b' at offset 3",
       {{0, 11, 0, 0, 0, IllFormed, 0, 1, 0, 0},
        {0, 11, 3, 4, 0, kFirst | StrayEndTag, 0, 0, 0, 1}}},
      {u"<a><b>",
       false,
       u"Root element has sibling",
       {{0, 6, 0, 0, 0, IllFormed, 0, 1, 0, 0},
        {0, 3, 3, 0, 0, kFirst | Unended, 0, 0, 2, 2},
        {3, 3, 3, 0, 1, Unended, 0, 0, 0, 1}}},
      {u"<a/><b/>",
       false,
       u"Root element has sibling",
       {{0, 8, 0, 0, 0, 0, 0, 1, 0, 0},
        {0, 4, 4, 0, 0, kFirst, 0, 0, 2, 2},
        {4, 4, 4, 0, 0, 0, 0, 0, 0, 1}}},
      {u"hello", false, u"No root element", {{0, 5, 0, 0, 0, 0, 0, 0, 0, 0}}},
      {u"<1a/>", false, u"No root element", {{0, 5, 0, 0, 0, IllFormed | StrayEndTag, 0, 0, 0, 0}}},
      {u"<A></a>",
       false,
       u"No start tag for end tag 'a' at offset 3",
       {{0, 7, 0, 0, 0, IllFormed | StrayEndTag, 0, 1, 0, 0},
        {0, 3, 3, 0, 0, kFirst | Unended, 0, 0, 0, 1}}},
      {u"<a x='>' />",
       true,
       u"",
       {{0, 11, 0, 0, 0, 0, 0, 1, 0, 0}, {0, 11, 11, 0, 0, kFirst, 0, 0, 0, 1}}},
      {u"<a><!-- <b> --></a>",
       true,
       u"",
       {{0, 19, 0, 0, 0, 0, 0, 1, 0, 0}, {0, 19, 3, 4, 0, kFirst, 0, 0, 0, 1}}},
      {u"<a><![CDATA[</a>]]></a>",
       true,
       u"",
       {{0, 23, 0, 0, 0, 0, 0, 1, 0, 0}, {0, 23, 3, 4, 0, kFirst, 0, 0, 0, 1}}},
      {u"<a>",
       false,
       u"Element 'a' at offset 0 not ended",
       {{0, 3, 0, 0, 0, IllFormed, 0, 1, 0, 0}, {0, 3, 3, 0, 0, kFirst | Unended, 0, 0, 0, 1}}},
      {u"<a", false, u"No root element", {{0, 2, 0, 0, 0, IllFormed | StrayEndTag, 0, 0, 0, 0}}},
      // Closing b and a as unended moves their children up behind them, in order, under r.
      {u"<r><a><c/><b><d/></r>",
       false,
       u"End tag 'r' at offset 18 does not match start tag 'b' at offset 10",
       {{0, 21, 0, 0, 0, IllFormed, 0, 1, 0, 0},
        {0, 21, 3, 4, 0, kFirst, 0, 2, 0, 1},
        {3, 3, 3, 0, 1, kFirst | Unended, 1, 0, 3, 5},
        {6, 4, 4, 0, 2, 0, 1, 0, 4, 2},
        {10, 3, 3, 0, 2, Unended, 1, 0, 5, 3},
        {13, 4, 4, 0, 3, 0, 1, 0, 0, 4}}},
      // A stray end tag inside an unended element: the flag travels out to the matched one.
      {u"<r><a></x></r>",
       false,
       u"No start tag for end tag 'x' at offset 6",
       {{0, 14, 0, 0, 0, IllFormed, 0, 1, 0, 0},
        {0, 14, 3, 4, 0, kFirst | StrayEndTag, 0, 2, 0, 1},
        {3, 3, 3, 0, 1, kFirst | Unended, 1, 0, 0, 2}}},
  };
  for (const Case& c : cases) {
    Indexed got = Index(c.text);
    EXPECT_EQ(got.wellFormed, c.wellFormed) << ToUtf8(c.text);
    EXPECT_EQ(ToUtf8(got.result), ToUtf8(c.result)) << ToUtf8(c.text);
    EXPECT_EQ(got.records, c.records) << ToUtf8(c.text);
  }
}

// The message follows the existing report after one added space; the report already ends in a
// space, which gives the double space. A well-formed document leaves the report as it was.
TEST(IndexDocument, MessagesFollowTheLoadReport) {
  XmlDocument doc;
  doc.Text = u"<a>";
  doc.Result = u"UTF-8 length 3 to 3 wide chars ";
  doc.IndexDocument();
  EXPECT_EQ(doc.Result, u"UTF-8 length 3 to 3 wide chars  Element 'a' at offset 0 not ended");
  doc.Text = u"<a/>";
  doc.Result = u"ANSI length 4 ";
  EXPECT_TRUE(doc.IndexDocument());
  EXPECT_EQ(doc.Result, u"ANSI length 4 ");
}

// With IgnoreCase the end tag closes <A>, so the element spans all 7 units.
TEST(IndexDocument, IgnoreCaseMatchesEndTagsInAnyCase) {
  XmlDocument doc;
  doc.Text = u"<A></a>";
  doc.Flags = IgnoreCase;
  doc.Result.clear();
  EXPECT_TRUE(doc.IndexDocument());
  EXPECT_EQ(doc.Element(1).Length, 7);
}

// The start tag, the name plus two brackets, is 1102 and fits its field. The end tag's 1103 keeps
// only 10 bits, but the element's Length stays whole at 2205 and nothing spills into the flags.
TEST(IndexDocument, LongTagsAreCutToTheirFields) {
  const std::u16string longName(1100, u'n');
  Indexed got = Index(u"<" + longName + u"></" + longName + u">");
  ASSERT_EQ(got.records.size(), 2u);
  EXPECT_EQ(got.records[1].startTag, 1102u);
  EXPECT_EQ(got.records[1].endTag, 1103u & 0x3FF);  // the low 10 bits of 1103
  EXPECT_EQ(got.records[1].length, 2205);
  EXPECT_EQ(got.records[1].flags, kFirst);
}

// 150000 children need more records than one 65536-record segment holds, so the checks cover links
// that cross segment boundaries. Each <e/> is 4 units after the 3-unit <r>, so child i starts at 3
// + 4 * (i - 2).
TEST(IndexDocument, GrowsAcrossSegmentsKeepingEveryRecord) {
  constexpr int kChildren = 150000;
  std::u16string text = u"<r>";
  for (int i = 0; i < kChildren; ++i)
    text += u"<e/>";
  text += u"</r>";
  XmlDocument doc;
  doc.Text = text;
  doc.Result.clear();
  ASSERT_TRUE(doc.IndexDocument());
  ASSERT_EQ(doc.NextFree(), kChildren + 2);
  EXPECT_GE(doc.Capacity(), doc.NextFree());
  EXPECT_EQ(doc.Element(1).Child, 2);
  // The first child's Prev holds the last child.
  EXPECT_EQ(doc.Element(2).Prev, kChildren + 1);
  for (int i = 2; i < kChildren + 2; ++i) {
    const ElementRecord& e = doc.Element(i);
    ASSERT_EQ(e.Start, 3 + 4 * (i - 2)) << i;
    ASSERT_EQ(e.Parent, 1) << i;
    ASSERT_EQ(e.Next, i + 1 < kChildren + 2 ? i + 1 : 0) << i;
    if (i > 2) {
      ASSERT_EQ(e.Prev, i - 1) << i;
    }
    ASSERT_EQ(e.Level(), 1u);
  }
}

// Capacity grows to the request within the first segment, from 8 to 100. A larger request fills
// the first 65536-record segment and adds only one more per call, and a smaller request never
// shrinks it.
TEST(ReserveElements, AddsAtMostOneSegmentPerCall) {
  XmlDocument doc;
  EXPECT_EQ(doc.Capacity(), 8);
  doc.ReserveElements(100);
  EXPECT_EQ(doc.Capacity(), 100);
  doc.ReserveElements(300000);  // would need segments 0 to 4: fills 0 and adds 1 only
  EXPECT_EQ(doc.Capacity(), 2 * 65536);
  doc.ReserveElements(300000);
  EXPECT_EQ(doc.Capacity(), 3 * 65536);
  doc.ReserveElements(10);
  EXPECT_EQ(doc.Capacity(), 3 * 65536);
}

TEST(IndexDocument, DeepNestingNeedsNoRecursionAndKeepsFlagsClean) {
  constexpr int kDepth = 70000;  // deeper than the 16 level bits
  std::u16string text;
  for (int i = 0; i < kDepth; ++i)
    text += u"<a>";
  for (int i = 0; i < kDepth; ++i)
    text += u"</a>";
  Indexed wellFormed = Index(text);
  EXPECT_TRUE(wellFormed.wellFormed);
  EXPECT_EQ(wellFormed.records[kDepth].level, 0xFFFFu);  // saturated, not spilled
  EXPECT_EQ(wellFormed.records[kDepth].flags, kFirst);

  // Never closed: every element ends up at the top level, in one pass.
  text.resize(3 * kDepth);
  Indexed unended = Index(text);
  EXPECT_EQ(unended.result, u"Root element has sibling");
  for (int i = 1; i <= kDepth; ++i) {
    ASSERT_EQ(unended.records[i].parent, 0) << i;
    ASSERT_EQ(unended.records[i].next, i < kDepth ? i + 1 : 0) << i;
  }
  // The first top-level element's prev holds the last one.
  EXPECT_EQ(unended.records[1].prev, kDepth);
}

// Matching an end tag looks only at the open elements it closes and the one it matches. An end
// tag that no open element answers to, deep inside nesting, costs no walk over all of them: a
// language file of such end tags would otherwise take minutes to index.
TEST(IndexDocument, EndTagsAreComparedOnlyWithTheElementsTheyClose) {
  // The cases include names that share a prefix, names in other letter cases, and b elements left
  // open after every a inside them has closed. In the last case, each end tag closes an a together
  // with its unended b.
  constexpr int kRepeats = 3000;
  struct Case {
    const char* what;
    std::u16string opening;  // repeated, then
    std::u16string ending;   // repeated as often
    std::uint32_t flags;
  };
  const Case cases[] = {
      {"end tags of a name never opened", u"<a>", u"</b>", 0},
      {"a name cut where the open one goes on", u"<a[b>", u"</a[>", 0},
      {"another letter case", u"<Ab>", u"</ab>", 0},
      {"ignoring case, a longer name", u"<Ab>", u"</aBc>", IgnoreCase},
      {"a name whose elements were open and are all closed", u"<b><a></x></a>", u"</a>", 0},
      {"end tags that each close an unended element", u"<a><b>", u"</a>", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    XmlDocument doc;
    doc.Flags = c.flags;
    doc.Text.clear();
    for (int i = 0; i < kRepeats; ++i)
      doc.Text += c.opening;
    for (int i = 0; i < kRepeats; ++i)
      doc.Text += c.ending;
    doc.Result.clear();
    doc.IndexDocument();
    // The bound allows one comparison per end tag plus one per element, so the work grows with the
    // document and not with end tags times open depth.
    EXPECT_LE(doc.EndTagComparisons(), kRepeats + std::int64_t{doc.NextFree() - 1});
  }
}

// The repair as a plain reading of the rules would do it: each end tag compared with every
// open element from the innermost out, each unended element closed on its own, innermost
// first, moving its children behind it under its parent. The index must build the same tree
// and give the same first message.
class ReferenceIndex {
 public:
  // Walks the tokens once, keeping open start tags and their record indices on a stack. Each new
  // element is added as the last child of the current parent, found through the first child's
  // Prev.
  explicit ReferenceIndex(const std::u16string& text, std::uint32_t docFlags = 0) {
    r_.assign(1, ElementRecord{});
    ScanCursor cursor(text, docFlags);
    MarkupToken token;
    std::vector<std::pair<MarkupToken, std::int32_t>> open;
    std::int32_t parent = 0;
    for (;;) {
      switch (NextToken(cursor, token)) {
        case TokenKind::StartTag: {
          auto i = static_cast<std::int32_t>(r_.size());
          r_.push_back(ElementRecord{});
          ElementRecord e{};
          e.Parent = parent;
          e.Start = token.Start;
          e.Length = token.Length;
          e.SetTagLengths(token.Length, 0);
          std::uint32_t flags = 0;
          // The new element is linked after the old last child and becomes the one the first
          // child's Prev points to.
          if (r_[parent].Child != 0) {
            std::int32_t c = r_[parent].Child, last = r_[c].Prev;
            r_[last].Next = i;
            e.Prev = last;
            r_[c].Prev = i;
          } else {
            r_[parent].Child = i;
            e.Prev = i;
            flags = FirstChild;
          }
          e.FlagsLevel = flags | static_cast<std::uint32_t>(open.size());
          r_[i] = e;
          // Empty-element tags are never pushed, so they can't be matched or become parents.
          if ((token.Flags & EmptyElement) == 0) {
            open.emplace_back(token, i);
            parent = i;
          }
          break;
        }
        case TokenKind::EndTag: {
          // k is the 1-based stack position of the innermost open element that the end tag names,
          // or 0 if none; the search goes outward from the top and stops at the first match.
          std::size_t k = 0;
          for (std::size_t j = open.size(); j > 0 && k == 0; --j) {
            if (NameMatches(cursor, open[j - 1].first.Name)) k = j;
          }
          // A stray end tag marks the document IllFormed and the current parent StrayEndTag, and
          // is otherwise dropped.
          if (k == 0) {
            r_[0].FlagsLevel |= IllFormed;
            r_[parent].FlagsLevel |= StrayEndTag;
            Note(u"No start tag for end tag '" + std::u16string(cursor.Word()) + u"' at offset " +
                 Decimal(token.Start));
            break;
          }
          ElementRecord& x = r_[open[k - 1].second];
          x.Length = token.Start + token.Length - x.Start;
          x.SetTagLengths(open[k - 1].first.Length, token.Length);
          // Every element above the match is closed as unended, innermost first. Each adds the
          // mismatch message, but Note keeps only the first.
          if (open.size() > k) r_[0].FlagsLevel |= IllFormed;
          while (open.size() > k) {
            Note(u"End tag '" + std::u16string(cursor.Word()) + u"' at offset " +
                 Decimal(cursor.Start - 1) + u" does not match start tag '" +
                 open.back().first.Name + u"' at offset " + Decimal(open.back().first.Start));
            CloseOne(open.back().second, open.back().first);
            open.pop_back();
          }
          // Read after the closings, when CloseOne has already moved the unended elements'
          // children under x.
          parent = x.Parent;
          open.pop_back();
          break;
        }
        // A scanner error counts as a stray end tag, and its text becomes the message.
        case TokenKind::Error:
          r_[0].FlagsLevel |= IllFormed;
          r_[parent].FlagsLevel |= StrayEndTag;
          Note(token.Name);
          break;
        // Still-open elements close as unended, innermost first. Record 0 then covers all the
        // text, and Finish may replace the message.
        case TokenKind::EndOfText:
          if (!open.empty()) r_[0].FlagsLevel |= IllFormed;
          while (!open.empty()) {
            Note(u"Element '" + open.back().first.Name + u"' at offset " +
                 Decimal(open.back().first.Start) + u" not ended");
            CloseOne(open.back().second, open.back().first);
            open.pop_back();
          }
          r_[0].Length = static_cast<std::int32_t>(text.size());
          Finish(text);
          return;
        default:
          break;
      }
    }
  }
  std::vector<Rec> Records() const {
    std::vector<Rec> records;
    for (const ElementRecord& e : r_)
      records.push_back(ToRec(e));
    return records;
  }
  const std::u16string& Result() const { return result_; }
  // Needs no IllFormed flag, a root element, and no sibling after the root.
  bool WellFormed() const {
    return (r_[0].FlagsLevel & IllFormed) == 0 && r_[0].Child != 0 && r_[r_[0].Child].Next == 0;
  }

 private:
  static std::u16string Decimal(std::int32_t value) { return FromUtf8(std::to_string(value)); }
  void Note(const std::u16string& message) {
    if (result_.empty()) result_ = message;
  }
  // The messages about the whole document, which replace any other.
  void Finish(const std::u16string& text) {
    // Checked in order: empty text comes before a missing root, and a missing root before a
    // sibling.
    if (text.empty()) {
      result_ = u"Empty document";
    } else if (r_.size() == 1) {
      result_ = u"No root element";
    } else if (r_[r_[0].Child].Next != 0) {
      result_ = u"Root element has sibling";
    }
  }

  // Shrinks the element to its start tag, marks it Unended, passes any StrayEndTag up to its
  // parent, and moves its children right after it. The element is always its parent's last child
  // here, since anything opened later went under it, so its Next was 0 and the moved children
  // become the parent's new tail. Levels are left as they were. Trace for <r><a><c/><b><d/></r>: b
  // closes first and d moves after b under a; then a closes and c, b, d follow a under r.
  void CloseOne(std::int32_t e, const MarkupToken& token) {
    ElementRecord& element = r_[e];
    const std::int32_t q = element.Parent;
    element.SetTagLengths(token.Length, 0);
    element.Length = token.Length;
    element.FlagsLevel |= Unended;
    if ((element.FlagsLevel & StrayEndTag) != 0) {
      element.FlagsLevel &= ~StrayEndTag;
      r_[q].FlagsLevel |= StrayEndTag;
    }
    const std::int32_t c = element.Child;
    if (c == 0) return;
    const std::int32_t last = r_[c].Prev;
    for (std::int32_t k = c; k != 0; k = r_[k].Next)
      r_[k].Parent = q;
    r_[c].Prev = e;
    // The first moved child no longer heads a list, so it loses FirstChild.
    r_[c].FlagsLevel &= ~FirstChild;
    element.Next = c;
    element.Child = 0;
    r_[r_[q].Child].Prev = last;
  }

  std::vector<ElementRecord> r_;
  std::u16string result_;
};

// Random sequences of 1 to 24 pieces, compared record by record with the reference; the constant
// seed makes every round repeatable.
TEST(IndexDocument, RepairsMatchClosingOneElementAtATime) {
  const std::vector<std::u16string> pieces = {u"<a>",  u"<b>",  u"<c>", u"</a>", u"</b>",
                                              u"</c>", u"<a/>", u"x",   u"<1>",  u"</d>"};
  std::mt19937 random(20240611);
  std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
  std::uniform_int_distribution<int> length(1, 24);
  for (int round = 0; round < 3000; ++round) {
    std::u16string text;
    for (int n = length(random); n > 0; --n)
      text += pieces[piece(random)];
    std::vector<Rec> expected = ReferenceIndex(text).Records();
    Indexed got = Index(text);
    // The document record's Child is the first top-level element either way.
    ASSERT_EQ(got.records, expected) << ToUtf8(text);
  }
}

// Generated documents against the plain reading, in both letter-case modes: names that go on
// with "=", "[" or "]" after an end tag's name (which then still closes them), names in other
// cases, stray and mismatched end tags, unended elements and malformed markup. The index must
// give the same records, the same first message and the same verdict.
TEST(IndexDocument, GeneratedDocumentsMatchThePlainReading) {
  // End tags such as "</a[>" and "</a=1>" are set against names that go on with "=", "[" or "]",
  // and some names differ only in case. "</ a>" and "</>" are malformed end tags. A "</a>" or
  // "</b>" inside a comment, an attribute value or CDATA must not count as a tag.
  const std::vector<std::u16string> pieces = {
      u"<a>",    u"<A>",   u"<b>",           u"<a=1>",        u"<a[x>",
      u"<a]>",   u"<ab>",  u"<a/>",          u"</a>",         u"</A>",
      u"</b>",   u"</B>",  u"</ab>",         u"</a[>",        u"</a[x>",
      u"</a=1>", u"</a]>", u"</ a>",         u"</>",          u"</c>",
      u"x",      u"<1>",   u"<!-- </a> -->", u"<a x='</a>'>", u"<![CDATA[</b>]]>",
  };
  std::mt19937 random(20250307);
  std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
  // A length of 0 is allowed, so empty documents are generated too.
  std::uniform_int_distribution<int> length(0, 40);
  for (int round = 0; round < 6000; ++round) {
    // Even rounds compare names with their case and odd rounds with IgnoreCase, given to both the
    // reference and the document.
    const std::uint32_t flags = round % 2 == 0 ? 0 : IgnoreCase;
    std::u16string text;
    for (int n = length(random); n > 0; --n)
      text += pieces[piece(random)];
    const ReferenceIndex expected(text, flags);
    XmlDocument doc;
    doc.Flags = flags;
    doc.Text = text;
    doc.Result.clear();
    const bool wellFormed = doc.IndexDocument();
    SCOPED_TRACE(ToUtf8(text) + (flags != 0 ? " (ignoring case)" : ""));
    ASSERT_EQ(Records(doc), expected.Records());
    ASSERT_EQ(ToUtf8(doc.Result), ToUtf8(expected.Result()));
    ASSERT_EQ(wellFormed, expected.WellFormed());
  }
}

}  // namespace
}  // namespace kx::text
