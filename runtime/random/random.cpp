/*
 * Provides a rotate-and-add lagged generator with two 17-word tables, walked by two indices that
 * step down and wrap from 0 to 16. They start at 0 and 10, so they always stay 10 apart modulo 17.
 * Seeding fills both tables through a multiplicative recurrence and then discards 31 outputs.
 */
#include "runtime/random/random.h"

#include <bit>

#include "runtime/platform/platform.h"

namespace {

thread_local RandomGenerator thread_generator;

uint32_t step(RandomGenerator& g) {
  const uint32_t x = std::rotl(g.b[g.i], 19) + g.b[g.j];
  const uint32_t y = std::rotl(g.a[g.i], 27) + g.a[g.j];
  g.a[g.i] = x;
  g.b[g.i] = y;
  g.i = g.i == 0 ? 16 : g.i - 1;
  g.j = g.j == 0 ? 16 : g.j - 1;
  return x;
}

}  // namespace

void random_seed(RandomGenerator& g, uint32_t s) {
  for (int n = 0; n < 17; ++n) {
    g.b[n] = 1u - s * 1403630843u;
    s = 1u - g.b[n] * 1403630843u;
    g.a[n] = s;
  }
  g.i = 0;
  g.j = 10;
  g.seeded = true;
  for (int n = 0; n < 31; ++n) step(g);
}

uint32_t random_thread_seed() {
  return platform::thread_id() ^ platform::tick_count_ms();
}

uint32_t random_range(RandomGenerator& g, uint32_t maximum, uint32_t minimum) {
  if (!g.seeded) random_seed(g, random_thread_seed());
  if (minimum > maximum) minimum = maximum;
  const uint32_t range = maximum - minimum + 1;
  const uint32_t x = step(g);
  // A range of 0 comes only from (0xFFFFFFFF, 0), where maximum - minimum + 1 wraps. The raw word
  // is returned as it is.
  if (range == 0) return x + minimum;
  // Scales the word onto the range by multiplying and shifting: for (6, 1) and x = 0x80000000, (x
  // * 6) >> 32 = 3, which gives 4.
  return minimum + uint32_t((uint64_t(x) * range) >> 32);
}

uint32_t random_range(uint32_t maximum, uint32_t minimum) {
  return random_range(thread_generator, maximum, minimum);
}

void random_seed(uint32_t s) {
  random_seed(thread_generator, s);
}
