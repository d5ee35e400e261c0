// Small text helpers shared by the platform layer and the agent: the system's simple
// case-insensitive comparison (window titles), and UTF-8 for host paths and printing.
#pragma once

#include "platform/windows_h_order.h"

#include <string>
#include <string_view>

namespace kx {

// The simple upper-case mapping the system uses for case-insensitive names (ASCII, Latin-1,
// Latin Extended-A, Greek and Cyrillic letters); other units map to themselves.
char16_t SimpleUpper(char16_t c);
// Equal after the simple upper-case mapping, as FindWindow compares window titles. Names of
// programs compare by the system's full rule instead (lstrcmpiW: TextCodec::EqualIgnoringCase).
bool EqualsIgnoreCase(std::u16string_view a, std::u16string_view b);
// ASCII-only case-insensitive equality (the private-profile names, file-name extensions).
bool EqualsIgnoreAsciiCase(std::u16string_view a, std::u16string_view b);

// text with every occurrence of what removed.
std::u16string RemoveAll(std::u16string_view text, std::u16string_view what);

// UTF-16 to UTF-8; a lone surrogate half becomes U+FFFD.
std::string ToUtf8(std::u16string_view text);
// UTF-8 to UTF-16; an invalid sequence becomes U+FFFD.
std::u16string FromUtf8(std::string_view text);
// Host file names (bytes, UTF-8 by convention) to Windows names and back, losslessly: a byte
// that is not part of valid UTF-8 becomes the lone surrogate U+DC80-U+DCFF of its value, and
// back, so two different host names never become one Windows name.
std::u16string HostNameToWide(std::string_view name);
std::string WideToHostName(std::u16string_view name);
// ASCII text widened unit by unit (for literals and fixed formats).
std::u16string Widen(std::string_view ascii);

// The value of an ASCII hex digit of either case; -1 for any other character.
constexpr int HexDigitValue(char32_t c) {
  if (c >= U'0' && c <= U'9') return static_cast<int>(c - U'0');
  if (c >= U'a' && c <= U'f') return static_cast<int>(c - U'a') + 10;
  if (c >= U'A' && c <= U'F') return static_cast<int>(c - U'A') + 10;
  return -1;
}
constexpr int HexDigitValue(char16_t c) {
  return HexDigitValue(static_cast<char32_t>(c));
}
// The same for a narrow character (a byte above 0x7F is no digit).
constexpr int HexDigitValue(char c) {
  return HexDigitValue(static_cast<char32_t>(static_cast<unsigned char>(c)));
}

}  // namespace kx
