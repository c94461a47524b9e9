// The mouse hint, the typed key words, the pulse and the debug overlay, stepped frame by frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "runtime/platform/scan_codes.h"
#include "show/format.h"
#include "show/objects.h"
#include "show/scene.h"
#include "show_fixture.h"

namespace {

using EasterEggs = ShowTest;

// Returns the first drawn text that begins with start, or nullptr; the pointer points into the
// vector passed in, so each caller keeps that vector in a local for as long as the pointer is
// used.
const DrawnText* find_text(const std::vector<DrawnText>& texts, std::u16string_view start) {
  const auto it =
      std::find_if(texts.begin(), texts.end(), [&](const DrawnText& t) { return t.text.starts_with(start); });
  return it == texts.end() ? nullptr : &*it;
}

// +0.125 per moving frame, -0.1 per frame while above 0; the intensity drawn in a frame is
// the level before that frame's decay, rounded with ties to even.
TEST(MouseHint, LevelAfterRunsOfMovingAndRestingFrames) {
  struct Run {
    int frames;
    bool moving;
  };
  struct Case {
    const char* what;
    std::vector<Run> runs;
    int intensity;  // drawn in the last frame
  };
  // Moving nets +0.025 a frame, so the level before the 16th frame's decay is 15 × 0.025 + 0.125 =
  // 0.5, which rounds to 0, and the 17th gives 0.525, which rounds to 1. After a full run, rest
  // frame 639 draws 64 − 638 × 0.1 = 0.2, which rounds to 0. In the last case, 100 moving frames
  // reach 2.5, 50 resting frames floor that at 0, and the next 100 draw 99 × 0.025 + 0.125 = 2.6,
  // which rounds to 3.
  const Case cases[] = {
      {"16 moving frames: 0.5 rounds to 0", {{16, true}}, 0},
      {"17 moving frames: first visible", {{17, true}}, 1},
      {"a long run stays at 64", {{4000, true}}, 64},
      {"full, then 639 frames of rest", {{4000, true}, {639, false}}, 0},
      {"never without a move", {{1000, false}}, 0},
      {"moving after a rest climbs again", {{100, true}, {50, false}, {100, true}}, 3},
  };
  for (const Case& c : cases) {
    // A fresh state for each case, so the level never carries over from the previous case.
    show::ShowState show;
    int drawn = -1;
    for (const Run& run : c.runs)
      for (int n = 0; n < run.frames; ++n) {
        show::advance_mouse_hint(show, run.moving);
        // Only the last frame's value is checked; -1 stays only if a case has no frames.
        drawn = show.hint_intensity;
      }
    EXPECT_EQ(drawn, c.intensity) << c.what;
    // Even 4000 moving frames never push the stored level past 64000.
    EXPECT_LE(show.hint_level, 64000) << c.what;
  }
}

TEST_F(EasterEggs, TheHintAndTheMouseBannerFollowTheMouse) {
  int first_visible = 0;
  for (int n = 1; n <= 30; ++n) {
    // Each frame takes one scripted window event, so the list is refilled with a single 0x0200
    // (the mouse move) for every frame.
    script_.events = {0x0200};
    step(0, 1);
    const std::vector<DrawnText> texts = texts_drawn();
    const DrawnText* banner = find_text(texts, u"^'#'^");
    ASSERT_NE(banner, nullptr) << "the banner shows on every moving frame";
    EXPECT_EQ(banner->x, 128);
    EXPECT_EQ(banner->y, 326);
    EXPECT_EQ(banner->intensity, 128);
    const DrawnText* hint = find_text(texts, u"OH HAI");
    if (hint && hint->intensity >= 1 && first_visible == 0) first_visible = n;
  }
  // Agrees with the 17-frame case of the level test above.
  EXPECT_EQ(first_visible, 17) << "the first visible hint (intensity 1)";
  // A frame with no event counts as resting.
  step(0, 1);
  const std::vector<DrawnText> texts = texts_drawn();
  EXPECT_EQ(find_text(texts, u"^'#'^"), nullptr) << "no banner without a move";
  const DrawnText* hint = find_text(texts, u"OH HAI");
  ASSERT_NE(hint, nullptr);
  EXPECT_EQ(hint->x, 24);
  EXPECT_EQ(hint->y, 6);
}

// The typed word after a sequence of key releases: letters, a space, other keys ("" types nothing).
TEST(TypedKeys, WordsStartAfterClearingKeysAndHoldEightLetters) {
  struct Case {
    const char* what;
    std::vector<std::u16string> keys;
    std::u16string word;
  };
  const std::u16string enter = u"";
  // A word begins only after a clearing key, so in the third case k and the next seven letters
  // fill eight places, and e, as the ninth letter, restarts the word as "e".
  const Case cases[] = {
      {"enter then quorvane", {enter, u"q", u"u", u"o", u"r", u"v", u"a", u"n", u"e"}, u"quorvane"},
      {"a ninth letter restarts", {enter, u"q", u"u", u"o", u"r", u"v", u"a", u"n", u"e", u"x"}, u"x"},
      {"one letter then quorvane", {u"k", u"q", u"u", u"o", u"r", u"v", u"a", u"n", u"e"}, u"e"},
      {"email then space keeps it", {enter, u"e", u"m", u"a", u"i", u"l", u" "}, u"email"},
      {"shift release clears", {u"e", u"m", u"a", u"i", u"l", enter}, u""},
      {"caps lock letters count", {enter, u"K", u"E", u"S", u"T", u"R", u"O", u"W"}, u"kestrow"},
      {"a digit clears", {u"b", u"o", u"1"}, u""},
      {"a letter outside a-z clears", {u"b", u"\u00e4"}, u""},
  };
  for (const Case& c : cases) {
    show::ShowState show;
    // Keys are applied in order to one fresh state per case.
    for (const std::u16string& key : c.keys) show::typed_key(show, key);
    EXPECT_EQ(show.typed_word, c.word) << c.what;
  }
}

TEST(Pulse, RisesBySixToOneHundredThirtyTwoAndFallsToZero) {
  show::ShowState show;
  std::vector<int> pulse;
  for (int n = 0; n < 46; ++n) {
    show::advance_pulse(show);
    pulse.push_back(show.pulse);
  }
  // Rises by 6 from 6 to 132 at frame 21, falls by 6 to 0 at frame 43, and starts again at 6.
  EXPECT_EQ(pulse[0], 6);
  EXPECT_EQ(pulse[21], 132);
  EXPECT_EQ(pulse[22], 126);
  EXPECT_EQ(pulse[42], 6);
  EXPECT_EQ(pulse[43], 0);
  EXPECT_EQ(pulse[44], 6) << "44 frames a cycle";
}

TEST_F(EasterEggs, KeyWordMessagesPulseAtTheBottom) {
  struct Case {
    std::u16string word;
    std::u16string message_start;
    int x;
    int32_t colour;
    bool banner;
  };
  const Case cases[] = {
      {u"quorvane", u"congratulations", 172, 0x1D97F7, true},
      {u"email", u"quorvane at", 284, 0xFF4A6D, false},
      {u"bookware", u"all your bookware", 240, 0x4A4AFF, false},
      {u"kestrow", u"intro coded by", 164, 0xCBB08E, false},
  };
  for (const Case& c : cases) {
    // The word is set directly, bypassing the keyboard; the message is drawn at the pulse's
    // current intensity.
    state_.typed_word = c.word;
    step(0, 1);
    const std::vector<DrawnText> texts = texts_drawn();
    const DrawnText* message = find_text(texts, c.message_start);
    ASSERT_NE(message, nullptr) << std::string(c.word.begin(), c.word.end());
    EXPECT_EQ(message->x, c.x);
    EXPECT_EQ(message->y, 622);
    EXPECT_EQ(message->colour, c.colour);
    EXPECT_EQ(message->intensity, state_.pulse);
    // Of the four words, only "quorvane" adds the banner sprite.
    EXPECT_EQ(displays_of(objects::kBannerSprite).size(), c.banner ? 1u : 0u);
  }
  // A word one letter short of "quorvane" shows no banner.
  state_.typed_word = u"quorvan";
  step(0, 1);
  EXPECT_TRUE(displays_of(objects::kBannerSprite).empty());
}

TEST_F(EasterEggs, TypingThroughTheKeyboardFollowsTheReleasedKeysText) {
  // Each tap holds a key carrying the given text for one frame and releases it in the next, so the
  // release frame is where the letter is read.
  const auto tap = [&](int code, const std::u16string& typed) {
    keys_.set_typed(typed);
    keys_.hold({code});
    step(0, 1);
    keys_.release_all();
    step(0, 1);
  };
  // A key with no text clears the word, so the letters that follow start a fresh one.
  tap(scan::kEnter, u"");
  const std::u16string word = u"bookware";
  // The word is read from the typed text; which key carried each letter does not matter.
  for (char16_t c : word) tap(scan::kB, std::u16string(1, c));
  EXPECT_EQ(state_.typed_word, u"bookware");
  const std::vector<DrawnText> texts = texts_drawn();
  ASSERT_NE(find_text(texts, u"all your bookware"), nullptr);
}

TEST(NumberFormat, RoundsFirstThenPadsOrCuts) {
  // The value is rounded first: 104 at two digits becomes "10", 7 is padded to "07", and 5407 at
  // four digits is unchanged.
  EXPECT_EQ(show::format_number(104, 2, u'0'), u"10");
  EXPECT_EQ(show::format_number(7, 2, u'0'), u"07");
  EXPECT_EQ(show::format_number(-1, 2, u'0'), u"-1");
  EXPECT_EQ(show::format_number(5407, 4, u'0'), u"5407");
  EXPECT_EQ(show::format_number(12, 4, u'0'), u"0012");
  // Ties go to even, so ±12.5 prints 12 with its sign kept or padded.
  EXPECT_EQ(show::format_rounded(-12.5f, 3, u' '), u"-12");
  EXPECT_EQ(show::format_rounded(12.5f, 3, u' '), u" 12");
  EXPECT_EQ(show::format_rounded(6.25f, 3, u' '), u"  6");
  EXPECT_EQ(show::format_rounded(-0.4f, 3, u' '), u"  0") << "a float rounding to minus zero prints no sign";
}

TEST_F(EasterEggs, TheDebugOverlayShowsTheLiveValues) {
  // F1 is held for one frame to open the panel, then three more frames let the fps and delay
  // values settle.
  keys_.hold({scan::kF1});
  step(2, 9);
  keys_.release_all();
  for (int n = 0; n < 3; ++n) step(2, 9);
  const std::vector<DrawnText> texts = texts_drawn();
  const auto line = [&](std::u16string_view label) -> std::u16string {
    const DrawnText* t = find_text(texts, label);
    return t ? t->text : u"(none)";
  };
  EXPECT_EQ(line(u"     fps > ").substr(0, 13), u"     fps > 60");
  const std::u16string delay = line(u"   delay > ");
  // The 60 Hz schedule alternates gaps of 16 and 17 ms, so either value is accepted.
  EXPECT_TRUE(delay == u"   delay > 16ms" || delay == u"   delay > 17ms")
      << std::string(delay.begin(), delay.end());
  EXPECT_EQ(line(u"    tune > "), u"    tune > 02/09 ");
  EXPECT_EQ(line(u"    page > "), u"    page > 00/07 ") << "no countdown before the flipper runs";
  EXPECT_EQ(line(u"  scroll > "), u"  scroll > 0000/5407");
  const DrawnText* title = find_text(texts, u"DEBUG DATA");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->x, 72);
  EXPECT_EQ(title->y, 144);
  EXPECT_EQ(title->intensity, state_.pulse);
  const DrawnText* fps = find_text(texts, u"     fps > ");
  EXPECT_EQ(fps->x, 32);
  EXPECT_EQ(fps->y, 176);
  EXPECT_EQ(fps->intensity, 192);
  // The panel: eight veil layers 8 pixels apart at the left and one over the rest.
  std::vector<int> veil_x;
  // Only the veil displays at intensity 96 belong to the panel; other veil layers are ignored.
  for (const SpriteDisplayCall& c : displays_of(objects::kVeilSprite))
    if (c.intensity == 96) veil_x.push_back(c.x);
  // Eight layers step 8 pixels further left from -571, and one more sits at 229.
  EXPECT_EQ(veil_x, (std::vector<int>{-571, -579, -587, -595, -603, -611, -619, -627, 229}));
}

}  // namespace
