// Reading settings and profile files by the platform's rules.
#include <string>

#include "profiles/ini/ini_document.h"
#include "profiles/ini/ini_file.h"
#include "profiles_fixture.h"

namespace kx::profiles::testing {
namespace {

// Uses the ProfilesTest fixture with nothing added, so these tests get its helpers and folders.
class IniReadingTest : public ProfilesTest {};

// Lines all end in CR LF. Each line covers one case of the table below: padding, comment-like
// keys, missing or doubled equals signs, quoting, duplicate keys and sections, and malformed
// headers.
constexpr char kMixedFile[] =
    "  [ A ]  \r\n"
    "k1 = v1  \r\n"
    ";k=commented\r\n"
    "  ; indented=1\r\n"
    "#h=hash\r\n"
    "bare\r\n"
    "w==lead\r\n"
    "=empty-key\r\n"
    "q1=\" spaced \"\r\n"
    "q2=  \"x\"  \r\n"
    "q3=\"'x'\"\r\n"
    "q4=\"\"\r\n"
    "q5=\"open\r\n"
    "q6=a\"b\"c\r\n"
    "q7=\"a\" b\r\n"
    "e=\r\n"
    "dup=first\r\n"
    "DUP=second\r\n"
    "[a]\r\n"
    "only=later\r\n"
    "[a]b] trailing\r\n"
    "x=1\r\n"
    "[c[d]\r\n"
    "[D\r\n"
    "z=3\r\n"
    "[]\r\n"
    "inbr=4\r\n";

TEST_F(IniReadingTest, TextReadsFollowThePlatformsRules) {
  IniDocument doc = IniDocument::Parse(BytesOf(kMixedFile));
  struct Case {
    std::u16string_view section, key, expected;
  };
  const Case cases[] = {
      {u"A", u"k1", u"v1"},
      {u"a", u"K1", u"v1"},
      {u" A ", u" k1 ", u"v1"},     // query names are trimmed
      {u"A", u";k", u"commented"},  // no comment syntax
      {u"A", u"; indented", u"1"},
      {u"A", u"#h", u"hash"},
      {u"A", u"bare", u"DEF"},  // a line without "=" has no value
      {u"A", u"w", u"=lead"},   // split at the first "="
      {u"A", u"", u"empty-key"},
      {u"A", u"q1", u" spaced "},  // one quote pair removed, the inside kept
      {u"A", u"q2", u"x"},
      {u"A", u"q3", u"'x'"},
      {u"A", u"q4", u""},
      {u"A", u"q5", u"\"open"},
      {u"A", u"q6", u"a\"b\"c"},
      {u"A", u"q7", u"\"a\" b"},
      {u"A", u"e", u""},         // empty, not the default
      {u"A", u"dup", u"first"},  // the first duplicate wins
      {u"A", u"only", u"DEF"},   // a later [a] is invisible
      {u"a]b", u"x", u"1"},      // the name runs to the last ']'
      {u"c[d", u"z", u"3"},      // "[D" is no header
      {u"c[d", u"[D", u"DEF"},
      {u"", u"inbr", u"DEF"},  // "[]" is not the empty section
      {u"missing", u"k1", u"DEF"},
  };
  for (const Case& c : cases) {
    // The section and key are printed on failure, so one message shows which case failed.
    EXPECT_EQ(doc.GetText(c.section, c.key, u"DEF"), c.expected)
        << ToUtf8(c.section) << "/" << ToUtf8(c.key);
  }
}

TEST_F(IniReadingTest, LinesBeforeTheFirstHeaderFormTheEmptySection) {
  // top comes before any header and so belongs to section "", while x belongs to S only.
  IniDocument doc = IniDocument::Parse(BytesOf("top=1\r\n[S]\r\nx=2\r\n"));
  EXPECT_EQ(doc.GetText(u"", u"top", u"-"), u"1");
  EXPECT_EQ(doc.GetText(u"", u"x", u"-"), u"-");
}

TEST_F(IniReadingTest, CaseAndSpacesAreTheAsciiOnes) {
  IniDocument doc = IniDocument::Parse(
      Utf16Le(u"[\u00C9t\u00E9]\r\nk=1\r\nsp=\v\f\x1A v \t\r\nnb=\u00A0v\u3000\r\n"));
  EXPECT_EQ(doc.GetText(u"\u00C9t\u00E9", u"K", u"-"), u"1");
  EXPECT_EQ(doc.GetText(u"\u00E9T\u00C9", u"k", u"-"), u"-");
  EXPECT_EQ(doc.GetText(u"\u00C9t\u00E9", u"sp", u"-"), u"v");
  EXPECT_EQ(doc.GetText(u"\u00C9t\u00E9", u"nb", u"-"), u"\u00A0v\u3000");
}

TEST_F(IniReadingTest, EveryKindOfLineBreakSeparatesLines) {
  // Covers lone CR, lone LF, mixed CR LF and LF, and CR CR LF. Each must give exactly lines a and
  // b in section S.
  for (std::string_view text :
       {"[S]\ra=1\rb=2", "[S]\na=1\nb=2\n", "[S]\r\na=1\nb=2\r", "[S]\r\r\na=1\r\r\nb=2"}) {
    IniDocument doc = IniDocument::Parse(BytesOf(text));
    EXPECT_EQ(doc.GetText(u"S", u"a", u"-"), u"1") << text;
    EXPECT_EQ(doc.GetText(u"S", u"b", u"-"), u"2") << text;
  }
}

TEST_F(IniReadingTest, Utf16UnitsHoldingLineBreakBytesAreCharacters) {
  // U+010D, U+0A0A and U+0D0A hold the bytes of CR and LF but are no line breaks.
  std::u16string value = u"\u010D\u0A0A\u0D0A\u0A0D";
  // Line breaks are looked for in whole 16-bit units, so these units, whose bytes include CR and
  // LF, do not split the line in either byte order.
  std::u16string text = u"[S]\nk=" + value + u"\nj=2";
  for (const Bytes& bytes : {Utf16Le(text), Utf16Be(text)}) {
    IniDocument doc = IniDocument::Parse(bytes);
    EXPECT_EQ(doc.GetText(u"S", u"k", u"-"), value);
    EXPECT_EQ(doc.GetText(u"S", u"j", u"-"), u"2");
  }
}

TEST_F(IniReadingTest, ValuesAreCutAtNulAndAt2047Characters) {
  // The 2046 x's put the high half of the surrogate pair at unit 2047, the last one kept.
  std::u16string pairAtCut(2046, u'x');
  pairAtCut += u"\U0001F600tail";
  IniDocument doc =
      IniDocument::Parse(Utf16Le(u"[S]\r\nnul=a" + std::u16string(1, u'\0') + u"b\r\nlong=" +
                                 std::u16string(5000, u'y') + u"\r\npair=" + pairAtCut + u"\r\n"));
  EXPECT_EQ(doc.GetText(u"S", u"nul", u"-"), u"a");
  EXPECT_EQ(doc.GetText(u"S", u"long", u"-"), std::u16string(2047, u'y'));
  std::u16string cut = doc.GetText(u"S", u"pair", u"-");
  ASSERT_EQ(cut.size(), 2047u);
  EXPECT_EQ(cut.back(), u'\xD83D');  // the pair is split, as the platform does
  // The limit applies to a returned default too: a 3000-unit default comes back as 2047 units.
  EXPECT_EQ(doc.GetText(u"S", u"missing", std::u16string(3000, u'd')).size(), 2047u);
}

TEST_F(IniReadingTest, DefaultsAreTrimmedAtTheEndAndUnquoted) {
  IniDocument doc;
  struct Case {
    std::u16string_view given, expected;
  };
  // Trailing spaces are removed first and then one enclosing pair of matching quotes, single or
  // double. So "\"a\" " becomes a, while in "'q'\t" the tab stays and the quotes are no longer at
  // the ends.
  const Case cases[] = {
      {u"dflt   ", u"dflt"},
      {u"   ", u" "},
      {u" a ", u" a"},
      {u"'q'", u"q"},
      {u"\"a\" ", u"a"},
      {u"", u""},
      // Only spaces go: the other blanks that values lose stay at the end of a default.
      {u"a\tb\t", u"a\tb\t"},
      {u"x\v", u"x\v"},
      {u"x\f", u"x\f"},
      {u"x\x1A", u"x\x1A"},
      {u"x \t", u"x \t"},
      {u"x\t ", u"x\t"},
      {u"\t\t", u"\t\t"},
      {u"'q'\t", u"'q'\t"},  // the quotes are no longer a pair at the ends
  };
  for (const Case& c : cases)
    EXPECT_EQ(doc.GetText(u"S", u"k", c.given), c.expected);
}

TEST_F(IniReadingTest, IntegersParseTheStartOfTheValue) {
  struct Case {
    std::string_view value;
    UINT expected;
  };
  // The number is read as unsigned 32-bit and wraps: -5 gives 2^32 - 5, and 99999999999 gives
  // 99999999999 - 23 × 2^32 = 1215752191. Only a lowercase 0x starts hex, and a leading zero does
  // not mean octal. Reading stops at the first character that is not a digit, so 12abc gives 12.
  const Case cases[] = {
      {"5", 5},
      {"\"5\"", 5},
      {"'8'", 8},
      {"+7", 7},
      {"-5", 4294967291u},
      {"010", 10},
      {"0x1F", 31},
      {"0x1f", 31},
      {"0X1F", 0},
      {"0x", 0},
      {"0x1G", 1},
      {"12abc", 12},
      {"3.9", 3},
      {"1e3", 1},
      {"abc", 0},
      {"- 5", 0},
      {"--5", 0},
      {"\xEF\xBC\x91", 0},  // a full-width digit (here in ANSI bytes)
      {"99999999999", 1215752191u},
      {"4294967296", 0},
      {"4294967295", 0xFFFFFFFFu},
      {"2147483648", 0x80000000u},
      {"-2147483649", 2147483647u},
      {"-4294967295", 1},
      {"0x100000000", 0},
      {"", 77},  // empty: the default
      {"\"\"", 77},
  };
  for (const Case& c : cases) {
    // The value is written with surrounding quotes where a case has them, so the quoted cases
    // check that one quote pair is removed.
    IniDocument doc = IniDocument::Parse(BytesOf("[S]\r\nk=" + std::string(c.value) + "\r\n"));
    EXPECT_EQ(doc.GetInt(u"S", u"k", 77), c.expected) << c.value;
  }
  IniDocument doc = IniDocument::Parse(BytesOf("[S]\r\nbare\r\n"));
  // A bare line has no value and so gives 0 for text, but here the default -1, stored as
  // 0xFFFFFFFF, comes back.
  EXPECT_EQ(doc.GetInt(u"S", u"bare", -1), 0xFFFFFFFFu);
  EXPECT_EQ(doc.GetInt(u"S", u"missing", 9), 9u);
}

TEST_F(IniReadingTest, StructsNeedTheExactLengthAndChecksum) {
  struct Case {
    std::string_view value;
    bool accepted;
  };
  // Four bytes followed by a checksum byte, in hex digits. 0A matches 1 + 2 + 3 + 4 = 10, so 0B is
  // refused. Surrounding spaces are accepted, but a quote pair is not stripped.
  const Case cases[] = {
      {"010203040A", true},     {"010203040a", true},
      {"  010203040A  ", true}, {"\"010203040A\"", false},  // quotes are not stripped
      {"010203040A7", false},                               // trailing junk is refused
      {"010203040B", false},                                // wrong checksum
      {"0102030G0A", false},    {"01 0203040A", false},
      {"01020304", false},      {"", false},
  };
  for (const Case& c : cases) {
    IniDocument doc = IniDocument::Parse(BytesOf("[S]\r\nk=" + std::string(c.value) + "\r\n"));
    // out is pre-filled with 9s so that a refused read can be seen to leave the buffer untouched.
    Bytes out = {9, 9, 9, 9};
    EXPECT_EQ(doc.GetStruct(u"S", u"k", out), c.accepted) << c.value;
    EXPECT_EQ(out, c.accepted ? Bytes({1, 2, 3, 4}) : Bytes({9, 9, 9, 9})) << c.value;
  }
  IniDocument doc = IniDocument::Parse(BytesOf("[S]\r\nbare\r\n"));
  Bytes out(4);
  EXPECT_FALSE(doc.GetStruct(u"S", u"bare", out));
  EXPECT_FALSE(doc.GetStruct(u"S", u"missing", out));
}

TEST_F(IniReadingTest, FilesOfOtherProgramsInEachEncoding) {
  // DataPath refers to the Profiles folder, which has to exist before the files are written into
  // it.
  MakeProfilesFolder();
  struct Case {
    const char* name;
    Bytes bytes;
    std::u16string expected;
  };
  // Each encoding is identified by its byte-order mark. Without a mark the bytes are read as the
  // ANSI page, where \x80 becomes U+20AC.
  const Bytes be = Utf16Be(u"[S]\r\nk=\u00E9\u20AC\r\n");
  const Case cases[] = {
      {"le.ini", Utf16Le(u"[S]\r\nk=\u00E9\u20AC\r\n"), u"\u00E9\u20AC"},
      {"be.ini", be, u"\u00E9\u20AC"},
      {"utf8.ini", BytesOf("\xEF\xBB\xBF[S]\r\nk=\xC3\xA9\xE2\x82\xAC\r\n"), u"\u00E9\u20AC"},
      {"ansi.ini", BytesOf("[S]\r\nk=\xE9\x80\r\n"), u"\u00E9\u20AC"},
      // UTF-8 without a mark is read as the ANSI page, like the platform does.
      {"utf8-nomark.ini", BytesOf("[S]\r\nk=\xC3\xA9\r\n"), u"\u00C3\u00A9"},
      // UTF-16 without a mark is not recognised.
      {"le-nomark.ini", Utf16Le(u"[S]\r\nk=v\r\n", false), u"-"},
  };
  for (const Case& c : cases) {
    WriteHostFile(HostProfiles() / c.name, c.bytes);
    IniFile file(DataPath(u"Profiles\\") + FromUtf8(c.name));
    EXPECT_EQ(file.ReadText(u"S", u"k", u"-"), c.expected) << c.name;
  }
}

TEST_F(IniReadingTest, DamagedFilesReadAsMissingKeys) {
  MakeProfilesFolder();
  // A fixed byte pattern, i * 37 truncated to a byte, with no mark and no valid lines.
  Bytes garbage(4096);
  for (std::size_t i = 0; i < garbage.size(); ++i)
    garbage[i] = static_cast<std::uint8_t>(i * 37);
  Bytes oddUtf16 = Utf16Le(u"[S]\r\nk=1\r\nj=2");
  // One stray byte after the last whole UTF-16 unit gives the file an odd length.
  oddUtf16.push_back(0x41);
  Bytes hugeLine = BytesOf("[S]\r\nk=");
  // An 8 MiB value line must still read without failing, cut to 2047 units.
  hugeLine.resize(hugeLine.size() + 8 * 1024 * 1024, 'A');
  for (auto [name, bytes] : {std::pair{"garbage.ini", garbage}, std::pair{"odd.ini", oddUtf16},
                             std::pair{"huge.ini", hugeLine}}) {
    WriteHostFile(HostProfiles() / name, bytes);
    IniFile file(DataPath(u"Profiles\\") + FromUtf8(name));
    EXPECT_EQ(file.ReadInt(u"S", u"missing", 5), 5u) << name;
    Bytes out(4);
    EXPECT_FALSE(file.ReadStruct(u"S", u"k", out)) << name;
  }
  // The whole units of a UTF-16 file cut short are still read.
  EXPECT_EQ(IniFile(DataPath(u"Profiles\\odd.ini")).ReadInt(u"S", u"k", 0), 1u);
  // Only the first 2047 units of the 8 MiB value are returned.
  EXPECT_EQ(IniFile(DataPath(u"Profiles\\huge.ini")).ReadText(u"S", u"k", u"").size(), 2047u);
}

}  // namespace
}  // namespace kx::profiles::testing
