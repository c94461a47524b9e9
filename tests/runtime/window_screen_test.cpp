// Window, screen and event pump on a real video driver (Xvfb in CI; SDL's offscreen driver
// where there is no display at all).
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "runtime/input/input.h"
#include "runtime/platform/platform.h"
#include "runtime/platform/scan_codes.h"
#include "runtime/screen/screen.h"
#include "runtime/window/window.h"

namespace {

class WindowScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!platform::video_start(/*allow_offscreen=*/true)) {
      // Under CI a display is part of the set-up: a skip there would pass without testing.
      if (std::getenv("CI")) FAIL() << "no video driver under CI: " << platform::last_error();
      GTEST_SKIP() << "no video driver: " << platform::last_error();
    }
    ASSERT_NE(window_open(0, 0, 0, 800, 640, u"test", 0x90000001), 0);
    handle_ = window_handle(0);
    ASSERT_NE(screen_open_windowed(handle_, 0, 0, 800, 640, 1, 0, 0, 0), 0);
    while (window_event() != 0) {
    }
  }
  void TearDown() override {
    screen_close();
    window_close(-1);
    platform::video_stop();
  }

  // A solid quad in logical, top-down coordinates.
  static void quad(int x, int y, int w, int h, float r, float g, float b) {
    glDisable(kScreenTextureTarget);
    glColor3f(r, g, b);
    glBegin(GL_QUADS);
    glVertex2i(x, 640 - y);
    glVertex2i(x + w, 640 - y);
    glVertex2i(x + w, 640 - y - h);
    glVertex2i(x, 640 - y - h);
    glEnd();
    glEnable(kScreenTextureTarget);
  }

  platform::WindowId handle_ = 0;
};

TEST_F(WindowScreen, ClearsToTheGivenColour) {
  screen_clear(0x150B01);
  EXPECT_EQ(screen_read_pixel(0, 0), 0x150B01u);
  EXPECT_EQ(screen_read_pixel(799, 639), 0x150B01u);
}

TEST_F(WindowScreen, PopupIsCentredAndHiddenUntilShown) {
  const int dw = platform::display_width(), dh = platform::display_height();
  int x = 0, y = 0;
  platform::window_get_position(handle_, &x, &y);
  EXPECT_EQ(x, (dw - std::min(dw, 800)) / 2);
  EXPECT_EQ(y, (dh - std::min(dh, 640)) / 2);
  EXPECT_FALSE(platform::window_visible(handle_));
  window_hide(0, 0, 0);
  EXPECT_TRUE(platform::window_visible(handle_));
}

TEST_F(WindowScreen, StretchedSurfaceKeepsLogicalCoordinates) {
  if (std::string(platform::video_driver()) == "offscreen")
    GTEST_SKIP() << "offscreen surfaces do not resize";
  window_set_pos(handle_, 0, 0, 1000, 500);
  int sw = 0, sh = 0;
  screen_surface_size(&sw, &sh);
  ASSERT_EQ(sw, 1000);
  ASSERT_EQ(sh, 500);
  screen_clear(0);
  quad(0, 0, 40, 32, 1, 0, 0);                // top-left
  quad(800 - 40, 640 - 32, 40, 32, 0, 1, 0);  // bottom-right
  // 40 x 32 logical pixels are 50 x 25 surface pixels.
  EXPECT_EQ(screen_read_surface_pixel(0, 0), 0x0000FFu);
  EXPECT_EQ(screen_read_surface_pixel(49, 24), 0x0000FFu);
  EXPECT_EQ(screen_read_surface_pixel(50, 25), 0u);
  EXPECT_EQ(screen_read_surface_pixel(999, 499), 0x00FF00u);
  EXPECT_EQ(screen_read_surface_pixel(950, 475), 0x00FF00u);
  EXPECT_EQ(screen_read_surface_pixel(949, 474), 0u);
}

TEST_F(WindowScreen, EventPump) {
  EXPECT_EQ(window_event(), 0);  // nothing pending: returns at once

  platform::inject_close_request(handle_);
  EXPECT_EQ(window_event(), int(platform::kMsgClose));  // the message itself first ...
  EXPECT_EQ(window_event(), kEventCloseRequested);      // ... then the runtime's event
  EXPECT_TRUE(platform::window_exists(handle_));        // and nothing closed

  platform::inject_mouse_button(handle_, true, 10, 20);
  EXPECT_EQ(window_event(), int(platform::kMsgLeftButtonDown));
  EXPECT_EQ(window_event_lparam(), 10 | (20 << 16));
  platform::inject_mouse_button(handle_, false, 10, 20);
  EXPECT_EQ(window_event(), int(platform::kMsgLeftButtonUp));
}

TEST_F(WindowScreen, MouseMovesAreCoalescedAndOrderIsKept) {
  platform::inject_mouse_move(handle_, 1, 1);
  platform::inject_mouse_button(handle_, true, 2, 2);
  platform::inject_mouse_move(handle_, 3, 3);
  platform::inject_mouse_move(handle_, 4, 4);
  platform::inject_mouse_button(handle_, false, 4, 4);
  // The newest move replaces every move still pending and queues behind what came before it.
  EXPECT_EQ(window_event(), int(platform::kMsgLeftButtonDown));
  EXPECT_EQ(window_event(), int(platform::kMsgMouseMove));
  EXPECT_EQ(window_event_lparam(), 4 | (4 << 16));
  EXPECT_EQ(window_event(), int(platform::kMsgLeftButtonUp));
  EXPECT_EQ(window_event(), 0);
}

TEST_F(WindowScreen, CaptionPressDragsTheWindowUntilRelease) {
  platform::window_move(handle_, 100, 100);
  platform::inject_mouse_button(handle_, true, 50, 50);
  ASSERT_EQ(window_event(), int(platform::kMsgLeftButtonDown));
  window_send_message(handle_, platform::kMsgNcLeftButtonDown, platform::kHitTestCaption, 0);
  platform::inject_mouse_move(handle_, 80, 60);
  window_event();
  int x = 0, y = 0;
  platform::window_get_position(handle_, &x, &y);
  EXPECT_EQ(x, 130);
  EXPECT_EQ(y, 110);
  platform::inject_mouse_button(handle_, false, 50, 50);
  window_event();
  platform::inject_mouse_move(handle_, 90, 90);
  window_event();
  platform::window_get_position(handle_, &x, &y);
  EXPECT_EQ(x, 130);  // released: the window stays
}

// The press arrives but its release never does (seen under Xvfb without a window manager):
// the first move that finds the button up ends the drag instead of moving the window.
TEST_F(WindowScreen, DragEndsWhenTheButtonIsUpThoughNoReleaseCame) {
  platform::window_move(handle_, 100, 100);
  platform::inject_mouse_button(handle_, true, 50, 50);
  ASSERT_EQ(window_event(), int(platform::kMsgLeftButtonDown));
  window_send_message(handle_, platform::kMsgNcLeftButtonDown, platform::kHitTestCaption, 0);
  platform::inject_left_button_state(false);
  for (int step = 1; step <= 3; ++step) {
    platform::inject_mouse_move(handle_, 50 + 30 * step, 50 + 10 * step);
    window_event();
    int x = 0, y = 0;
    platform::window_get_position(handle_, &x, &y);
    EXPECT_EQ(x, 100) << "move " << step;
    EXPECT_EQ(y, 100) << "move " << step;
  }
}

// However far the pointer runs, the point the window was grabbed by stays on the display.
TEST_F(WindowScreen, DragKeepsTheGrabbedPointOnTheDisplay) {
  struct {
    int x, y, w, h;
  } bounds = {0, 0, platform::display_width(), platform::display_height()};
  ASSERT_GT(bounds.w, 0);
  struct Case {
    int to_x, to_y;          // pointer position in client pixels of the window as it was
    int window_x, window_y;  // where the window must end
  };
  const Case cases[] = {
      {-5000, -5000, bounds.x - 50, bounds.y - 40},
      {5000, 5000, bounds.x + bounds.w - 1 - 50, bounds.y + bounds.h - 1 - 40},
  };
  for (const Case& c : cases) {
    platform::window_move(handle_, 100, 100);
    platform::inject_mouse_button(handle_, true, 50, 40);
    ASSERT_EQ(window_event(), int(platform::kMsgLeftButtonDown));
    window_send_message(handle_, platform::kMsgNcLeftButtonDown, platform::kHitTestCaption, 0);
    platform::inject_mouse_move(handle_, c.to_x, c.to_y);
    window_event();
    int x = 0, y = 0;
    platform::window_get_position(handle_, &x, &y);
    EXPECT_EQ(x, c.window_x) << "to " << c.to_x;
    EXPECT_EQ(y, c.window_y) << "to " << c.to_y;
    platform::inject_mouse_button(handle_, false, 50, 40);
    while (window_event() != 0) {
    }
  }
}

TEST_F(WindowScreen, KeyTappedBetweenTwoSamplesIsSeenOnceWithItsText) {
  platform::inject_focus(handle_, true);
  uint8_t state[256];
  ASSERT_TRUE(platform::keyboard_sample(state));
  platform::inject_key(scan::kY, true);  // the key in the Y position
  platform::inject_text("z");            // as a German layout types it
  platform::inject_key(scan::kY, false);
  ASSERT_TRUE(platform::keyboard_sample(state));
  EXPECT_EQ(state[scan::kY], 0x80);
  ASSERT_TRUE(platform::keyboard_sample(state));
  EXPECT_EQ(state[scan::kY], 0);
  EXPECT_EQ(platform::keyboard_typed_text(scan::kY), u"z");
  platform::inject_focus(handle_, false);
  EXPECT_FALSE(platform::keyboard_sample(state));
}

TEST_F(WindowScreen, OpeningASecondScreenReplacesTheFirst) {
  ASSERT_NE(screen_open_windowed(handle_, 0, 0, 800, 640, 1, 0, 0, 0), 0);
  screen_clear(0x0000FF);
  EXPECT_EQ(screen_read_pixel(400, 300), 0x0000FFu);
}

TEST_F(WindowScreen, OperationsOnAFreeNumberDoNothing) {
  EXPECT_EQ(window_handle(5), 0u);
  EXPECT_EQ(window_hide(5, 0, 0), 0);
  window_close(5);
  EXPECT_NE(window_handle(0), 0u);
}

}  // namespace
