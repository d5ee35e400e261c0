/*
 * Carries the platform's text helpers: a table-free simple upper-case mapping used for
 * case-insensitive comparison, an ASCII-only comparison, substring removal and UTF-8 conversion.
 * One encoder and one decoder serve two modes: a strict one where bad input becomes U+FFFD, and a
 * host-name mode where each invalid byte travels as a lone surrogate U+DC80–U+DCFF so the round
 * trip keeps every byte.
 */
#include "platform/text_util.h"

#include <cstdint>

namespace kx {

char16_t SimpleUpper(char16_t c) {
  if (c < 0x80) return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 0x20) : c;
  // Latin-1 lower-case letters sit 0x20 above their capitals; 0xF7 is the division sign and has no
  // case. 0xDF is below the range and stays unchanged.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 0x20);
  if (c == 0xFF) return 0x178;
  if (c >= 0x100 && c <= 0x17F) {
    // Latin Extended-A pairs upper/lower as even/odd, except for two runs shifted by one.
    bool oddRun = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
    // Inside the shifted runs the capital is odd, so 0x13A maps to 0x139. Everywhere else in the
    // block the capital is even, so 0x101 maps to 0x100.
    if (oddRun) return (c % 2 == 0) ? static_cast<char16_t>(c - 1) : c;
    return (c % 2 == 1) ? static_cast<char16_t>(c - 1) : c;
  }
  // 0x3C2, final sigma, is left as it is and so does not compare equal to capital sigma.
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return static_cast<char16_t>(c - 0x20);
  if (c >= 0x430 && c <= 0x44F) return static_cast<char16_t>(c - 0x20);
  // 0x450–0x45F map to the capitals at 0x400–0x40F, which lie 0x50 below rather than 0x20.
  if (c >= 0x450 && c <= 0x45F) return static_cast<char16_t>(c - 0x50);
  return c;
}

bool EqualsIgnoreCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // SimpleUpper runs only on units that differ, and lengths must match first, so a one-unit to
    // two-unit mapping never counts as equal.
    if (a[i] != b[i] && SimpleUpper(a[i]) != SimpleUpper(b[i])) return false;
  }
  return true;
}

bool EqualsIgnoreAsciiCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i];
    char16_t y = b[i];
    if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x + 0x20);
    if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y + 0x20);
    if (x != y) return false;
  }
  return true;
}

std::u16string RemoveAll(std::u16string_view text, std::u16string_view what) {
  // An empty pattern would be found at the same place forever, so the text is returned unchanged.
  if (what.empty()) return std::u16string(text);
  std::u16string out;
  std::size_t start = 0;
  // Matches are taken left to right without overlap: removing "aa" from "aaa" leaves "a".
  for (std::size_t found; (found = text.find(what, start)) != std::u16string_view::npos;) {
    out.append(text.substr(start, found - start));
    start = found + what.size();
  }
  out.append(text.substr(start));
  return out;
}

namespace {

std::string EncodeUtf8(std::u16string_view text, bool escapedBytes) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::uint32_t cp = text[i];
    // A high surrogate followed by a low one combines into one code point, so U+D83D U+DE00 gives
    // 0x1F600. This test comes before the escape test, so a low unit completing a pair is never
    // read as an escaped byte.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (escapedBytes && cp >= 0xDC80 && cp <= 0xDCFF) {
      // Writes the raw byte that HostNameToWide turned into this unit.
      out.push_back(static_cast<char>(cp & 0xFF));  // a host byte that was not UTF-8
      continue;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

std::u16string DecodeUtf8(std::string_view text, bool escapeBytes) {
  std::u16string out;
  out.reserve(text.size());
  std::size_t i = 0;
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  while (i < text.size()) {
    unsigned char b = byte(i);
    std::uint32_t cp = 0;
    std::size_t len = 0;
    if (b < 0x80) {
      cp = b;
      len = 1;
    } else if (b >= 0xC2 && b <= 0xDF) {
      // The lead byte starts at 0xC2, which excludes the two-byte overlong forms; 0xC0, 0xC1,
      // 0xF5–0xFF and stray continuation bytes leave len at 0 and fail.
      cp = b & 0x1Fu;
      len = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      cp = b & 0x0Fu;
      len = 3;
    } else if (b >= 0xF0 && b <= 0xF4) {
      cp = b & 0x07u;
      len = 4;
    }
    bool ok = len > 0 && i + len <= text.size();
    for (std::size_t k = 1; ok && k < len; ++k) {
      if ((byte(i + k) & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (byte(i + k) & 0x3Fu);
    }
    // Rejects three-byte overlong forms and encoded surrogates, and four-byte overlong forms and
    // values beyond U+10FFFF.
    if (ok && ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
               (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))) {
      ok = false;
    }
    if (!ok) {
      // Only the lead byte is consumed, so the following bytes are examined again as possible
      // starts. The byte is always 0x80 or above here, because an ASCII byte never fails, so the
      // escape falls in U+DC80–U+DCFF.
      out.push_back(escapeBytes ? static_cast<char16_t>(0xDC00 | b) : char16_t{0xFFFD});
      ++i;
      continue;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      // For example 0x1F600 becomes 0xF600 after the subtraction, which splits into U+D83D and
      // U+DE00.
      out.push_back(static_cast<char16_t>(0xD800 | (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 | (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += len;
  }
  return out;
}

}  // namespace

std::string ToUtf8(std::u16string_view text) {
  return EncodeUtf8(text, false);
}

std::u16string FromUtf8(std::string_view text) {
  return DecodeUtf8(text, false);
}

std::u16string HostNameToWide(std::string_view name) {
  return DecodeUtf8(name, true);
}

std::string WideToHostName(std::u16string_view name) {
  return EncodeUtf8(name, true);
}

std::u16string Widen(std::string_view ascii) {
  std::u16string out;
  out.reserve(ascii.size());
  for (char c : ascii)
    out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace kx
