/*
 * Checks the UTF-8 and UTF-16 conversions in both directions. Decoding turns each maximal
 * ill-formed stretch into one U+FFFD and never makes a NUL or an unpaired surrogate that the input
 * lacked. Encoding writes U+FFFD for each lone surrogate and returns an empty string for a null
 * pointer. Named case tables are checked in loops, and a round trip checks that well-formed text
 * comes back unchanged.
 */
#include "runtime/platform/unicode.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::utf16_from_utf8;
using platform::utf8_from_utf16;

// Short name for U+FFFD, so the expected strings of the ill-formed cases stay readable.
constexpr char16_t R = 0xFFFD;

struct Decoding {
  const char* name;
  std::string bytes;
  std::u16string text;
};

// Well-formed text of every length, then each kind of ill-formed stretch: one U+FFFD for each
// maximal subpart, and the byte that cut a sequence short read again as a start.
// One case per line, the byte strings split where a hex escape must end.
// clang-format off
const Decoding kDecodings[] = {
    {"ASCII", "ab", u"ab"},
    {"two bytes", "\xC3\xA9", u"\u00E9"},
    {"three bytes", "\xE2\x82\xAC", u"\u20AC"},
    {"four bytes: a surrogate pair", "\xF0\x9F\x98\x80", u"\U0001F600"},
    {"the highest of each length", "\x7F\xDF\xBF\xEF\xBF\xBF\xF4\x8F\xBF\xBF", u"\u007F\u07FF\uFFFF\U0010FFFF"},
    {"the lowest of each length", "\xC2\x80\xE0\xA0\x80\xF0\x90\x80\x80", u"\u0080\u0800\U00010000"},
    {"empty", "", u""},

    {"stray continuation byte 0x80", "a\x80" "b", {u'a', R, u'b'}},
    {"stray continuation byte 0xA9", "a\xA9" "b", {u'a', R, u'b'}},
    {"two stray continuation bytes", "\x80\xBF", {R, R}},
    {"overlong NUL", "\xC0\x80", {R, R}},
    {"overlong slash, two bytes", "\xC0\xAF", {R, R}},
    {"overlong C1", "\xC1\xBF", {R, R}},
    {"overlong slash, three bytes", "\xE0\x80\xAF", {R, R, R}},
    {"overlong, four bytes", "\xF0\x8F\xBF\xBF", {R, R, R, R}},
    {"high surrogate", "\xED\xA0\x80", {R, R, R}},
    {"low surrogate", "\xED\xBF\xBF", {R, R, R}},
    {"surrogate pair in three-byte forms", "\xED\xA0\xBD\xED\xB8\x80", {R, R, R, R, R, R}},
    {"past U+10FFFF", "\xF4\x90\x80\x80", {R, R, R, R}},
    {"lead bytes F5 to FF", "\xF5\xF8\xFE\xFF", {R, R, R, R}},
    {"two-byte sequence cut by the end", "a\xC3", {u'a', R}},
    {"three-byte sequence cut by the end", "\xE2\x82", {R}},
    {"four-byte sequence cut by the end", "\xF0\x9F\x98", {R}},
    {"sequence cut by ASCII", "\xE2\x82" "a", {R, u'a'}},
    {"sequence cut by a new lead byte", "\xE2\xC3\xA9", {R, u'\u00E9'}},
    {"a good character after a bad one", "\xFF\xE2\x82\xAC", {R, u'\u20AC'}},
};
// clang-format on

TEST(Unicode, DecodesUtf8AndReplacesEachIllFormedStretch) {
  for (const Decoding& c : kDecodings) {
    const std::u16string got = utf16_from_utf8(c.bytes);
    EXPECT_EQ(got, c.text) << c.name;
    // No input in the table holds a NUL byte, so any U+0000 in the result was made by the decoder.
    EXPECT_EQ(got.find(u'\0'), std::u16string::npos) << c.name << ": a NUL the input did not have";
  }
}

// Every single byte and every pair of bytes: nothing but a NUL byte gives U+0000, and the
// result never holds an unpaired surrogate.
TEST(Unicode, NoInputGivesANulOrALoneSurrogate) {
  // a starts at 1 because a lone NUL byte rightly decodes to U+0000. A b of 0 stands for the
  // single byte a, so 255 × 256 = 65280 inputs cover every single byte and every pair without a
  // NUL.
  for (int a = 1; a < 256; ++a)
    for (int b = 0; b < 256; ++b) {
      std::string bytes{char(a)};
      if (b) bytes += char(b);
      const std::u16string text = utf16_from_utf8(bytes);
      ASSERT_FALSE(text.empty());
      ASSERT_EQ(text.find(u'\0'), std::u16string::npos) << a << " " << b;
      for (size_t i = 0; i < text.size(); ++i) {
        // High surrogates are 0xD800 to 0xDBFF and low ones are 0xDC00 to 0xDFFF.
        const bool high = text[i] >= 0xD800 && text[i] < 0xDC00, low = text[i] >= 0xDC00 && text[i] < 0xE000;
        ASSERT_FALSE(low) << a << " " << b;
        if (!high) continue;
        // A high surrogate must be followed by a low one, and ++i skips that partner. Any low
        // surrogate met at the top of the loop is therefore unpaired.
        ASSERT_TRUE(i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) << a << " " << b;
        ++i;
      }
    }
}

TEST(Unicode, EncodesUtf16AndReplacesLoneSurrogates) {
  struct Encoding {
    const char* name;
    std::u16string text;
    std::string bytes;
  };
  // clang-format off
  const Encoding cases[] = {
      {"every length", u"a\u00E9\u20AC\U0001F600", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"lone high surrogate before ASCII", {0xD800, u'a'}, "\xEF\xBF\xBD" "a"},
      {"lone high surrogate at the end", {u'a', 0xDBFF}, "a\xEF\xBF\xBD"},
      {"lone low surrogate", {0xDC00, u'a'}, "\xEF\xBF\xBD" "a"},
      {"two high surrogates, then a pair", {0xD83D, 0xD83D, 0xDE00}, "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
  };
  // clang-format on
  for (const Encoding& c : cases) EXPECT_EQ(utf8_from_utf16(c.text.c_str()), c.bytes) << c.name;
  EXPECT_EQ(utf8_from_utf16(nullptr), "");
}

TEST(Unicode, WellFormedTextSurvivesTheRoundTrip) {
  // Mixes characters of every UTF-8 length, including U+10FFFF, the highest code point, so both
  // directions handle each length.
  const std::u16string text = u"quorvane J\u00FCrgen \u65E5\u672C \U0001F600 \U0010FFFF";
  EXPECT_EQ(utf16_from_utf8(utf8_from_utf16(text.c_str())), text);
}

}  // namespace
