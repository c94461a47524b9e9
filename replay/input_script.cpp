// Parser of the scripted user's text (see input_script.h).
#include "replay/input_script.h"

#include <algorithm>
#include <cstdio>

#include "runtime/platform/scan_codes.h"

namespace replay {
namespace {

// Named keys (lower case) to PC set-1 scan codes and the character the key types.
struct NamedKey {
  const char* name;
  int scan_code;
  char16_t text;
};
constexpr NamedKey kNamedKeys[] = {
    {"escape", scan::kEscape, 0},  {"esc", scan::kEscape, 0},      {"backspace", scan::kBackspace, 0},
    {"tab", scan::kTab, 0},        {"return", scan::kEnter, 0},    {"enter", scan::kEnter, 0},
    {"ctrl", scan::kLeftCtrl, 0},  {"shift", scan::kLeftShift, 0}, {"alt", scan::kLeftAlt, 0},
    {"space", scan::kSpace, u' '}, {"f1", scan::kF1, 0},           {"f2", scan::kF2, 0},
    {"f3", scan::kF3, 0},          {"f4", scan::kF4, 0},           {"f5", scan::kF5, 0},
    {"f6", scan::kF6, 0},          {"f7", scan::kF7, 0},           {"f8", scan::kF8, 0},
    {"f9", scan::kF9, 0},          {"f10", scan::kF10, 0},         {"f11", scan::kF11, 0},
    {"f12", scan::kF12, 0},        {"home", scan::kHome, 0},       {"up", scan::kUp, 0},
    {"pageup", scan::kPageUp, 0},  {"left", scan::kLeft, 0},       {"right", scan::kRight, 0},
    {"end", scan::kEnd, 0},        {"down", scan::kDown, 0},       {"pagedown", scan::kPageDown, 0},
    {"insert", scan::kInsert, 0},  {"delete", scan::kDelete, 0},
};

// Keys that type one character (US layout, no Shift), by that character.
struct CharKey {
  char c;
  int scan_code;
};
constexpr CharKey kCharKeys[] = {
    {'1', scan::kDigit1},     {'2', scan::kDigit2},    {'3', scan::kDigit3},      {'4', scan::kDigit4},
    {'5', scan::kDigit5},     {'6', scan::kDigit6},    {'7', scan::kDigit7},      {'8', scan::kDigit8},
    {'9', scan::kDigit9},     {'0', scan::kDigit0},    {'-', scan::kMinus},       {'=', scan::kEquals},
    {'q', scan::kQ},          {'w', scan::kW},         {'e', scan::kE},           {'r', scan::kR},
    {'t', scan::kT},          {'y', scan::kY},         {'u', scan::kU},           {'i', scan::kI},
    {'o', scan::kO},          {'p', scan::kP},         {'[', scan::kLeftBracket}, {']', scan::kRightBracket},
    {'a', scan::kA},          {'s', scan::kS},         {'d', scan::kD},           {'f', scan::kF},
    {'g', scan::kG},          {'h', scan::kH},         {'j', scan::kJ},           {'k', scan::kK},
    {'l', scan::kL},          {';', scan::kSemicolon}, {'\'', scan::kApostrophe}, {'`', scan::kGrave},
    {'\\', scan::kBackslash}, {'z', scan::kZ},         {'x', scan::kX},           {'c', scan::kC},
    {'v', scan::kV},          {'b', scan::kB},         {'n', scan::kN},           {'m', scan::kM},
    {',', scan::kComma},      {'.', scan::kPeriod},    {'/', scan::kSlash},       {' ', scan::kSpace},
};

char lower(char c) {
  return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// The key that types `c`; an upper-case letter is its letter key (the show lowers what it reads,
// and a Shift press would clear its typed word).
int key_for_char(char c) {
  for (const CharKey& k : kCharKeys)
    if (k.c == lower(c)) return k.scan_code;
  return -1;
}

bool is_space(char c) {
  return c == ' ' || c == '\t';
}

std::string_view next_word(std::string_view& rest) {
  size_t i = 0;
  while (i < rest.size() && is_space(rest[i])) ++i;
  size_t j = i;
  while (j < rest.size() && !is_space(rest[j])) ++j;
  const std::string_view word = rest.substr(i, j - i);
  rest = rest.substr(j);
  return word;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && (is_space(s.back()) || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Seconds as digits with up to 6 decimals, turned into the first frame at or after that time
// exactly: ceil(units * 60 / 10^decimals).
bool parse_time(std::string_view word, int& frame) {
  // `units` collects every digit with the point dropped, and `scale` is 10^decimals. For "1.5"
  // that gives units 15 and scale 10, so frame = (15 * 60 + 9) / 10 = 90. For "0.01" it gives (60
  // + 99) / 100 = 1.
  int64_t units = 0, scale = 1;
  int integer_digits = 0, decimals = 0;
  bool point = false;
  for (char c : word) {
    if (c == '.' && !point) {
      point = true;
    } else if (c >= '0' && c <= '9') {
      // At most 5 integer and 6 decimal digits are allowed, so `units` stays below 10^11 and the
      // multiplication by the frame rate cannot overflow int64.
      if (point ? ++decimals > 6 : ++integer_digits > 5) return false;
      units = units * 10 + (c - '0');
      if (point) scale *= 10;
    } else {
      return false;
    }
  }
  // An empty word and a lone "." are rejected here, while "5." and ".5" both pass.
  if (integer_digits == 0 && decimals == 0) return false;
  // The comparison is made in scaled units, so "86400.000001" is rejected and exactly 86400 is
  // accepted.
  if (units > int64_t(kScriptMaxSeconds) * scale) return false;
  frame = int((units * kScriptFramesPerSecond + scale - 1) / scale);
  return true;
}

bool parse_int(std::string_view word, int low, int high, int& value) {
  // At most 6 digits are read and no sign is taken, so `v` cannot overflow before the range check.
  if (word.empty() || word.size() > 6) return false;
  int v = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v < low || v > high) return false;
  value = v;
  return true;
}

// At most 40 bytes are echoed, with control and non-ASCII bytes shown as \xNN and "..." added when
// the text is cut, so a message stays one printable line.
std::string quoted(std::string_view s) {
  std::string out = "\"";
  for (char c : s.substr(0, 40)) {
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(c));
      out += hex;
    } else {
      out += c;
    }
  }
  if (s.size() > 40) out += "...";
  return out + "\"";
}

// Frame of each key's latest scripted press, so that a key typed twice in a row gets one frame
// up in between and both presses are seen (a key held over two samples is one press).
struct LastPress {
  int frame[256];
  LastPress() {
    // -10 stands for "never pressed", far enough below frame 0 that no press can fall within a
    // frame of it.
    for (int& f : frame) f = -10;
  }
};

// Reads one trimmed, non-comment line as time, action and arguments, then appends to `script`. On
// failure it fills `message` and returns false, and the caller records the line number.
bool parse_line(std::string_view line, InputScript& script, LastPress& last, std::string& message) {
  std::string_view rest = line;
  const std::string_view time = next_word(rest);
  int frame = 0;
  if (!parse_time(time, frame)) {
    message = "expected a time in seconds (such as 1.5, at most 86400), not " + quoted(time);
    return false;
  }
  const std::string_view action = next_word(rest);
  if (action == "key") {
    const std::string_view name = next_word(rest);
    int code = 0;
    char16_t text = 0;
    if (name.empty()) {
      message = "key needs a key name";
      return false;
    }
    if (!input_script_key(name, code, text)) {
      message = "unknown key name " + quoted(name);
      return false;
    }
    if (!trim(rest).empty()) {
      message = "unexpected " + quoted(trim(rest)) + " after the key name";
      return false;
    }
    script.keys.push_back({frame, code, text});
    // A single key press also counts for the spacing of later typed text on that key.
    last.frame[code] = frame;
  } else if (action == "type") {
    const std::string_view text = trim(rest);
    if (text.empty()) {
      message = "type needs the text to type";
      return false;
    }
    for (char c : text) {
      const int code = key_for_char(c);
      if (code < 0) {
        message =
            "cannot type " + quoted(std::string_view(&c, 1)) + " (letters, digits, space and US punctuation)";
        return false;
      }
      // A press within one frame of the same key's last press is moved to two frames after it,
      // leaving a released frame in between. Typing "aa" at frame 90 gives 90 for the first 'a';
      // the second would land on 91, so it moves to 92. Later characters continue from the moved
      // frame.
      if (last.frame[code] >= frame - 1 && last.frame[code] <= frame + 1) frame = last.frame[code] + 2;
      // The typed character keeps its case: "Q" presses the Q key and types 'Q'. input_script_key
      // instead lowers the character.
      script.keys.push_back({frame, code, char16_t(static_cast<unsigned char>(c))});
      last.frame[code] = frame;
      frame += 1;
    }
  } else if (action == "move") {
    ScriptMove move;
    move.frame = frame;
    const std::string_view x = next_word(rest), y = next_word(rest);
    if (!parse_int(x, 0, 799, move.x) || !parse_int(y, 0, 639, move.y)) {
      message =
          "move needs X (0..799) and Y (0..639), not " + quoted(trim(line.substr(line.find("move") + 4)));
      return false;
    }
    if (!trim(rest).empty()) {
      message = "unexpected " + quoted(trim(rest)) + " after the position";
      return false;
    }
    script.moves.push_back(move);
  } else {
    message = "unknown action " + quoted(action) + " (key, type or move)";
    return false;
  }
  return true;
}

}  // namespace

// A one-character name goes through the character table, so every unshifted US key is accepted by
// its character. A lone space is refused, so that key is reached only by the name Space.
bool input_script_key(std::string_view name, int& scan_code, char16_t& text) {
  if (name.size() == 1) {
    const int code = key_for_char(name[0]);
    if (code < 0 || name[0] == ' ') return false;
    scan_code = code;
    // The text is lowered, so "Q" and "q" both type 'q'.
    text = char16_t(lower(name[0]));
    return true;
  }
  // No table name is longer than 12 characters, so longer names are rejected before the lowered
  // copy is built.
  if (name.size() > 12) return false;
  std::string lowered;
  for (char c : name) lowered += lower(c);
  for (const NamedKey& k : kNamedKeys) {
    if (lowered == k.name) {
      scan_code = k.scan_code;
      text = k.text;
      return true;
    }
  }
  return false;
}

// Every line is counted, blank and comment lines included, so `error.line` matches the line in the
// file. The first bad line empties `script` and ends the parse.
bool input_script_parse(std::string_view text, InputScript& script, ScriptError& error) {
  script = {};
  error = {};
  LastPress last;
  int number = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view raw = text.substr(0, end);
    // A last line without '\n' still parses: npos takes the rest of the text and ends the loop.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++number;
    const std::string_view line = trim(raw);
    if (line.empty() || line.front() == '#') continue;
    // A NUL byte is rejected as an error instead of being treated as an end of the text.
    if (line.find('\0') != std::string_view::npos) {
      error = {number, "the line holds a NUL byte"};
    } else if (!parse_line(line, script, last, error.message)) {
      error.line = number;
    }
    // `error` was cleared at the start, so `line` becomes nonzero only after a failure on a line
    // numbered from 1.
    if (error.line) {
      script = {};
      return false;
    }
  }
  // Lines may list times out of order, so the lists are sorted by frame only. stable_sort keeps
  // file order among equal frames, and the spacing of repeated presses already followed file
  // order.
  const auto by_frame = [](const auto& a, const auto& b) { return a.frame < b.frame; };
  std::stable_sort(script.keys.begin(), script.keys.end(), by_frame);
  std::stable_sort(script.moves.begin(), script.moves.end(), by_frame);
  return true;
}

}  // namespace replay
