// effects/logo_build.h — the group logo: 19 rows of ASCII art rendered once with the bitmap
// font onto the back buffer and grabbed into the logo's sprite.
#pragma once

#include <cstdint>

// The logo's base display size, recorded by logo_build (800 x 304).
struct Logo {
  int32_t width = 0;
  int32_t height = 0;
};

// Clears the back buffer to black, draws the logo rows with the font sprite, grabs the top
// 800 x 304 into the logo sprite (black keyed transparent) and clears again. Needs the open
// screen. Returns 0.
int logo_build(Logo& logo, int font_sprite, int logo_sprite);
