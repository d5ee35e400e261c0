/*
 * Applies to stored values and to callers' defaults the trimming, unquoting, cut at U+0000 and
 * length cap that text reads use.
 */
#include "profiles/ini/ini_text_rules.h"

namespace kx::profiles {

std::u16string_view TrimLeft(std::u16string_view text) {
  std::size_t begin = 0;
  while (begin < text.size() && IsIniSpace(text[begin]))
    ++begin;
  return text.substr(begin);
}

std::u16string_view TrimRight(std::u16string_view text) {
  std::size_t end = text.size();
  while (end > 0 && IsIniSpace(text[end - 1]))
    --end;
  return text.substr(0, end);
}

std::u16string_view Trim(std::u16string_view text) {
  return TrimRight(TrimLeft(text));
}

std::u16string_view CutAtNul(std::u16string_view text) {
  std::size_t nul = text.find(u'\0');
  return nul == std::u16string_view::npos ? text : text.substr(0, nul);
}

std::u16string_view StripQuotes(std::u16string_view text) {
  // Both ends must be the same quote: 'abc' gives abc, while "abc' and a lone " stay as they are.
  if (text.size() >= 2 && (text.front() == u'"' || text.front() == u'\'') &&
      text.back() == text.front()) {
    return text.substr(1, text.size() - 2);
  }
  return text;
}

namespace {
std::u16string Capped(std::u16string_view text) {
  return std::u16string(text.substr(0, kMaxTextRead));
}
}  // namespace

std::u16string ValueForRead(std::u16string_view storedValue) {
  // The cut at U+0000 comes first, so a closing quote after it no longer counts.
  return Capped(StripQuotes(CutAtNul(storedValue)));
}

std::u16string DefaultForRead(std::u16string_view defaultText) {
  std::u16string_view text = CutAtNul(defaultText);
  std::size_t end = text.size();
  // The end > 1 test keeps the first character: two spaces become one space, and "ab  " becomes
  // "ab".
  while (end > 1 && text[end - 1] == u' ')
    --end;
  return Capped(StripQuotes(text.substr(0, end)));
}

}  // namespace kx::profiles
