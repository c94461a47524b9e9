// The intro's command line (see cli_options.h).
#include "capture/cli_options.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/support/number_syntax.h"

namespace capture {
namespace {

// Accepts only values above 0 and at most kMaxSeconds; the negated comparison also refuses NaN. On
// refusal `seconds` keeps its old value.
bool parse_seconds(const char* text, double& seconds) {
  double value = 0;
  if (!number_syntax::parse_decimal(text, value) || !(value > 0.0) || value > kMaxSeconds) return false;
  seconds = value;
  return true;
}

// A decimal frame number of at most 8 digits.
bool parse_frame(const char*& p, int& frame) {
  // Reads digits up to the first non-digit and leaves `p` there for the caller. The cap of 8
  // digits keeps `value` at most 99,999,999, so the int cannot overflow. Having no digits at all
  // is a refusal.
  int digits = 0;
  int value = 0;
  while (*p >= '0' && *p <= '9') {
    if (++digits > 8) return false;
    value = value * 10 + (*p++ - '0');
  }
  frame = value;
  return digits > 0;
}

// What the options given ask for, before their combinations are checked.
struct Seen {
  // Presence flags per option. `--video` and `--input` have none; their presence is seen later as
  // a non-empty path.
  bool help = false, version = false, bench = false, sync_report = false, capture = false, seconds = false,
       frames = false;
};

// These wrappers give both parsed options the common signature that Option::parse expects.
bool parse_seconds_into(const char* value, CliOptions& o) {
  return parse_seconds(value, o.seconds);
}
bool parse_frames_into(const char* value, CliOptions& o) {
  return cli_parse_frames(value, o.frame_ranges);
}

// One option: its names, the flag it sets, and what it does with the value that follows it, if
// one does: keeps it as given (`text`) or parses it (`parse`, refused with `refusal`).
struct Option {
  const char* name;
  const char* alias;
  // Null for options whose presence is judged by the stored text alone.
  bool Seen::*flag;
  std::string CliOptions::*text = nullptr;
  bool (*parse)(const char* value, CliOptions& o) = nullptr;
  const char* refusal = nullptr;
  // An option with neither a text field nor a parser is a bare switch, so the next argument is
  // never consumed for it.
  bool takes_value() const { return text || parse; }
};

// Every entry with a parser also has a refusal, which cli_parse relies on when it builds its
// error.
const Option kOptions[] = {
    {"--help", "-h", &Seen::help},
    {"--version", nullptr, &Seen::version},
    {"--bench", nullptr, &Seen::bench},
    {"--sync-report", nullptr, &Seen::sync_report},
    {"--capture", nullptr, &Seen::capture, &CliOptions::capture_dir},
    {"--video", nullptr, nullptr, &CliOptions::video_path},
    {"--input", nullptr, nullptr, &CliOptions::input_path},
    {"--seconds", nullptr, &Seen::seconds, nullptr, parse_seconds_into,
     "--seconds needs a number of seconds above 0 and at most 86400"},
    {"--frames", nullptr, &Seen::frames, nullptr, parse_frames_into,
     "--frames needs frame numbers and ranges such as 0,600,2400-2410"},
};

// Matches whole arguments only, so a form such as `--seconds=5` is reported as an unknown option.
const Option* find_option(const char* argument) {
  for (const Option& option : kOptions)
    if (!std::strcmp(argument, option.name) || (option.alias && !std::strcmp(argument, option.alias)))
      return &option;
  return nullptr;
}

}  // namespace

const char* cli_usage() {
  return "usage: quorvane-intro [--sync-report] run the intro (Escape ends it)\n"
         "       quorvane-intro --capture DIR [--seconds N] [--input FILE] [--frames LIST] [--video "
         "OUT.mp4]\n"
         "       quorvane-intro --video OUT.mp4 [--seconds N] [--input FILE]\n"
         "       quorvane-intro --bench [--seconds N] [--input FILE]\n"
         "       quorvane-intro --help | --version\n"
         "  --capture DIR   run the show on a virtual clock (60 frames per second, nothing sleeps) and\n"
         "                  write DIR/frame_NNNNNN.png, DIR/audio.wav and DIR/frames.txt\n"
         "  --seconds N     length of a capture (default 10) or benchmark (default 60)\n"
         "  --input FILE    script the user: lines 'SECONDS key NAME', 'SECONDS type TEXT',\n"
         "                  'SECONDS move X Y'; '#' starts a comment\n"
         "  --frames LIST   write only these frames' pictures, e.g. 0,600,2400-2410\n"
         "  --video OUT.mp4 encode frames and sound with ffmpeg (H.264 + AAC, 60 fps) instead of PNGs\n"
         "  --bench         run on the virtual clock as fast as possible and print frame times\n"
         "  --sync-report   after the live show, print how late the screen was against the sound\n";
}

// Stores each item as a first,last pair: "0,600,2400-2410" becomes {0,0,600,600,2400,2410}. An
// empty string, a trailing comma or a descending range like 5-3 fails. On failure `ranges` may
// hold the pairs read before the bad item.
bool cli_parse_frames(const std::string& text, std::vector<int>& ranges) {
  ranges.clear();
  const char* p = text.c_str();
  while (true) {
    int first = 0, last = 0;
    if (!parse_frame(p, first)) return false;
    last = first;
    if (*p == '-') {
      ++p;
      if (!parse_frame(p, last) || last < first) return false;
    }
    ranges.push_back(first);
    ranges.push_back(last);
    if (*p == '\0') return true;
    // Anything but a comma after an item, such as a space, is a refusal.
    if (*p++ != ',') return false;
  }
}

// Checks each pair in turn, so overlapping or unsorted ranges are fine. An empty list matches no
// frame.
bool cli_frame_listed(const std::vector<int>& ranges, int frame) {
  for (size_t i = 0; i + 1 < ranges.size(); i += 2)
    if (frame >= ranges[i] && frame <= ranges[i + 1]) return true;
  return false;
}

bool cli_parse(int argc, const char* const* argv, CliOptions& o, std::string& error) {
  // Starts from defaults so nothing from an earlier call survives. A repeated option simply
  // overwrites the earlier value.
  o = {};
  Seen seen;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    const Option* option = find_option(a);
    if (!option) {
      error = std::string(a[0] == '-' ? "unknown option '" : "unexpected argument '") + a + "'";
      return false;
    }
    if (option->flag) seen.*option->flag = true;
    if (!option->takes_value()) continue;
    // A value never starts with "--": `--capture --help` is a missing folder, not a folder
    // named "--help". (A path that starts with dashes can be given as ./--name.)
    if (i + 1 >= argc || argv[i + 1][0] == '\0' || std::strncmp(argv[i + 1], "--", 2) == 0) {
      error = std::string("option ") + a + " needs a value";
      return false;
    }
    const char* value = argv[++i];
    // A text option stores the raw value; a parsed option writes its own fields through its parser
    // instead.
    if (option->text) o.*option->text = value;
    if (option->parse && !option->parse(value, o)) {
      error = std::string(option->refusal) + ", not '" + value + "'";
      return false;
    }
  }
  o.sync_report = seen.sync_report;
  o.frames_given = seen.frames;
  // Help wins over version, and both win over every other option. Combinations are not checked in
  // these two cases, so `--help --bench --capture x` still asks for help.
  if (seen.help) {
    o.mode = CliMode::kHelp;
    return true;
  }
  if (seen.version) {
    o.mode = CliMode::kVersion;
    return true;
  }
  // `--video` alone counts as a capture even without `--capture`.
  const bool captures = seen.capture || !o.video_path.empty();
  if (o.sync_report && (seen.bench || captures)) {
    error = "--sync-report measures the live show; it cannot be combined with --capture, --video or --bench";
    return false;
  }
  if (seen.bench && captures) {
    error = "--bench cannot be combined with --capture or --video";
    return false;
  }
  if (!seen.bench && !captures) {
    if (seen.seconds || !o.input_path.empty() || o.frames_given) {
      error = "--seconds, --input and --frames need --capture, --video or --bench";
      return false;
    }
    // The mode stays the one that the reset of `o` gave it.
    return true;  // the plain run
  }
  if (o.frames_given && (seen.bench || !o.video_path.empty())) {
    error = "--frames chooses the PNGs of a capture; it cannot be combined with --video or --bench";
    return false;
  }
  o.mode = seen.bench ? CliMode::kBench : CliMode::kCapture;
  // An explicit --seconds is kept. Otherwise the default depends on whether this is a benchmark or
  // a capture.
  if (!seen.seconds) o.seconds = seen.bench ? kBenchDefaultSeconds : kCaptureDefaultSeconds;
  // As the capture counts its frames: the nearest whole frame at 60 a second.
  if (!seen.bench && o.seconds * 60 + 0.5 >= double(kMaxCaptureFrames) + 1) {
    // 160 bytes hold the fixed text plus two formatted numbers; snprintf truncates rather than
    // overflows if they are longer.
    char text[160];
    std::snprintf(
        text, sizeof text,
        "--seconds: a capture holds at most %.1f s (its sound file, a WAV, cannot hold more), not %g",
        std::floor(kMaxCaptureFrames / 6.0) / 10.0, o.seconds);
    error = text;
    return false;
  }
  return true;
}

}  // namespace capture
