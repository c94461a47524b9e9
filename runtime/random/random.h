// runtime/random/random.h — random integers in a closed range.
//
// A rotate-and-add lagged generator over two tables of 17 words. The plain calls use one
// generator per thread, seeded on the thread's first use from the thread identifier and the
// millisecond tick count, so every run differs; a caller that must say where its numbers come
// from (the show, which a capture replays) keeps a generator of its own and seeds it itself.
#pragma once

#include <cstdint>

struct RandomGenerator {
  bool seeded = false;
  int i = 0, j = 0;  // the two lags, 0..16
  uint32_t a[17] = {};
  uint32_t b[17] = {};
};

// A value in [minimum, maximum], both included (compared unsigned); when minimum > maximum the
// result is always maximum. (0xFFFFFFFF, 0) returns the generator's raw word. An unseeded
// generator is seeded first, as a thread's is.
uint32_t random_range(RandomGenerator& generator, uint32_t maximum, uint32_t minimum);
void random_seed(RandomGenerator& generator, uint32_t seed);
// What a thread's generator is seeded with on its first use: the thread identifier XOR the
// system's millisecond tick count.
uint32_t random_thread_seed();

// The calling thread's generator.
uint32_t random_range(uint32_t maximum, uint32_t minimum);
// Reseeds the calling thread's generator from `seed` as its first use would (tests).
void random_seed(uint32_t seed);
