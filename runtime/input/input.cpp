/*
 * Keeps one process-wide keyboard and one clock, each reading the platform unless a source was
 * installed with key_use_source or clock_use_source. key_start marks the keyboard created. The
 * next key_examine acquires it, clears its states, samples it and folds the sample into KeyStates.
 * key_pushed, key_released and key_typed_char answer from those states, and only while the
 * keyboard is acquired. A failed sample drops back to created, so the next good sample starts from
 * clear states. clock_ms counts from its first reading after start-up or after clock_use_source,
 * and window_event serves runtime events before platform messages.
 */
#include "runtime/input/input.h"

#include <cstring>

#include "runtime/platform/scan_codes.h"
#include "runtime/window/window.h"

namespace {

struct Keyboard {
  int device = 0;  // 0 none, 1 created (acquire at next examine), 2 acquired and sampled
  KeyStates keys;
  KeyboardSource source;
};
Keyboard keyboard;

bool sample_keys(uint8_t raw[256]) {
  return keyboard.source.sample ? keyboard.source.sample(keyboard.source.context, raw)
                                : platform::keyboard_sample(raw);
}

struct Clock {
  uint64_t ticks_per_ms = 0;  // 0 = not started
  uint64_t start = 0;
  ClockSource source;
};
Clock clock_state;

// When a source supplies `now`, the frequency also comes from the source's field, so the two
// functions always describe the same counter.
uint64_t counter_now() {
  return clock_state.source.now ? clock_state.source.now(clock_state.source.context)
                                : platform::counter_now();
}
uint64_t counter_frequency() {
  return clock_state.source.now ? clock_state.source.frequency : platform::counter_frequency();
}

// Keypad keys type their digit whatever the layout and Num Lock say.
struct KeypadChar {
  int scan_code;
  char16_t c;
};
constexpr KeypadChar kKeypad[] = {
    {scan::kKeypad0, u'0'}, {scan::kKeypad1, u'1'}, {scan::kKeypad2, u'2'},      {scan::kKeypad3, u'3'},
    {scan::kKeypad4, u'4'}, {scan::kKeypad5, u'5'}, {scan::kKeypad6, u'6'},      {scan::kKeypad7, u'7'},
    {scan::kKeypad8, u'8'}, {scan::kKeypad9, u'9'}, {scan::kKeypadPeriod, u'.'}, {scan::kKeypadDivide, u'/'}};

// What the lowest released key types: a keypad key its fixed character, any other key the
// first character of what the layout makes of it.
std::u16string typed_char(const KeyStates& keys, std::u16string (*layout_text)(void*, int), void* context) {
  // Finds the lowest scan code in state 2: with codes 30 and 16 both just released, 16 wins, and
  // the keypad table is checked before the layout is asked.
  int code = 0;
  while (code < 256 && keys.states[code] != 2) ++code;
  if (code == 256) return {};
  for (const auto& k : kKeypad)
    if (k.scan_code == code) return std::u16string(1, k.c);
  const std::u16string text = layout_text(context, code);
  // An empty layout answer types nothing; a longer one keeps only its first char16_t unit.
  return text.empty() ? std::u16string() : text.substr(0, 1);
}

std::u16string platform_layout_text(void*, int scan_code) {
  return platform::keyboard_typed_text(scan_code);
}

std::u16string live_layout_text(void*, int scan_code) {
  return keyboard.source.typed_text ? keyboard.source.typed_text(keyboard.source.context, scan_code)
                                    : platform::keyboard_typed_text(scan_code);
}

struct EventRecord {
  uint64_t wparam = 0;
  int64_t lparam = 0;
};
// Per thread, so the parameters match the last window_event call made on the same thread.
thread_local EventRecord event_record;

}  // namespace

int key_start() {
  // Only moves 0 to 1; an already acquired keyboard keeps its states.
  if (keyboard.device == 0) keyboard.device = 1;
  return 1;
}

void key_stop() {
  keyboard.device = 0;
}

void KeyStates::take(const uint8_t raw[256]) {
  any_down = any_released = false;
  // Per key: down gives 1; up after 1 gives 2 for this one sample; up after 2 or 0 gives 0.
  // Samples down, down, up, up give 1, 1, 2, 0.
  for (int code = 0; code < 255; ++code) {  // code 255 is never sampled
    uint8_t& state = states[code];
    if (raw[code] & 0x80) {
      state = 1;
      any_down = true;
    } else if (state == 1) {
      state = 2;
      any_released = true;
    } else {
      state = 0;
    }
  }
}

FrameKeys frame_keys(const KeyStates& keys, std::u16string (*layout_text)(void*, int), void* context) {
  FrameKeys frame;
  for (int code = 0; code < 256; ++code) {
    frame.down[size_t(code)] = keys.states[code] == 1;
    frame.released[size_t(code)] = keys.states[code] == 2;
  }
  // A null layout function falls back to the platform's layout.
  frame.typed = typed_char(keys, layout_text ? layout_text : platform_layout_text, context);
  return frame;
}

int key_examine() {
  if (keyboard.device == 0) return 0;
  if (keyboard.device == 1) {
    // The first sample after key_start or after a failed sample starts from cleared states, so no
    // stale release shows up.
    keyboard.device = 2;
    keyboard.keys = KeyStates{};
  }
  uint8_t raw[256];
  if (!sample_keys(raw)) {
    // Back to created: until a sample succeeds, the queries answer 0, and the next success clears
    // the states again.
    keyboard.device = 1;
    return 0;
  }
  keyboard.keys.take(raw);
  return 1;
}

FrameKeys key_frame() {
  // An empty FrameKeys when the keyboard cannot be sampled.
  if (!key_examine()) return {};
  return frame_keys(keyboard.keys, live_layout_text, nullptr);
}

int key_pushed(int scan_code) {
  if (keyboard.device != 2) return 0;
  if (scan_code == -1) return keyboard.keys.any_down;
  return scan_code >= 0 && scan_code < 256 && keyboard.keys.states[scan_code] == 1;
}

int key_released(int scan_code) {
  if (keyboard.device != 2) return 0;
  if (scan_code == -1) return keyboard.keys.any_released;
  return scan_code >= 0 && scan_code < 256 && keyboard.keys.states[scan_code] == 2;
}

std::u16string key_typed_char() {
  if (keyboard.device != 2) return {};
  return typed_char(keyboard.keys, live_layout_text, nullptr);
}

uint32_t clock_ms() {
  if (clock_state.ticks_per_ms == 0) {
    // Integer division: a 60,000 Hz counter gives 60 ticks per ms.
    clock_state.ticks_per_ms = counter_frequency() / 1000;
    clock_state.start = counter_now();
    // ticks_per_ms stays 0, so every later call retries the counter before falling back to the
    // tick count.
    if (clock_state.ticks_per_ms == 0) return platform::tick_count_ms();  // no counter
  }
  // The uint32_t cast wraps the reading modulo 2^32 ms.
  return uint32_t((counter_now() - clock_state.start) / clock_state.ticks_per_ms);
}

void delay_ms(int ms) {
  if (clock_state.source.sleep)
    clock_state.source.sleep(clock_state.source.context, ms);
  else
    platform::sleep_ms(ms);
}

int window_event() {
  RuntimeEvent event;
  if (event_queue_take(&event)) {
    // Runtime events come first and clear the record, so the parameter getters read 0 for them.
    event_record = {};
    return event.code;
  }
  platform::Message message;
  if (!platform::message_take(&message)) return 0;
  // The message is dispatched to the window before its number is returned.
  window_dispatch(message);
  event_record = {message.wparam, message.lparam};
  return int(message.message);
}

uint64_t window_event_wparam() {
  return event_record.wparam;
}
int64_t window_event_lparam() {
  return event_record.lparam;
}

void key_use_source(const KeyboardSource* source) {
  keyboard.source = source ? *source : KeyboardSource{};
}

void clock_use_source(const ClockSource* source) {
  clock_state.source = source ? *source : ClockSource{};
  // Zero forces the next clock_ms to take the new frequency and start point, so it reads from 0.
  clock_state.ticks_per_ms = 0;
}
