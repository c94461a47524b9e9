/*
 * Converts text between UTF-8 and UTF-16 without ever stopping on bad input. utf16_from_utf8 reads
 * lead bytes through lead_of, checks each continuation against the allowed range and turns every
 * ill-formed stretch into U+FFFD. A byte that breaks a sequence is read again as a new start.
 * utf8_from_utf16 walks a NUL-terminated array, joins surrogate pairs and replaces lone surrogates
 * with U+FFFD.
 */
#include "runtime/platform/unicode.h"

#include <cstdint>

namespace platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The well-formed byte sequences (the Unicode standard's table 3-7): after the lead byte, the
// range the first continuation byte must fall in (the narrower ranges rule out overlong forms,
// surrogates and values past U+10FFFF), and how many continuation bytes follow in all.
struct Lead {
  uint8_t first_low, first_high;
  int continuations;
};
Lead lead_of(uint8_t byte) {
  if (byte >= 0xC2 && byte <= 0xDF) return {0x80, 0xBF, 1};
  if (byte == 0xE0) return {0xA0, 0xBF, 2};
  if (byte == 0xED) return {0x80, 0x9F, 2};
  if (byte >= 0xE1 && byte <= 0xEF) return {0x80, 0xBF, 2};
  if (byte == 0xF0) return {0x90, 0xBF, 3};
  if (byte == 0xF4) return {0x80, 0x8F, 3};
  if (byte >= 0xF1 && byte <= 0xF3) return {0x80, 0xBF, 3};
  return {0, 0, -1};  // 0x80..0xC1 and 0xF5..0xFF never start a character
}

void append_utf16(std::u16string& out, char32_t c) {
  if (c >= 0x10000) {
    // Splits a supplementary code point into a surrogate pair: U+1F600 gives 0xF600 after
    // subtracting 0x10000, whose top ten bits 0x3D give D83D and low ten bits 0x200 give DE00.
    out += char16_t(0xD800 + ((c - 0x10000) >> 10));
    out += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
  } else {
    out += char16_t(c);
  }
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

bool is_high_surrogate(char16_t c) {
  return c >= 0xD800 && c < 0xDC00;
}
bool is_low_surrogate(char16_t c) {
  return c >= 0xDC00 && c < 0xE000;
}

}  // namespace

std::u16string utf16_from_utf8(std::string_view text) {
  std::u16string out;
  size_t i = 0;
  while (i < text.size()) {
    const uint8_t byte = uint8_t(text[i++]);
    if (byte < 0x80) {
      out += char16_t(byte);
      continue;
    }
    const Lead lead = lead_of(byte);
    if (lead.continuations < 0) {
      append_utf16(out, kReplacement);
      continue;
    }
    // Keeps the lead byte's payload bits: the mask is 0x1F, 0x0F or 0x07 for one, two or three
    // continuations. For E2 82 AC this gives 0x02, then 0x82, then 0x20AC.
    char32_t c = byte & (0x3F >> lead.continuations);
    int taken = 0;
    for (; taken < lead.continuations && i < text.size(); ++taken) {
      const uint8_t next = uint8_t(text[i]);
      const uint8_t low = taken == 0 ? lead.first_low : 0x80, high = taken == 0 ? lead.first_high : 0xBF;
      if (next < low || next > high) break;  // not consumed: it starts afresh
      c = (c << 6) | (next & 0x3F);
      ++i;
    }
    // A sequence cut short by a bad byte or by the end of the text gives a single U+FFFD, however
    // many of its bytes were read.
    append_utf16(out, taken == lead.continuations ? c : kReplacement);
  }
  return out;
}

std::string utf8_from_utf16(const char16_t* text) {
  std::string out;
  if (!text) return out;
  for (; *text; ++text) {
    char32_t c = *text;
    // Reading text[1] stays in bounds because *text is not NUL, so at least the terminator follows
    // it.
    if (is_high_surrogate(*text) && is_low_surrogate(text[1])) {
      // D83D DE00 becomes 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[1] - 0xDC00);
      ++text;
    } else if (is_high_surrogate(*text) || is_low_surrogate(*text)) {
      c = kReplacement;
    }
    append_utf8(out, c);
  }
  return out;
}

}  // namespace platform
