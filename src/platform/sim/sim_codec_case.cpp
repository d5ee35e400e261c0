// The comparison of names without regard to case (lstrcmpiW). The system compares by its
// linguistic tables; the nearest ICU has is full case folding of canonically equivalent texts
// (unorm_compare): it agrees with the system on the case pairs of every script, on U+00DF and
// "SS" and on a letter with a combining accent, and keeps full-width and ASCII letters apart.
// It still differs, as Wine 8 answers, where the system ignores a character (a soft hyphen),
// equates compatibility forms (U+01C4 and "D" U+017D, U+0132 and "IJ") or leaves a fold out
// (long s and "s", Cherokee small letters, U+1E9B, U+0149, U+1F88 and U+1F00 U+03B9, letters
// beyond the BMP).
#include <unicode/unorm2.h>

#include <cstdint>

#include "platform/sim/sim_codec.h"

namespace kx::sim {

namespace {

std::u16string_view UpToNul(std::u16string_view text) {
  return text.substr(0, text.find(u'\0'));
}

}  // namespace

bool SimTextCodec::EqualIgnoringCase(std::u16string_view a, std::u16string_view b) const {
  a = UpToNul(a);
  b = UpToNul(b);
  if (a.size() > INT32_MAX || b.size() > INT32_MAX) return false;
  UErrorCode error = U_ZERO_ERROR;
  const std::int32_t order =
      unorm_compare(a.data(), static_cast<std::int32_t>(a.size()), b.data(),
                    static_cast<std::int32_t>(b.size()), U_COMPARE_IGNORE_CASE, &error);
  return U_SUCCESS(error) && order == 0;
}

}  // namespace kx::sim
