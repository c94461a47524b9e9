// tests/effects/effects_fixture.h — the sprite test screen with the show's font strip loaded
// as a keyed sprite and as an image, and a recorder of sprite_display calls.
#pragma once

#include <vector>

#include "../sprite/gl_fixture.h"
#include "assets/pictures.h"
#include "effects/bitmap_font_text.h"
#include "effects/sine_scroller.h"
#include "runtime/image/image.h"

// The numbers these tests give the sprites and images the effects draw with (the show's own,
// though any free numbers serve).
namespace test_objects {
inline constexpr int kFontSprite = 1;
inline constexpr int kLogoSprite = 13;
inline constexpr int kScrollerFontImage = 20;
inline constexpr int kScrollerStripSprite = 21;
inline constexpr int kScrollerGlyphImage = 22;
inline constexpr int kDiscCanvasSprite = 23;
inline constexpr SineScrollerObjects kScroller = {kScrollerStripSprite, kScrollerFontImage,
                                                  kScrollerGlyphImage};
}  // namespace test_objects

class EffectsScreenTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    if (IsSkipped()) return;
    using namespace test_objects;
    ASSERT_NE(sprite_load_memory(kFontSprite, asset_font_strip, asset_font_strip_size), 0);
    sprite_transparent_colour(kFontSprite, kScreenFont.key_colour);
    ASSERT_NE(image_load_memory(kScrollerFontImage, asset_font_strip, asset_font_strip_size), 0u);
  }
  void TearDown() override {
    sprite_set_display_recorder(nullptr);
    image_free(-1);
    ScreenTest::TearDown();
  }

  // From now on every sprite_display lands in calls().
  static void record() {
    calls().clear();
    sprite_set_display_recorder([](const SpriteDisplayCall& call) { calls().push_back(call); });
  }
  static std::vector<SpriteDisplayCall>& calls() {
    static std::vector<SpriteDisplayCall> recorded;
    return recorded;
  }

  // Whether pixel (x, y) of the font strip's glyph cell `cell` is ink.
  static bool glyph_ink(int cell, int x, int y) {
    bool ink = false;
    image_with_bitmap(image_handle(test_objects::kScrollerFontImage), [&](const ImageBitmap& strip) {
      const int bytes = strip.bits / 8;
      const uint8_t* p = &strip.pixels[(size_t(y) * strip.width + size_t(cell * 8 + x)) * size_t(bytes)];
      ink = !(p[0] == 0x55 && p[1] == 0x33 && p[2] == 0x33);  // B, G, R of the background
    });
    return ink;
  }
};
