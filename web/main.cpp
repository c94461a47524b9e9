// The web page's program: the page calls quorvane_web_start() on the viewer's click (browsers
// only start sound after a gesture) and again for "watch again". The show then runs one frame
// per animation frame, the music's ring rendered ahead on the same thread, until the closing
// card has faded; the platform layer then tells the page, which offers to watch again.
#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "module/playback.h"
#include "replay/virtual_run.h"
#include "runtime/platform/platform.h"
#include "runtime/platform/scan_codes.h"
#include "runtime/screen/screen.h"
#include "show/show.h"

namespace {

show::ShowState* running = nullptr;

// The page's bench figure: the time each frame's work takes (music, scene, drawing), printed
// to the browser console every 600 frames as the median and 95th percentile. That is the CPU's
// part only: WebGL queues the drawing, and the browser's GL (SwiftShader without a GPU) does it
// later. In bench mode (the page's ?bench) each frame also waits for its drawing to be done,
// by reading one pixel back, and the line adds the frame's time up to that finished draw. The
// wait keeps the GL from working beside the next frame's CPU part, so only the bench asks it.
bool bench = false;
std::vector<double> frame_ms, drawn_ms;

double since_ms(uint64_t start) {
  return double(platform::counter_now() - start) * 1000.0 / double(platform::counter_frequency());
}

void report_frame_times() {
  const auto median_p95 = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return std::pair{v[v.size() / 2], v[v.size() * 95 / 100]};
  };
  const auto [median, p95] = median_p95(frame_ms);
  // The order position the show has reached tells the opening (0-4) from the main phase.
  std::printf("frame time: median %.2f ms, 95th percentile %.2f ms over %zu frames (up to order position %d)",
              median, p95, frame_ms.size(), running->position);
  if (!drawn_ms.empty()) {
    const auto [drawn_median, drawn_p95] = median_p95(drawn_ms);
    std::printf("; to a finished draw: median %.2f ms, 95th percentile %.2f ms", drawn_median, drawn_p95);
  }
  std::printf("\n");
  frame_ms.clear();
  drawn_ms.clear();
}

bool step(void*) {
  const uint64_t start = platform::counter_now();
  music_pump();  // renders the chunks heard since the last frame
  const bool more = show::frame(*running);
  frame_ms.push_back(since_ms(start));
  if (bench) {
    uint8_t pixel[3];
    screen_read_back_rgb(0, 0, 1, 1, pixel);  // returns once every drawing before it is done
    drawn_ms.push_back(since_ms(start));
  }
  if (frame_ms.size() == 600) report_frame_times();
  return more;
}

void done(void*) {
  show::shutdown(*running);
  delete running;
  running = nullptr;
}

}  // namespace

// bench_mode non-zero: the page's ?bench (see report_frame_times).
extern "C" int quorvane_web_start(int bench_mode) {
  if (running) return 0;  // already playing
  bench = bench_mode != 0;
  frame_ms.clear();
  drawn_ms.clear();
  running = new show::ShowState;
  if (!show::startup(*running)) {
    delete running;
    running = nullptr;
    return 0;
  }
  platform::frame_loop_run(step, done, nullptr);
  return 1;
}

// The page's end control (for touch screens): Escape, pressed and released, as a key would be.
extern "C" void quorvane_web_end() {
  if (!running) return;
  platform::inject_key(scan::kEscape, true);
  platform::inject_key(scan::kEscape, false);
}

namespace {

// The page with ?frame=N: the show on the virtual clock (as the native --capture runs it) up to
// frame N, whose picture stays on the canvas and is kept, top-down RGB, for the page to read.
class StopAtFrame : public replay::VirtualRunObserver {
 public:
  explicit StopAtFrame(int last) : last_(last) {}
  void frame_drawn(const replay::VirtualFrame& frame) override {
    if (frame.number != last_) return;
    picture.resize(size_t(show::kScreenWidth) * show::kScreenHeight * 3);
    screen_read_back_rgb(0, 0, show::kScreenWidth, show::kScreenHeight, picture.data());
  }
  bool after_frame(const replay::VirtualFrame& frame) override { return frame.number < last_; }
  std::vector<uint8_t> picture;

 private:
  int last_;
};
std::vector<uint8_t> virtual_picture;

// The virtual run draws every frame up to the one asked for: the show's first minute (the
// opening and the main phase) is as far as a test needs to look. Frame 2700 took about 200 s in
// headless Chromium's software WebGL on the 2-core development machine; a far frame would hold
// the page for hours. The page refuses later frames with a notice.
constexpr int kLastVirtualFrame = 3600;

}  // namespace

// Runs frames 0..frame on the virtual clock; returns the address of frame `frame`'s picture
// (800 x 640 x 3 bytes, top-down RGB), or 0 for a frame out of range or when the show could
// not start.
extern "C" const uint8_t* quorvane_web_virtual_frame(int frame) {
  if (running || frame < 0 || frame > kLastVirtualFrame || !replay::virtual_video_start()) return nullptr;
  StopAtFrame observer(frame);
  replay::VirtualRunOptions options;
  options.max_frames = frame + 1;
  const replay::VirtualRunResult result = replay::virtual_run(options, observer);
  if (!result.started || observer.picture.empty()) return nullptr;
  virtual_picture = std::move(observer.picture);
  return virtual_picture.data();
}

// The size in bytes of the picture quorvane_web_virtual_frame last returned (0 before one).
extern "C" int quorvane_web_virtual_frame_bytes() {
  return int(virtual_picture.size());
}

// Called by the audio node before it takes the next block (runtime/platform/platform_web.cpp).
extern "C" void quorvane_web_pump() {
  if (running) music_pump();
}

int main() {
  return 0;  // nothing before the click
}
