/*
 * Checks the text helpers: conversions between UTF-8, UTF-16 and the ANSI code page, then
 * formatting, replacing, hex text, command lines, multi-strings and byte buffers. The code page is
 * state shared by all the tests, and the ANSI conversions read it on each call. Tests that need
 * another page therefore switch it through CodePageScope, and the others count on CP1252. Many
 * cases fix what happens to malformed input, which differs by direction: it may be cut off,
 * replaced by '?' or empty the whole result.
 */
#include "dwr/text/dwr_string.h"

#include <gtest/gtest.h>

#include <vector>

namespace dwr_text_dwr_string_test {

namespace {

// Restores the default code page after a test that changes it.
struct CodePageScope {
  explicit CodePageScope(const char* name) { ok = DwrSetAnsiCodePage(name); }
  // Goes back to CP1252 by name, not to the page that was set before, so scopes should not be
  // nested.
  ~CodePageScope() { DwrSetAnsiCodePage("CP1252"); }
  // False when the page could not be set; tests assert it first, since the conversions would
  // otherwise run on the old page.
  bool ok;
};

// Serves both directions: the decoding test reads utf8 and expects wide, the encoding test the
// reverse, where an empty utf8 stands for a refusal.
struct Utf8Case {
  const char* what;
  std::string utf8;
  DwrWideString wide;
};

TEST(DwrString, Utf8ToWideDecodesByTheLeadByteAndStopsAtTheEnd) {
  // Continuation bytes are not checked, only masked: C3 41 gives (3 << 6) | 1 = 0xC1. Overlong
  // forms decode for the same reason, C0 AF to 0x2F, a slash. A sequence cut off by the end or by
  // a NUL is dropped, and what came before it is kept.
  const Utf8Case cases[] = {
      {"ascii", "Ab", u"Ab"},
      {"two bytes", "\xC3\xA9", u"\u00E9"},
      {"three bytes", "\xE3\x81\x82", u"\u3042"},
      {"four bytes become a pair", "\xF0\x9F\x98\x80", {0xD83D, 0xDE00}},
      {"overlong two-byte slash", "\xC0\xAF", u"/"},
      {"overlong three-byte slash", "\xE0\x80\xAF", u"/"},
      {"continuation taken as it is", "\xC3\x41", {0x00C1}},
      {"encoded lone surrogate", "\xED\xA0\x80", {0xD800}},
      {"truncated three-byte at the end", "a\xE3\x81", u"a"},
      {"truncated four-byte alone", "\xF0\x9F\x98", u""},
      {"truncated by the first NUL", std::string("b\xE3\0\x81", 4), u"b"},
      {"stops at the first NUL", std::string("a\0b", 3), u"a"},
  };
  for (const Utf8Case& c : cases) EXPECT_EQ(DwrUtf8ToWide(c.utf8), c.wide) << c.what;
}

TEST(DwrString, WideToUtf8WritesPairsAndRefusesAnUnpairedHighSurrogate) {
  // An unpaired high surrogate empties the whole result, even the 'a' written before it, while a
  // lone low surrogate is encoded like any other three-byte unit.
  const Utf8Case cases[] = {
      {"pair", "\xF0\x9F\x98\x80", {0xD83D, 0xDE00}},
      {"high then a letter", "", {0xD83D, u'a'}},
      {"high at the end", "", {u'a', 0xD83D}},
      {"lone low is three bytes", "\xED\xB8\x80", {0xDE00}},
      {"two bytes", "\xC3\xA9", u"\u00E9"},
      {"three bytes", "\xEF\xBF\xBF", {0xFFFF}},
  };
  for (const Utf8Case& c : cases) EXPECT_EQ(DwrWideToUtf8(c.wide), c.utf8) << c.what;
}

TEST(DwrString, Utf8AndWideRoundTripEveryScalarValue) {
  // Starts at 1 because a NUL would end the conversion. Above 0xFFFF a step of 97 takes samples
  // instead of visiting each value.
  for (uint32_t cp = 1; cp <= 0x10FFFF; cp += (cp < 0x10000 ? 1 : 97)) {
    // Surrogates are not characters, and an unpaired high one would be refused.
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    DwrWideString wide;
    if (cp > 0xFFFF) {
      // For 0x1F600, 0xF600 >> 10 is 0x3D, giving 0xD83D, and the low ten bits 0x200 give 0xDE00.
      // The low half needs no subtraction, as 0x10000 has no bits there.
      wide += static_cast<char16_t>(0xD800 | ((cp - 0x10000) >> 10));
      wide += static_cast<char16_t>(0xDC00 | (cp & 0x3FF));
    } else {
      wide += static_cast<char16_t>(cp);
    }
    const std::string utf8 = DwrWideToUtf8(wide);
    ASSERT_EQ(DwrUtf8ToWide(utf8), wide) << std::hex << cp;
  }
}

TEST(DwrString, CountedFormsKeepNulBytesAndNeverReadPastTheLength) {
  // Exactly sized heap blocks, so that a read past the end shows under the sanitizer.
  const std::vector<char> list = {'a', '\0', 'b', '\0', '\0'};
  std::vector<char16_t> wide(list.size(), u'#');
  ASSERT_EQ(DwrUtf8ToWideChars(wide.data(), list.data(), list.size()), 5u);
  EXPECT_EQ(DwrWideString(wide.data(), 5), DwrWideString(u"a\0b\0\0", 5));

  const std::vector<char> cut = {'x', '\xE3', '\x81'};
  std::vector<char16_t> out(cut.size(), u'#');
  EXPECT_EQ(DwrUtf8ToWideChars(out.data(), cut.data(), cut.size()), 1u);
  EXPECT_EQ(out[0], u'x');
  // The untouched '#' shows that nothing is written past the returned count, not even a
  // terminator.
  EXPECT_EQ(out[1], u'#');

  const std::vector<char> ansiIn = {'a', '\0', '\xC3', '\xA9', '\xF0', '\x9F', '\x98', '\x80', 'b'};
  std::vector<char> ansi(ansiIn.size(), '#');
  // Nine bytes become five: 'a', the NUL, 0xE9 for the two-byte character, one '?' for the
  // four-byte one, and 'b'.
  ASSERT_EQ(DwrUtf8ToAnsiChars(ansi.data(), ansiIn.data(), ansiIn.size()), 5u);
  EXPECT_EQ(std::string(ansi.data(), 5), std::string("a\0\xE9?b", 5));
}

TEST(DwrString, AnsiConversionsUseTheCodePage) {
  EXPECT_EQ(DwrGetAnsiCodePage(), "CP1252");
  EXPECT_EQ(DwrUtf8ToAnsi("a\xC3\xA9\xE2\x82\xAC"), "a\xE9\x80");
  EXPECT_EQ(DwrUtf8ToAnsi("\xE3\x81\x82"), "?") << "a character the code page lacks";
  EXPECT_EQ(DwrUtf8ToAnsi("\xF0\x9F\x98\x80"), "?") << "no four-byte form: read as three bytes";
  EXPECT_EQ(DwrUtf8ToAnsi("ok\xE3\x81"), "ok") << "truncated";
  EXPECT_EQ(DwrAnsiToUtf8("\xE9\x80"), "\xC3\xA9\xE2\x82\xAC");
  // One undefined byte discards the whole text, the valid 'a' included; towards the code page a
  // character without a match only becomes '?'.
  EXPECT_EQ(DwrAnsiToUtf8("a\x81"), "") << "a byte the code page does not define";
  EXPECT_EQ(DwrAnsiToWide("\xE9"), u"\u00E9");
  EXPECT_EQ(DwrWideToAnsi(u"\u00E9\u20AC"), "\xE9\x80");
  EXPECT_EQ(DwrWideToAnsi(DwrWideString{0xD800}), "?");
  EXPECT_FALSE(DwrSetAnsiCodePage("NO-SUCH-CODE-PAGE"));
  // A failed change leaves the current page in force.
  EXPECT_EQ(DwrGetAnsiCodePage(), "CP1252");
}

TEST(DwrString, DoubleByteCodePage) {
  CodePageScope page("CP932");
  ASSERT_TRUE(page.ok);
  EXPECT_EQ(DwrUtf8ToAnsi("a\xE3\x81\x82"), "a\x82\xA0");
  EXPECT_EQ(DwrAnsiToUtf8("a\x82\xA0"), "a\xE3\x81\x82");
  EXPECT_EQ(DwrAnsiToWide("\x82\xA0"), u"\u3042");
  // As with an undefined byte, the incomplete pair empties the whole result.
  EXPECT_EQ(DwrAnsiToUtf8("a\x82"), "") << "a lead byte with nothing after it";
  EXPECT_EQ(DwrWideToAnsi(u"\u3042"), "\x82\xA0");
}

TEST(DwrString, ACodePageThatIsNotAsciiBelow0x80) {
  CodePageScope page("EBCDIC-US");
  ASSERT_TRUE(page.ok);
  // In this page 'A' is 0xC1 and '1' is 0xF1, so a shortcut that copies bytes below 0x80 unchanged
  // would fail here.
  EXPECT_EQ(DwrUtf8ToAnsi("A1"), "\xC1\xF1");
  EXPECT_EQ(DwrAnsiToUtf8("\xC1\xF1"), "A1");
}

TEST(DwrString, FormatMeasuresAndRefusesTextsAboveTheLimit) {
  EXPECT_EQ(DwrStringFormat("%s%02d_%x", "r", 7, 255), "r07_ff");
  EXPECT_EQ(DwrStringFormatS(std::string("c%d"), 4), "c4");
  EXPECT_EQ(DwrStringFormat("%s", ""), "");
  // The width argument pads to the exact length wanted: 0x100000 characters are still accepted,
  // and one more gives an empty string, not a cut one.
  EXPECT_EQ(DwrStringFormat("%*s", 0x100000, "").size(), 0x100000u);
  EXPECT_EQ(DwrStringFormat("%*s", 0x100001, ""), "");
}

TEST(DwrString, ReplaceAllDoesNotSearchInsertedText) {
  // Each 'a' is replaced once; searching the inserted "aa" again would never end. An empty search
  // text leaves the input as it is.
  EXPECT_EQ(DwrStringReplaceAll("aaa", "a", "aa"), "aaaaaa");
  EXPECT_EQ(DwrStringReplaceAll("m<WorldMatrixOffset>+<WorldMatrixOffset>", "<WorldMatrixOffset>", "4"), "m4+4");
  EXPECT_EQ(DwrStringReplaceAll("abc", "", "x"), "abc");
  EXPECT_EQ(DwrStringReplaceAll("abc", "bc", ""), "a");
}

TEST(DwrString, HexTextBothWays) {
  const uint8_t bytes[] = {0x0A, 0xFF};
  EXPECT_EQ(DwrHexEncode(bytes, 2), "0aff");
  EXPECT_EQ(DwrHexEncodeString(std::string("A\0", 2)), "4100");
  uint8_t out[3] = {1, 2, 3};
  // The count 2 is in output bytes, so four digits are read and out[2] stays as it was.
  EXPECT_EQ(DwrHexDecode(out, 2, "0AfF"), 2u);
  EXPECT_EQ(out[0], 0x0A);
  EXPECT_EQ(out[1], 0xFF);
  EXPECT_EQ(out[2], 3);
  uint8_t odd[2] = {9, 9};
  EXPECT_EQ(DwrHexDecode(odd, 2, "abc"), 1u) << "stops at the NUL in the low position";
  EXPECT_EQ(odd[0], 0xAB);
  EXPECT_EQ(odd[1], 9);
  // The decoded text ends at the first zero byte, so the 0x42 after it is lost.
  EXPECT_EQ(DwrHexDecodeString("41004200"), "A");
  EXPECT_EQ(DwrHexDecodeString("4142"), "AB");
}

TEST(DwrString, SplitCommandLine) {
  using List = std::vector<std::string>;
  EXPECT_EQ(DwrSplitCommandLine("one \"two three\" four"), (List{"one", "two three", "four"}));
  // Only spaces separate arguments: the tab stays inside the first one. An empty pair of quotes
  // yields no argument.
  EXPECT_EQ(DwrSplitCommandLine("  a\tb  \"\" c"), (List{"a\tb", "c"}));
  EXPECT_EQ(DwrSplitCommandLine("x \"open ended"), (List{"x", "open ended"}));
  EXPECT_EQ(DwrSplitCommandLine(""), List{});
}

TEST(DwrString, MultiStringsEndWithAnExtraNul) {
  DwrByteBuffer buffer;
  DwrMakeMultiString(buffer, {"ab", "c"});
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.data), buffer.size), std::string("ab\0c\0\0", 6));
  DwrMakeMultiStringW(buffer, {});
  // An empty list still gets the closing NUL, which is two bytes in the wide form.
  ASSERT_EQ(buffer.size, 2u);
  EXPECT_EQ(buffer.data[0] | buffer.data[1], 0);
  DwrMakeMultiStringW(buffer, {"\xC3\xA9"});
  // One character, its NUL and the extra NUL, at two bytes each with the low byte first, make six
  // bytes. The buffer is reused, so each call replaces the earlier contents and size.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.data), buffer.size), std::string("\xE9\0\0\0\0\0", 6));
  DwrMakeMultiStringA(buffer, {"\xC3\xA9", "x"});
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.data), buffer.size), std::string("\xE9\0x\0\0", 5));
}

TEST(DwrString, ByteBufferCopiesAndResizes) {
  DwrByteBuffer a(4);
  for (int i = 0; i < 4; ++i) a.data[i] = static_cast<uint8_t>(i + 1);
  DwrByteBuffer b(a);
  // Writing to the copy must not show in a, so each buffer needs its own block.
  b.data[0] = 9;
  EXPECT_EQ(a.data[0], 1);
  a.Resize(2);
  ASSERT_EQ(a.size, 2u);
  EXPECT_EQ(a.data[1], 2);
  // Growing keeps the bytes that survived the shrink, and the last new byte reads 0.
  a.Resize(6);
  EXPECT_EQ(a.data[1], 2);
  EXPECT_EQ(a.data[5], 0);
  uint8_t* block = new uint8_t[8];
  // Takes the address of the pointer because it also sets the caller's variable to null.
  DwrFreeAndNull(&block);
  EXPECT_EQ(block, nullptr);
}

TEST(DwrString, SystemQueries) {
  EXPECT_TRUE(DwrIsNT());
  // The amount differs between machines, so only a non-zero answer can be required.
  EXPECT_GT(DwrGetTotalPhysicalMemory(), 0u);
}

}  // namespace

}  // namespace dwr_text_dwr_string_test
