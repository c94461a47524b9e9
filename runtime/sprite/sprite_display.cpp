// Sprite display, batched.
//
// Each display is one quad with alpha blending (source alpha, one minus source alpha), in one
// of two texture modes: modulate (the texel's colour, its alpha scaled by intensity / 255) or
// a combiner that replaces the texel's RGB with the primary colour (a silhouette; alpha still
// texel alpha x intensity / 255); a texture of one opaque texel, where both give the vertex
// colour exactly, is drawn in that colour untextured. Instead of one immediate-mode quad with
// its own state per call, consecutive quads with the same texture and mode are collected in a
// vertex array with per-vertex colours and drawn with one call; a change of texture or mode,
// and anything that reads, clears or presents the back buffer or changes a texture, draws the
// batch first. As every quad lies at z = 0 and blends over what is already there, the picture
// is the same as drawing them one by one in call order.
#include <GL/gl.h>

#include <algorithm>
#include <vector>

#include "runtime/screen/gl_backend.h"
#include "runtime/screen/screen.h"
#include "runtime/sprite/sprite.h"
#include "runtime/sprite/sprite_store.h"

namespace sprite_store {
namespace {

using Mode = gl_backend::TextureMode;
using Vertex = gl_backend::QuadVertex;
using QuadAlpha = gl_backend::QuadAlpha;

struct Batch {
  GLuint texture = 0;
  int texture_width = 0, texture_height = 0;
  Mode mode = Mode::modulate;
  QuadAlpha alpha = QuadAlpha::any;
  std::vector<Vertex> vertices;
};
Batch batch;  // main thread only, like all OpenGL calls
void (*display_recorder)(const SpriteDisplayCall& call) = nullptr;

// The texture holds one opaque texel for its rows (the band's layout).
bool one_opaque_value(const Sprite& s) {
  return s.layout.uniform && (s.layout.value >> 24) == 255;
}

bool clip_is_empty(const Sprite& s) {
  if (s.column_rows.empty() || s.clip_height <= 0) return false;
  const uint64_t rows = (s.clip_height >= 64 ? ~uint64_t(0) : (uint64_t(1) << s.clip_height) - 1) << s.clip_y;
  uint64_t seen = 0;
  for (int x = s.clip_x; x < s.clip_x + s.clip_width; ++x) seen |= s.column_rows[size_t(x)];
  return (seen & rows) == 0;
}

struct Colour {
  GLubyte r, g, b, a;
};

// One quad of width x height logical pixels with its top-left at (x, y), showing the texels
// (texel_x, texel_y, texels_wide, texels_high) counted from the picture's top-left. The texture
// holds the picture's rows from layout.first_row up (counted from the bottom); the texture
// coordinates count from there, whole texels apart as before, so that a quad samples the same
// texels.
struct Texels {
  int x, y, width, height;
};
void append_quad(const Sprite& s, GLfloat x, GLfloat y, GLfloat width, GLfloat height, Texels texels,
                 Colour c) {
  const GLfloat screen_height = GLfloat(screen_logical_height());
  // The projection counts y upwards from the bottom edge of the logical screen.
  const GLfloat left = x, right = x + width;
  const GLfloat bottom = screen_height - y - height, top = bottom + height;
  const GLfloat s0 = GLfloat(texels.x), s1 = GLfloat(texels.x + texels.width);
  const GLfloat t1 = GLfloat(s.texture_height - s.layout.first_row - texels.y),
                t0 = t1 - GLfloat(texels.height);
  // A quad that continues the previous one to the right (same rows, same colour, the next
  // texels at the same scale) widens it instead: the same pixels from fewer, wider quads.
  if (!batch.vertices.empty()) {
    Vertex* last =
        &batch.vertices[batch.vertices.size() - 4];  // top-left, top-right, bottom-right, bottom-left
    const GLubyte* lc = last[0].colour;
    if (last[1].x == left && last[1].y == top && last[2].y == bottom && last[1].s == s0 && last[1].t == t1 &&
        last[2].t == t0 && lc[0] == c.r && lc[1] == c.g && lc[2] == c.b && lc[3] == c.a &&
        (right - left) * (last[1].s - last[0].s) == (s1 - s0) * (last[1].x - last[0].x)) {
      last[1].x = last[2].x = right;
      last[1].s = last[2].s = s1;
      return;
    }
  }
  batch.vertices.insert(batch.vertices.end(), {
                                                  Vertex{left, top, s0, t1, {c.r, c.g, c.b, c.a}},
                                                  Vertex{right, top, s1, t1, {c.r, c.g, c.b, c.a}},
                                                  Vertex{right, bottom, s1, t0, {c.r, c.g, c.b, c.a}},
                                                  Vertex{left, bottom, s0, t0, {c.r, c.g, c.b, c.a}},
                                              });
}

}  // namespace

void flush_batch() {
  if (batch.vertices.empty()) return;
  if (!screen_is_open()) {
    batch.vertices.clear();
    return;
  }
  draw_counts().quads += (long long)(batch.vertices.size() / 4);
  draw_counts().draws += 1;
  gl_backend::draw_quads(batch.texture, batch.texture_width, batch.texture_height, batch.mode, batch.alpha,
                         batch.vertices.data(), int(batch.vertices.size()));
  batch.vertices.clear();
}

}  // namespace sprite_store

using namespace sprite_store;

void sprite_flush() {
  flush_batch();
}

SpriteDrawCounts& sprite_store::draw_counts() {
  static SpriteDrawCounts counts;
  return counts;
}

SpriteDrawCounts sprite_draw_counts() {
  return draw_counts();
}

void sprite_set_display_recorder(void (*record)(const SpriteDisplayCall& call)) {
  display_recorder = record;
}

void sprite_display(int number, int x, int y, int intensity, int32_t colour) {
  std::lock_guard<std::recursive_mutex> guard(lock());
  Sprite* s = find(number);
  if (!s || !screen_is_open()) return;
  if (display_recorder)
    display_recorder({number, x, y, intensity, colour, s->clip_x, s->clip_y, s->clip_width, s->clip_height,
                      s->display_width, s->display_height, one_opaque_value(*s)});
  const int w = s->display_width, h = s->display_height;
  const int screen_width = screen_logical_width(), screen_height = screen_logical_height();
  if (x >= screen_width || y >= screen_height || x <= -w || y <= -h) return;
  // Opacity 0, or a clip without a visible texel, blends to exactly what is there.
  if (intensity <= 0 || clip_is_empty(*s)) return;

  // A sprite shown at its clip's own size covers whole texels, so the tiles without a visible
  // texel can be left out: a texel of alpha 0 blends to exactly what is already there. Runs of
  // marked tiles become quads, cut to the rows the texture holds (every other row is
  // transparent). A stretched sprite is one quad, as is one without tiles yet; it needs every
  // row in its texture, as its quad's edges need not fall on texel edges.
  const bool whole_texels = w == s->clip_width && h == s->clip_height && !s->tiles.empty();
  const bool rows_held = whole_texels || s->layout.rows == s->texture_height || hold_whole_rows(*s);

  // Rows of one opaque value (the band) add nothing to the vertex colour but their own colour:
  // drawn untextured, in the texel's colour or the silhouette's, with the same pixels. Asked
  // after hold_whole_rows, which may have replaced the one texel with every row.
  const bool one_colour = one_opaque_value(*s);
  const Mode mode = one_colour ? Mode::colour : colour == -1 ? Mode::modulate : Mode::silhouette;
  const GLubyte alpha = GLubyte(std::clamp(intensity, 0, 255));
  // A keyed sprite (every texel's alpha 0 or 255) leaves the pixels under its texels of alpha 0
  // as they are, and at full intensity replaces the others; the backend may use that
  // (gl_backend.h).
  const QuadAlpha quad_alpha = !s->alpha_is_key ? QuadAlpha::any
                               : alpha == 255   ? QuadAlpha::cutout
                                                : QuadAlpha::keyed;
  if (s->texture != batch.texture || mode != batch.mode || quad_alpha != batch.alpha) {
    flush_batch();
    batch.texture = s->texture;
    batch.texture_width = s->layout.stored_width(s->texture_width);
    batch.texture_height = s->layout.stored_height();
    batch.mode = mode;
    batch.alpha = quad_alpha;
  }
  const uint32_t rgb = colour != -1 ? uint32_t(colour) : one_colour ? s->layout.value : 0xFFFFFF;
  const GLubyte r = GLubyte(rgb & 0xFF), g = GLubyte((rgb >> 8) & 0xFF), b = GLubyte((rgb >> 16) & 0xFF);

  const Colour rgba{r, g, b, alpha};
  // The held rows, counted from the picture's top, and those of them inside the clip.
  const int held_top = s->texture_height - s->layout.first_row - s->layout.rows;
  const int held_bottom = s->texture_height - s->layout.first_row;
  const int clip_right = s->clip_x + s->clip_width, clip_bottom = s->clip_y + s->clip_height;
  const int top = std::max(s->clip_y, held_top), bottom = std::min(clip_bottom, held_bottom);
  if (!whole_texels) {
    if (rows_held) {
      append_quad(*s, x, y, w, h, {s->clip_x, s->clip_y, s->clip_width, s->clip_height}, rgba);
      return;
    }
    // The texture could not be given every row (OpenGL refused it; the next display asks
    // again). Every row it lacks is transparent, so the quad is cut to the rows it holds, at
    // the stretched scale: the pixels whose centres fall on those rows sample them as before.
    if (top >= bottom) return;
    const GLfloat scale = GLfloat(h) / GLfloat(s->clip_height);
    append_quad(*s, GLfloat(x), GLfloat(y) + GLfloat(top - s->clip_y) * scale, GLfloat(w),
                GLfloat(bottom - top) * scale, {s->clip_x, top, s->clip_width, bottom - top}, rgba);
    return;
  }
  // Rows of one value (the band's 322 rows of one colour) are one quad, not a quad per tile row:
  // the same pixels, and the rasteriser sets up one quad instead of some twenty.
  if (s->layout.uniform) {
    if ((s->layout.value >> 24) != 0 && top < bottom)
      append_quad(*s, x, y + top - s->clip_y, w, bottom - top, {s->clip_x, top, s->clip_width, bottom - top},
                  rgba);
    return;
  }
  for (int ty = s->clip_y / kTileHeight; ty * kTileHeight < clip_bottom; ++ty) {
    const int tile_top = std::max(top, ty * kTileHeight);
    const int tile_bottom = std::min(bottom, (ty + 1) * kTileHeight);
    if (tile_top >= tile_bottom) continue;
    const uint8_t* row = &s->tiles[size_t(ty) * size_t(s->tiles_x)];
    int tx = s->clip_x / kTileWidth;
    while (tx * kTileWidth < clip_right) {
      if (!row[tx]) {
        ++tx;
        continue;
      }
      const int run_start = tx;
      while (tx * kTileWidth < clip_right && row[tx]) ++tx;
      const int left = std::max(s->clip_x, run_start * kTileWidth);
      const int right = std::min(clip_right, tx * kTileWidth);
      append_quad(*s, x + left - s->clip_x, y + tile_top - s->clip_y, right - left, tile_bottom - tile_top,
                  {left, tile_top, right - left, tile_bottom - tile_top}, rgba);
    }
  }
}
