// runtime/platform/scan_codes.h — the keys by name, as the keyboard numbers them.
//
// Every key query of the runtime (key_pushed, key_released, keyboard_sample) takes a PC
// set-1 scan code: the number the key's make code has on a PC keyboard, whatever the layout
// prints on it. Keys that send an E0 prefix (the right-hand Ctrl and Alt, the arrows and the
// block above them, keypad Enter and /) are their code | 0x80. The platform layers translate
// their own key numbers (SDL's USB usages, the browser's KeyboardEvent.code) to these; the show,
// the scripted user and the tests name keys only through this table.
#pragma once

namespace scan {

inline constexpr int kEscape = 0x01;
inline constexpr int kDigit1 = 0x02, kDigit2 = 0x03, kDigit3 = 0x04, kDigit4 = 0x05, kDigit5 = 0x06;
inline constexpr int kDigit6 = 0x07, kDigit7 = 0x08, kDigit8 = 0x09, kDigit9 = 0x0A, kDigit0 = 0x0B;
inline constexpr int kMinus = 0x0C, kEquals = 0x0D, kBackspace = 0x0E, kTab = 0x0F;
inline constexpr int kQ = 0x10, kW = 0x11, kE = 0x12, kR = 0x13, kT = 0x14;
inline constexpr int kY = 0x15, kU = 0x16, kI = 0x17, kO = 0x18, kP = 0x19;
inline constexpr int kLeftBracket = 0x1A, kRightBracket = 0x1B, kEnter = 0x1C, kLeftCtrl = 0x1D;
inline constexpr int kA = 0x1E, kS = 0x1F, kD = 0x20, kF = 0x21, kG = 0x22;
inline constexpr int kH = 0x23, kJ = 0x24, kK = 0x25, kL = 0x26;
inline constexpr int kSemicolon = 0x27, kApostrophe = 0x28, kGrave = 0x29, kLeftShift = 0x2A;
inline constexpr int kBackslash = 0x2B;
inline constexpr int kZ = 0x2C, kX = 0x2D, kC = 0x2E, kV = 0x2F, kB = 0x30, kN = 0x31, kM = 0x32;
inline constexpr int kComma = 0x33, kPeriod = 0x34, kSlash = 0x35, kRightShift = 0x36;
inline constexpr int kKeypadMultiply = 0x37, kLeftAlt = 0x38, kSpace = 0x39, kCapsLock = 0x3A;
inline constexpr int kF1 = 0x3B, kF2 = 0x3C, kF3 = 0x3D, kF4 = 0x3E, kF5 = 0x3F;
inline constexpr int kF6 = 0x40, kF7 = 0x41, kF8 = 0x42, kF9 = 0x43, kF10 = 0x44;
inline constexpr int kNumLock = 0x45, kScrollLock = 0x46;
inline constexpr int kKeypad7 = 0x47, kKeypad8 = 0x48, kKeypad9 = 0x49, kKeypadMinus = 0x4A;
inline constexpr int kKeypad4 = 0x4B, kKeypad5 = 0x4C, kKeypad6 = 0x4D, kKeypadPlus = 0x4E;
inline constexpr int kKeypad1 = 0x4F, kKeypad2 = 0x50, kKeypad3 = 0x51;
inline constexpr int kKeypad0 = 0x52, kKeypadPeriod = 0x53;
inline constexpr int kNonUsBackslash = 0x56;  // the extra key beside left Shift on ISO keyboards
inline constexpr int kF11 = 0x57, kF12 = 0x58;

// E0-prefixed keys.
inline constexpr int kKeypadEnter = 0x9C, kRightCtrl = 0x9D, kKeypadDivide = 0xB5, kRightAlt = 0xB8;
inline constexpr int kHome = 0xC7, kUp = 0xC8, kPageUp = 0xC9, kLeft = 0xCB, kRight = 0xCD;
inline constexpr int kEnd = 0xCF, kDown = 0xD0, kPageDown = 0xD1, kInsert = 0xD2, kDelete = 0xD3;
inline constexpr int kLeftWindows = 0xDB, kRightWindows = 0xDC, kMenu = 0xDD;

}  // namespace scan
