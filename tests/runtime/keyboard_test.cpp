#include <gtest/gtest.h>

#include "helpers/fakes.h"
#include "runtime/input/input.h"
#include "runtime/platform/scan_codes.h"

namespace {

constexpr int kA = scan::kA, kB = scan::kB, kShift = scan::kLeftShift, kKeypad7 = scan::kKeypad7;

// Held for three samples, then let go: pushed 1,1,1,0,0 and released 0,0,0,1,0.
TEST(Keyboard, HeldKeyThenReleased) {
  ScriptedKeyboard keys;
  std::vector<int> pushed, released;
  for (bool down : {true, true, true, false, false}) {
    if (down)
      keys.hold({kA});
    else
      keys.release_all();
    ASSERT_EQ(key_examine(), 1);
    pushed.push_back(key_pushed(kA));
    released.push_back(key_released(kA));
  }
  EXPECT_EQ(pushed, (std::vector<int>{1, 1, 1, 0, 0}));
  EXPECT_EQ(released, (std::vector<int>{0, 0, 0, 1, 0}));
}

TEST(Keyboard, AnyKeyAndScanCode255) {
  ScriptedKeyboard keys;
  keys.hold({kA, 255});
  key_examine();
  EXPECT_EQ(key_pushed(-1), 1);
  EXPECT_EQ(key_pushed(255), 0);  // never sampled
  EXPECT_EQ(key_pushed(256), 0);
  keys.hold({255});
  key_examine();
  EXPECT_EQ(key_pushed(-1), 0);
  EXPECT_EQ(key_released(-1), 1);
}

TEST(Keyboard, QueriesAnswerZeroWithoutFocusAndResumeAfter) {
  ScriptedKeyboard keys;
  keys.hold({kA});
  key_examine();
  keys.set_focus(false);
  EXPECT_EQ(key_examine(), 0);
  EXPECT_EQ(key_pushed(kA), 0);
  EXPECT_EQ(key_pushed(-1), 0);
  EXPECT_EQ(key_typed_char(), u"");
  keys.set_focus(true);
  EXPECT_EQ(key_examine(), 1);  // re-acquired: states start afresh
  EXPECT_EQ(key_pushed(kA), 1);
}

TEST(Keyboard, TypedCharacterOfTheLowestReleasedKey) {
  ScriptedKeyboard keys;
  keys.set_typed(u"x");
  keys.hold({kA, kB});
  key_examine();
  EXPECT_EQ(key_typed_char(), u"");  // nothing released yet
  keys.release_all();
  key_examine();
  EXPECT_EQ(key_typed_char(), u"x");  // one character for the lower code only

  keys.hold({kKeypad7});
  key_examine();
  keys.release_all();
  key_examine();
  EXPECT_EQ(key_typed_char(), u"7");  // keypad digits are fixed

  keys.set_typed(u"");
  keys.hold({kShift});
  key_examine();
  keys.release_all();
  key_examine();
  EXPECT_EQ(key_typed_char(), u"");  // Shift alone types nothing
}

// The frame's keys are what the queries answer after the same sample: down, released and the
// typed character; nothing at all while the keyboard cannot be sampled.
TEST(Keyboard, TheFramesKeysAreWhatTheQueriesAnswer) {
  ScriptedKeyboard keys;
  keys.set_typed(u"q");
  struct Frame {
    std::vector<int> held;
    bool focused;
    std::vector<int> down, released;
    std::u16string typed;
  };
  const Frame frames[] = {
      {{kA, kShift}, true, {kA, kShift}, {}, u""},
      {{kShift}, true, {kShift}, {kA}, u"q"},
      {{kKeypad7}, true, {kKeypad7}, {kShift}, u"q"},  // Shift is the released key: the layout's text
      {{}, true, {}, {kKeypad7}, u"7"},
      {{kB}, false, {}, {}, u""},
      {{kB}, true, {kB}, {}, u""},
  };
  for (const Frame& f : frames) {
    keys.set_focus(f.focused);
    keys.hold(f.held);
    const FrameKeys frame = key_frame();
    std::vector<int> down, released;
    for (int code = 0; code < 256; ++code) {
      if (frame.down[size_t(code)]) down.push_back(code);
      if (frame.released[size_t(code)]) released.push_back(code);
      EXPECT_EQ(frame.down[size_t(code)], key_pushed(code) == 1) << code;
      EXPECT_EQ(frame.released[size_t(code)], key_released(code) == 1) << code;
    }
    EXPECT_EQ(down, f.down);
    EXPECT_EQ(released, f.released);
    EXPECT_EQ(frame.typed, f.typed);
    EXPECT_EQ(frame.typed, key_typed_char());
  }
}

TEST(Clock, CountsMillisecondsFromItsFirstUseAndDelayAdvancesIt) {
  FakeClock clock;
  EXPECT_EQ(clock_ms(), 0u);
  delay_ms(16);
  EXPECT_EQ(clock_ms(), 16u);
  clock.advance_ms(1);
  EXPECT_EQ(clock_ms(), 17u);
}

}  // namespace
