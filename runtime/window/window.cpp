/*
 * Keeps the open native windows in a numbered table and turns their messages into runtime events
 * on a per-thread queue. window_open claims a slot, creates and places the platform window, gives
 * it the default icon, shows it, and only then marks the record created. window_dispatch looks the
 * window up under the table lock, copies what it needs, and runs the callback and the runtime
 * handling after the lock is released. Closing a window destroys it and erases its queued events
 * before its slot is freed.
 */
#include "runtime/window/window.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

#include "runtime/image/decoder.h"
#include "runtime/support/object_table.h"

namespace {

struct WindowRecord {
  platform::WindowId handle = 0;
  WindowCallback callback = nullptr;
  bool callback_covers_children = false;
  bool created = false;  // move and size events only for windows whose creation finished
  bool started_maximised_or_minimised = false;
  int pending_show_state = -1;
  // Kept so that a restore is reported only when the window leaves the minimised or maximised
  // state.
  int size_state = 0;  // last size message kind: 0 restored, 1 minimised, 2 maximised
  void (*size_listener)(platform::WindowId) = nullptr;
};

runtime::ObjectTable<WindowRecord, 16>& windows() {
  static runtime::ObjectTable<WindowRecord, 16> table;
  return table;
}

// The thread-wide callback of window_set_callback(-1).
struct ThreadCallback {
  WindowCallback callback = nullptr;
  bool covers_children = false;
};
// Thread-local, so a callback set with number -1 applies only to messages dispatched on the thread
// that set it.
thread_local ThreadCallback thread_callback;

// Thread-local: event_queue_take and event_queue_drop_window only see the calling thread's events.
thread_local std::deque<RuntimeEvent> events;

struct DefaultIcon {
  int width = 0, height = 0;
  std::vector<uint32_t> rgba;  // bytes R, G, B, A in memory order
};
// Not guarded by the table lock; it affects only windows opened after it is set.
DefaultIcon default_icon;

// Linear scan of the table; callers hold the table lock. A zero handle matches nothing without
// scanning.
int number_of(platform::WindowId handle) {
  int found = -1;
  if (handle == 0) return -1;
  windows().for_each([&](int number, WindowRecord& r) {
    if (r.handle == handle) found = number;
  });
  return found;
}

// Clamping the size keeps the position non-negative: on a 1920-wide display an 800-wide window
// goes to x = 560, and a 2500-wide window goes to x = 0.
void centre_on_desktop(platform::WindowId handle, int outer_width, int outer_height) {
  const int dw = platform::display_width(), dh = platform::display_height();
  platform::window_move(handle, (dw - std::min(dw, outer_width)) / 2, (dh - std::min(dh, outer_height)) / 2);
}

}  // namespace

int window_open(int number, int x, int y, int width, int height, const char16_t* title, uint32_t flags,
                platform::WindowId parent) {
  auto& table = windows();
  std::lock_guard lock(table.lock());
  // A fixed number that is already open is closed first, so the new window reuses the number.
  if (number >= 0) {
    if (table.find(number)) window_close(number);
  }
  const int n = table.claim(number, [](WindowRecord&) {});
  // A negative claim means no slot could be had.
  if (n < 0) return 0;

  // A plain window gets a caption; the show's popup flags leave it frameless.
  const bool only_runtime_bits =
      (flags & ~(kWindowCentreDesktop | kWindowCentreParent | kWindowNoControls | kWindowHidden)) == 0;
  // Strips the runtime bits that are not style bits (the low three, no-activate and hidden). For
  // example, flags of kWindowCentreDesktop alone count as only runtime bits and gain a caption,
  // while a popup bit without a caption makes the window borderless.
  uint32_t style = flags & ~uint32_t(0x7 | kWindowNoActivate | kWindowHidden);
  if (only_runtime_bits) style |= kWindowStyleCaption;
  platform::WindowStyle window_style;
  window_style.borderless = (style & kWindowStylePopup) && !(style & kWindowStyleCaption);
  window_style.hidden = (flags & kWindowHidden) != 0;

  const bool centred = flags & (kWindowCentreDesktop | kWindowCentreParent);
  // Either marker on x, or on y when the window is not centred, places the window at (0, 0) before
  // any centring.
  const bool default_position = x == kWindowDefaultPosition || (y == kWindowDefaultPosition && !centred);
  const platform::WindowId handle = platform::window_create(
      title ? title : u"", default_position ? 0 : x, default_position ? 0 : y, width, height, window_style);
  if (!handle) {
    // Frees the claimed slot on failure so the number can be claimed again.
    table.free(n, [](WindowRecord&) {});
    return 0;
  }
  WindowRecord& record = *table.find(n);
  record.handle = handle;
  // Placement: there is no outer frame here, so the outer size is the client size.
  if (flags & kWindowCentreDesktop) {
    centre_on_desktop(handle, width, height);
  } else if ((flags & kWindowCentreParent) && platform::window_exists(parent)) {
    int px = 0, py = 0, pw = 0, ph = 0;
    platform::window_get_position(parent, &px, &py);
    platform::window_get_client_size(parent, &pw, &ph);
    // Centres on the parent's client area, clamped at 0. For a parent at (100, 50) of 400 x 300, a
    // 600 x 200 window goes to (0, 100).
    platform::window_move(handle, std::max(0, px + (pw - width) / 2), std::max(0, py + (ph - height) / 2));
  }
  if (!default_icon.rgba.empty())
    platform::window_set_icon(handle, default_icon.rgba.data(), default_icon.width, default_icon.height);
  if (!window_style.hidden) platform::window_show(handle, true);
  record.pending_show_state = -1;
  // Set only after placement and showing, so size messages sent before this point reach the size
  // listener but queue no events.
  record.created = true;
  // A caller that asked for a fixed number gets the platform handle as an int, not the number.
  return number == -1 ? n : int(handle);
}

platform::WindowId window_handle(int number) {
  std::lock_guard lock(windows().lock());
  const WindowRecord* record = windows().find(number);
  return record ? record->handle : 0;
}

int window_hide(int number, int hide, uint32_t flags) {
  platform::WindowId handle = window_handle(number);
  if (!handle) return 0;
  const bool was_visible = platform::window_visible(handle);
  if (hide) {
    platform::window_show(handle, false);
  } else {
    // When showing, kWindowCentreDesktop re-centres the window using its current client size.
    if (flags & kWindowCentreDesktop) {
      int w = 0, h = 0;
      platform::window_get_client_size(handle, &w, &h);
      centre_on_desktop(handle, w, h);
    }
    platform::window_show(handle, true);
  }
  return was_visible ? 1 : 0;  // the classic result: whether the window was visible before
}

void window_set_topmost(int number, int state) {
  if (platform::WindowId handle = window_handle(number)) platform::window_set_topmost(handle, state != 0);
}

void window_set_callback(WindowCallback callback, int number) {
  if (number == -1) {
    // Replaces any earlier thread-wide callback; a null callback removes it.
    thread_callback = {callback, true};
    return;
  }
  std::lock_guard lock(windows().lock());
  if (WindowRecord* record = windows().find(number)) {
    record->callback = callback;
    record->callback_covers_children = true;
  }
}

void window_close(int number) {
  auto& table = windows();
  std::lock_guard lock(table.lock());
  auto close_one = [](int n, WindowRecord& record) {
    platform::window_destroy(record.handle);
    event_queue_drop_window(n);
  };
  if (number == -1) {
    // Number -1 destroys every window and drops its events, then frees every slot.
    table.for_each(close_one);
    table.free(-1, [](WindowRecord&) {});
  } else if (WindowRecord* record = table.find(number)) {
    close_one(number, *record);
    table.free(number, [](WindowRecord&) {});
  }
}

int message_box(const char16_t* title, const char16_t* text, uint32_t flags) {
  return platform::message_box(title, text, flags);
}

void window_set_default_icon(const void* data, size_t bytes) {
  picture::Picture p;
  // Reset first, so a picture that fails to decode also removes any earlier default icon.
  default_icon = {};
  if (!picture::decode_picture(data, bytes, &p)) return;
  default_icon.width = p.width;
  default_icon.height = p.height;
  default_icon.rgba.resize(size_t(p.width) * size_t(p.height));
  const int step = p.bits / 8;
  for (size_t i = 0; i < default_icon.rgba.size(); ++i) {
    const uint8_t* px = &p.pixels[i * size_t(step)];  // B, G, R (, A)
    // Decoded pixels are B, G, R (with A at 32 bits). Bytes 10, 20, 30 become R 30, G 20, B 10 and
    // A 255, and memcpy keeps that byte order in the word.
    const uint8_t bytes_rgba[4] = {px[2], px[1], px[0], step == 4 ? px[3] : uint8_t(255)};
    std::memcpy(&default_icon.rgba[i], bytes_rgba, 4);
  }
}

void window_set_pos(platform::WindowId window, int x, int y, int width, int height, platform::WindowFit fit) {
  if (!platform::window_exists(window)) return;
  platform::window_set_bounds(window, x, y, width, height, fit);
  int w = 0, h = 0;
  platform::window_get_client_size(window, &w, &h);
  // Reports the client size that resulted as a restored size message, with width in the low 16
  // bits and height in the next 16: 800 x 600 packs to 800 + 600 × 65536 = 39322400.
  window_dispatch({window, platform::kMsgSize, 0, int64_t(uint16_t(w)) | (int64_t(uint16_t(h)) << 16)});
}

uint32_t window_send_message(platform::WindowId window, uint32_t message, uint64_t wparam, int64_t lparam) {
  return window_dispatch({window, message, wparam, lparam});
}

uint32_t window_dispatch(const platform::Message& m) {
  WindowCallback callback = nullptr;
  int number;
  bool created = false;
  void (*size_listener)(platform::WindowId) = nullptr;
  {
    std::lock_guard lock(windows().lock());
    number = number_of(m.window);
    // Messages for a window not in the table get 0 and reach no callback.
    if (number < 0) return 0;
    const WindowRecord& record = *windows().find(number);
    callback = record.callback;
    created = record.created;
    size_listener = record.size_listener;
  }
  // The window's own callback comes first; only without one does the thread-wide one apply.
  if (!callback) callback = thread_callback.callback;
  if (callback) {
    const uint32_t result = callback(m.window, m.message, m.wparam, m.lparam);
    // Any result other than kWindowContinue ends handling here, so no event is queued.
    if (result != kWindowContinue) return result;
  }
  switch (m.message) {
    case platform::kMsgClose:
      event_queue_push({kEventCloseRequested, number, 0, 0});
      return 0;
    case platform::kMsgActivate:
      event_queue_push({m.wparam ? kEventActivated : kEventDeactivated, number, 0, 0});
      return 0;
    case platform::kMsgMove:
      if (created) event_queue_push({kEventMoved, number, 0, m.lparam});
      return 0;
    case platform::kMsgSize: {
      if (size_listener) size_listener(m.window);
      // The listener runs even before creation finishes; only the events wait for it.
      if (!created) return 0;
      int previous;
      {
        // Locked again because the record may have been freed while the callback ran unlocked.
        std::lock_guard lock(windows().lock());
        WindowRecord* record = windows().find(number);
        if (!record) return 0;
        previous = record->size_state;
        record->size_state = int(m.wparam);
      }
      // Minimising queues only kEventMinimised. Maximising queues kEventMaximised and then
      // kEventResized. A restore after state 1 or 2 queues kEventRestored and then kEventResized.
      if (m.wparam == 1) {
        event_queue_push({kEventMinimised, number, 0, 0});
        return 0;
      }
      if (m.wparam == 2) event_queue_push({kEventMaximised, number, 0, 0});
      if (m.wparam == 0 && previous != 0) event_queue_push({kEventRestored, number, 0, 0});
      event_queue_push({kEventResized, number, 0, m.lparam});
      return 0;
    }
    default:
      // Messages the runtime does not handle are passed on to the platform, and the result is 0.
      platform::message_send(m.window, m.message, m.wparam, m.lparam);
      return 0;
  }
}

void window_set_size_listener(platform::WindowId window, void (*listener)(platform::WindowId)) {
  std::lock_guard lock(windows().lock());
  const int number = number_of(window);
  // One listener per window; a later call replaces the earlier one, and an unknown window is
  // ignored.
  if (number >= 0) windows().find(number)->size_listener = listener;
}

bool window_has_size_listener(platform::WindowId window) {
  std::lock_guard lock(windows().lock());
  const int number = number_of(window);
  return number >= 0 && windows().find(number)->size_listener != nullptr;
}

void event_queue_push(const RuntimeEvent& event) {
  // An event equal to the last one queued is not queued twice in a row.
  if (!events.empty()) {
    const RuntimeEvent& last = events.back();
    // Deduplication applies only to codes up to 0xFFFF. For example, two kEventResized events in a
    // row with the same window and packed size queue once.
    if (event.code <= 0xFFFF && last.code == event.code && last.type == event.type &&
        last.window == event.window && last.data == event.data)
      return;
  }
  events.push_back(event);
}

bool event_queue_take(RuntimeEvent* event) {
  if (events.empty()) return false;
  *event = events.front();
  events.pop_front();
  return true;
}

void event_queue_drop_window(int number) {
  if (number < 0) return;
  std::erase_if(events, [number](const RuntimeEvent& e) { return e.window == number; });
}
