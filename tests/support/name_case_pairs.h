// Names and whether the system finds them equal without regard to case (lstrcmpiW), as Wine 8
// answers: the same table checks the simulated desktop and, under Wine, the Windows backend.
// Pairs on which the system's linguistic comparison and Unicode case folding part are left
// out (see TextCodec::EqualIgnoringCase).
#pragma once

#include <string_view>

namespace kx::testsupport {

struct NameCasePair {
  const char* what;
  std::u16string_view a;
  std::u16string_view b;
  bool equal;
};

inline constexpr NameCasePair kNameCasePairs[] = {
    {"ASCII", u"Racer.exe", u"RACER.EXE", true},
    {"ASCII, one letter short", u"racer.exe", u"racer.ex", false},
    {"Latin-1", u"\u00C9t\u00E9.exe", u"\u00E9T\u00C9.EXE", true},
    // Latin Extended-B, beyond the simple table of Latin-1, Extended-A, Greek and Cyrillic.
    {"DZ with caron and dz with caron", u"\u01C4", u"\u01C6", true},
    {"DZ with caron and its title case", u"\u01C4", u"\u01C5", true},
    {"title case and small dz with caron", u"\u01C5", u"\u01C6", true},
    {"LJ and lj", u"\u01C7", u"\u01C9", true},
    {"b with stroke and its capital", u"\u0180", u"\u0243", true},
    {"B with hook and b with hook", u"\u0181", u"\u0253", true},
    {"schwa", u"\u018F", u"\u0259", true},
    {"ezh", u"\u01B7", u"\u0292", true},
    {"hwair", u"\u01F6", u"\u0195", true},
    {"two different letters", u"\u0180", u"\u0181", false},
    {"a program name in Latin Extended-B", u"\u01C4ungeon.exe", u"\u01C6UNGEON.EXE", true},
    // Armenian.
    {"Armenian ayb", u"\u0531", u"\u0561", true},
    {"Armenian feh", u"\u0556", u"\u0586", true},
    {"Armenian ayb and ben", u"\u0531", u"\u0532", false},
    {"an Armenian program name", u"\u0531\u0532.exe", u"\u0561\u0562.EXE", true},
    {"the Armenian ligature ech yiwn", u"\u0587", u"\u0535\u0552", true},
    // Full-width letters have case of their own, and are never their ASCII letters.
    {"full-width A and a", u"\uFF21", u"\uFF41", true},
    {"a full-width program name", u"\uFF21\uFF22.exe", u"\uFF41\uFF42.exe", true},
    {"full-width A and ASCII A", u"\uFF21", u"A", false},
    {"full-width a and ASCII a", u"\uFF41", u"a", false},
    {"full-width A and ASCII a", u"\uFF21.exe", u"a.exe", false},
    // Full folding and the rest of the system's rule.
    {"sharp s and SS", u"stra\u00DFe.exe", u"STRASSE.EXE", true},
    {"final sigma", u"\u03A3", u"\u03C2", true},
    {"Kelvin sign and k", u"\u212A", u"k", true},
    {"Roman numeral one", u"\u2160", u"\u2170", true},
    {"e with a combining acute and the letter", u"e\u0301", u"\u00E9", true},
    {"capital I with dot above and i", u"\u0130", u"i", false},
    {"dotless i and I", u"\u0131", u"I", false},
    {"a hyphen counts", u"a-b", u"ab", false},
    {"the text ends at U+0000", std::u16string_view(u"ab\0x", 4), std::u16string_view(u"AB\0y", 4),
     true},
};

}  // namespace kx::testsupport
