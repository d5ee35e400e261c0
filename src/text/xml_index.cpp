// The one pass that builds a document's element index from its tokens, with the repairs for
// ill-formed markup.
#include <algorithm>

#include "text/markup_chars.h"
#include "text/open_elements.h"
#include "text/xml_document.h"

namespace kx::text {

namespace {

void AppendQuoted(std::u16string& out, std::u16string_view name) {
  out += u'\'';
  out += name;
  out += u'\'';
}

std::u16string NoStartTagMessage(const ScanCursor& cursor, const MarkupToken& endTag) {
  std::u16string message = u"No start tag for end tag ";
  AppendQuoted(message, cursor.Word());
  message += u" at offset ";
  detail::AppendDecimal(message, endTag.Start);
  return message;
}

// The end tag on the cursor closed an element inside which other elements were still open;
// the message names the innermost of them.
std::u16string MismatchMessage(const ScanCursor& cursor, const OpenElements& open) {
  const std::size_t innermost = open.Depth() - 1;
  std::u16string message = u"End tag ";
  AppendQuoted(message, cursor.Word());
  message += u" at offset ";
  detail::AppendDecimal(message, cursor.Start - 1);
  message += u" does not match start tag ";
  AppendQuoted(message, open.Name(innermost));
  message += u" at offset ";
  detail::AppendDecimal(message, open.TagStart(innermost));
  return message;
}

std::u16string NotEndedMessage(const OpenElements& open) {
  const std::size_t innermost = open.Depth() - 1;
  std::u16string message = u"Element ";
  AppendQuoted(message, open.Name(innermost));
  message += u" at offset ";
  detail::AppendDecimal(message, open.TagStart(innermost));
  message += u" not ended";
  return message;
}

}  // namespace

struct XmlDocument::IndexPass {
  explicit IndexPass(ScanCursor& scan) : cursor(scan), open(scan) {}

  ScanCursor& cursor;
  MarkupToken token;        // the token being read
  OpenElements open;        // the open start tags, whose names end tags are matched against
  std::int32_t parent = 0;  // the innermost open element; 0: the document record
  std::int32_t first = 0;   // the first element of all; 0 until there is one
  std::uint32_t baseLevel = 0;
};

std::int32_t XmlDocument::IndexElements(ScanCursor& cursor) {
  Result.clear();
  IndexPass pass(cursor);
  pass.baseLevel = Element(0).Level();
  MarkupToken& token = pass.token;
  for (;;) {
    switch (NextToken(cursor, token)) {
      case TokenKind::StartTag:
        AddElement(pass, token);
        break;
      case TokenKind::EndTag:
        EndElement(pass, token);
        break;
      case TokenKind::Error:
        NoteMalformed(pass, token);
        break;
      case TokenKind::EndOfText:
        EndText(pass);
        endTagComparisons_ = pass.open.Comparisons();
        return pass.first;
      default:  // text, whitespace, CDATA, processing instructions, comments, doctypes
        break;
    }
  }
}

// A start tag: its element becomes the last child of the innermost open one and, unless the
// tag ends in "/>", the innermost open element itself.
void XmlDocument::AddElement(IndexPass& pass, const MarkupToken& token) {
  const std::int32_t i = AppendChild(pass.parent);
  if (pass.first == 0) pass.first = i;
  ElementRecord& element = Element(i);
  // A level past the field's width stays at its largest value rather than spill into the
  // flags.
  const std::uint64_t level =
      std::min<std::uint64_t>(pass.baseLevel + pass.open.Depth(), LevelMask);
  element.FlagsLevel |= static_cast<std::uint32_t>(level);
  element.Start = token.Start;
  element.Length = token.Length;
  element.SetTagLengths(token.Length, 0);
  if ((token.Flags & EmptyElement) == 0) {
    pass.open.Push(token, i);
    pass.parent = i;
  }
}

std::int32_t XmlDocument::AppendChild(std::int32_t parent) {
  if (nextFree_ == capacity_) ReserveElements(0);
  const std::int32_t i = nextFree_++;
  ElementRecord& element = Element(i);
  ElementRecord& parentRecord = Element(parent);
  element.Parent = parent;
  element.Next = 0;
  element.Child = 0;
  if (parentRecord.Child != 0) {
    // The first child's Prev names the last one.
    ElementRecord& firstChild = Element(parentRecord.Child);
    const std::int32_t lastChild = firstChild.Prev;
    Element(lastChild).Next = i;
    element.Prev = lastChild;
    firstChild.Prev = i;
    element.FlagsLevel = 0;
  } else {
    parentRecord.Child = i;
    element.Prev = i;
    element.FlagsLevel = FirstChild;
  }
  return i;
}

// An end tag closes the innermost open element it names and, as unended, every element still
// open inside that one. An end tag that names no open element is noted and otherwise ignored.
void XmlDocument::EndElement(IndexPass& pass, const MarkupToken& token) {
  OpenElements& open = pass.open;
  const std::size_t k = open.FindMatch(pass.cursor);
  if (k == 0) {
    MarkStray(pass.parent);
    if (Result.empty()) Result = NoStartTagMessage(pass.cursor, token);
    return;
  }
  const std::int32_t closed = open.Record(k - 1);
  ElementRecord& element = Element(closed);
  element.Length = token.Start + token.Length - element.Start;
  element.SetTagLengths(open.TagLength(k - 1), token.Length);
  if (open.Depth() > k) {
    Element(0).FlagsLevel |= IllFormed;
    if (Result.empty()) Result = MismatchMessage(pass.cursor, open);
    CloseUnended(open, k, closed);
  }
  pass.parent = Element(closed).Parent;
  open.PopTo(k - 1);
}

void XmlDocument::NoteMalformed(IndexPass& pass, const MarkupToken& token) {
  MarkStray(pass.parent);
  if (Result.empty()) Result = token.Name;
}

// The elements still open at the end of the text are closed as unended.
void XmlDocument::EndText(IndexPass& pass) {
  const OpenElements& open = pass.open;
  if (open.Depth() == 0) return;
  Element(0).FlagsLevel |= IllFormed;
  if (Result.empty()) Result = NotEndedMessage(open);
  CloseUnended(open, 0, 0);
}

void XmlDocument::MarkStray(std::int32_t parent) {
  Element(0).FlagsLevel |= IllFormed;
  Element(parent).FlagsLevel |= StrayEndTag;
}

// Closes the open elements from depth `from` inward as unended. Closing them one by one,
// innermost first, would make each one's children its following siblings under its parent;
// the result is that every child of every closed element ends up under finalParent in
// document order, right behind the element it belonged to. That is built here in one pass, so
// each record is touched once however deep the nesting.
void XmlDocument::CloseUnended(const OpenElements& open, std::size_t from,
                               std::int32_t finalParent) {
  bool stray = false;
  std::int32_t lastSibling = 0;
  for (std::size_t at = from; at < open.Depth(); ++at) {
    const std::int32_t e = open.Record(at);
    const std::int32_t startTag = open.TagLength(at);
    ElementRecord& element = Element(e);
    element.SetTagLengths(startTag, 0);
    element.Length = startTag;
    element.FlagsLevel |= Unended;
    if ((element.FlagsLevel & StrayEndTag) != 0) {
      // The flag travels outward with each closing and lands on the final parent.
      stray = true;
      element.FlagsLevel &= ~StrayEndTag;
    }
    lastSibling = e;
    const std::int32_t firstChild = element.Child;
    if (firstChild == 0) continue;
    ElementRecord& child = Element(firstChild);
    lastSibling = child.Prev;
    child.Prev = e;
    child.FlagsLevel &= ~FirstChild;  // it now follows e
    element.Next = firstChild;
    element.Child = 0;
    for (std::int32_t c = firstChild; c != 0; c = Element(c).Next)
      Element(c).Parent = finalParent;
  }
  if (lastSibling != 0) Element(Element(finalParent).Child).Prev = lastSibling;
  if (stray) Element(finalParent).FlagsLevel |= StrayEndTag;
}

}  // namespace kx::text
