// tests/module/test_song.h — small songs for the player's tests, written as XM files by the
// writer the composer uses (tools/xmwriter), plus the notes and the instrument most tests use.
#pragma once

#include <cstdint>

#include "tools/xmwriter/xm_writer.h"

namespace xmw {

using namespace xm;

enum Note : uint8_t { C4 = 49, D4 = 51, E4 = 53, KeyOff = xm::kFileKeyOff };

// One instrument with one 8-bit sample of `length` full-scale values, forward-looped or not.
inline Instrument square_instrument(uint32_t length = 64, uint8_t loop = kForwardLoop) {
  Instrument ins;
  Sample s;
  for (uint32_t i = 0; i < length; ++i) s.data.push_back(int16_t(i % 2 ? -16384 : 16384));
  s.loop = loop;
  s.loop_start = 0;
  s.loop_length = loop ? length : 0;
  ins.samples.push_back(s);
  return ins;
}

}  // namespace xmw
