/*
 * Implements the frame timer's absolute schedule, the debug panel's frames-a-second counter and
 * the one-shot key test. A timer from frame_timer_new carries its operations table and self
 * pointer. Each frame_timer_wait counts a frame, then either sleeps until that frame's due time or
 * restarts the schedule when the frame is late. The counter and the key test keep state only in
 * the records the caller passes.
 */
#include "show/frame_pacing.h"

#include <cmath>
#include <new>

#include "runtime/input/input.h"

namespace {

// Timer clock: a reading of 0 is taken as 1 so that a stored time is never 0.
int32_t timer_clock() {
  const uint32_t now = clock_ms();
  return int32_t(now == 0 ? 1 : now);
}

constexpr FrameTimerOperations kOperations = {frame_timer_set_rate, frame_timer_get_rate,
                                              frame_timer_get_count, frame_timer_wait};

}  // namespace

FrameTimer* frame_timer_new() {
  auto* timer = new (std::nothrow) FrameTimer{};
  if (!timer) return nullptr;
  timer->operations = &kOperations;
  timer->self = timer;
  timer->count = 0;
  timer->rate = 30;
  // With period 1000/30, frame 3 is due at start + 100.
  timer->period = 1000.0f / 30;
  timer->start = timer->last = timer_clock();
  return timer;
}

void frame_timer_free(FrameTimer* timer) {
  delete timer;
}

int frame_timer_set_rate(FrameTimer* timer, int rate) {
  if (!timer || rate < 1 || rate > 200) return -1;
  timer->count = 0;
  timer->rate = rate;
  timer->period = 1000.0f / float(rate);
  return 0;
}

int frame_timer_get_rate(FrameTimer* timer) {
  return timer ? timer->rate : -1;
}
int frame_timer_get_count(FrameTimer* timer) {
  return timer ? timer->count : -1;
}

int frame_timer_wait(FrameTimer* timer) {
  if (!timer) return 0;
  timer->count += 1;
  const int32_t now = timer_clock();
  const int32_t elapsed = now - timer->last;
  timer->last = now;
  // Due time of this frame on the absolute schedule, rounded to the nearest ms (ties to even).
  const int64_t target = std::llrint(double(timer->count) * double(timer->period) + double(timer->start));
  // Example: start 1000, rate 30, count 3 gives target 1100; a reading of 1090 sleeps 10 ms, while
  // 1105 resets count and start without sleeping.
  if (now <= target) {
    delay_ms(int(target - now));
  } else {
    timer->count = 0;
    timer->start = timer_clock();
  }
  return elapsed;
}

int fps_counter(FpsCounter& fps, uint32_t now_ms) {
  const int32_t now = int32_t(now_ms);
  // The frame that closes the second stores the tally without adding itself.
  if (now - fps.window_start > 1000) {
    fps.frames_per_second = fps.frames_in_window;
    fps.frames_in_window = 0;
    fps.window_start = now;
  } else {
    fps.frames_in_window += 1;
  }
  return fps.frames_per_second;
}

int key_hit_once(KeyLatches& latches, const FrameKeys& keys, int scan_code) {
  if (scan_code < 0 || scan_code > 255) return 0;
  uint8_t& latched = latches.latched[scan_code];
  // The latch stays set while the key is held, so only the first down frame returns 1.
  if (keys.down[size_t(scan_code)]) {
    if (latched) return 0;
    latched = 1;
    return 1;
  }
  latched = 0;
  return 0;
}
