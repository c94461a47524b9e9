// show/frame_pacing.h — the frame loop's pacing and its two small counters: the frame timer,
// the frames-a-second counter of the debug panel and the one-shot key test.
//
// The frame timer keeps an absolute schedule: frame n after a restart is due at
// start + n * period ms (rounded), so rounding never accumulates, and a frame that ends after
// its due time restarts the schedule from the present instead of catching up. It reads the
// clock and sleeps after the frame is shown; the counter and the key test read only what they
// are given, and keep their values in records that the show's state holds.
#pragma once

#include <cstdint>

#include "runtime/input/input.h"

struct FrameTimer;
struct FrameTimerOperations {
  int (*set_rate)(FrameTimer* timer, int rate);
  int (*get_rate)(FrameTimer* timer);
  int (*get_count)(FrameTimer* timer);
  int (*wait)(FrameTimer* timer);
};
struct FrameTimer {
  const FrameTimerOperations* operations;
  FrameTimer* self;
  int32_t count;  // frames since the schedule last restarted
  float period;   // ms per frame = 1000 / rate
  int32_t start;  // clock (ms) when the schedule last restarted
  int32_t last;   // clock (ms) of the previous wait
  int32_t rate;   // frames per second, 1..200
};

FrameTimer* frame_timer_new();  // rate 30; null when memory runs out
void frame_timer_free(FrameTimer* timer);
int frame_timer_set_rate(FrameTimer* timer, int rate);  // 0, or -1 outside 1..200 (unchanged)
int frame_timer_get_rate(FrameTimer* timer);            // -1 for null
int frame_timer_get_count(FrameTimer* timer);           // -1 for null
int frame_timer_wait(FrameTimer* timer);                // ms since the previous wait; 0 for null

// Frames per second over the last full second, counted at the frame's clock reading `now_ms`;
// call once per drawn panel frame. The frame that closes a second is counted in neither.
struct FpsCounter {
  int32_t window_start = 0, frames_in_window = 0, frames_per_second = 0;
};
int fps_counter(FpsCounter& counter, uint32_t now_ms);

// 1 on the first frame in which the key is down, then 0 until a frame has seen it up again.
struct KeyLatches {
  uint8_t latched[256] = {};
};
int key_hit_once(KeyLatches& latches, const FrameKeys& keys, int scan_code);
