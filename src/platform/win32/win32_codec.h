// The system's code-page conversion.
#pragma once

#include "platform/text_codec.h"

namespace kx::win32 {

// Forwards each call to the system conversion functions. The no-best-fit flag and the
// default-character report are added only on code pages that accept them.
class Win32TextCodec final : public TextCodec {
 public:
  int MultiByteToWideChar(UINT codePage, DWORD flags, const char* src, int srcLength, char16_t* dst,
                          int dstCapacity) const override;
  // usedDefault comes back false for UTF-7 and UTF-8.
  int WideCharToMultiByte(UINT codePage, const char16_t* src, int srcLength, char* dst,
                          int dstCapacity, bool* usedDefault) const override;
  UINT AnsiCodePage() const override;
  bool EqualIgnoringCase(std::u16string_view a, std::u16string_view b) const override;
};

}  // namespace kx::win32
