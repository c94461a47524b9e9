// runtime/platform/unicode.h — the window systems' UTF-8 and the runtime's UTF-16.
//
// Text reaches the platform layers as UTF-8 (SDL's text input, the browser's key names) and
// leaves them as UTF-8 (window titles, message boxes); the runtime and the show hold UTF-16.
// Both directions are total: ill-formed input never ends the conversion and never produces a
// NUL that was not in the input. Each ill-formed stretch becomes one U+FFFD REPLACEMENT
// CHARACTER, cut as the Unicode standard recommends (its "maximal subparts", as browsers'
// decoders do): a stray continuation byte, an overlong form (C0 AF, E0 80 AF), an encoded
// surrogate (ED A0 80), a value past U+10FFFF (F4 90 80 80), a lead byte F5..FF, and a sequence
// cut short, by another lead byte or by the end of the text, each give U+FFFD; the byte that cut
// a sequence short starts afresh. Lone surrogates in UTF-16 become U+FFFD too.
#pragma once

#include <string>
#include <string_view>

namespace platform {

std::u16string utf16_from_utf8(std::string_view text);
std::string utf8_from_utf16(const char16_t* text);  // null: ""

}  // namespace platform
