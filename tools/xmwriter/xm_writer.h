// tools/xmwriter/xm_writer.h — a song model and its encoder to the XM (FastTracker 2) file
// layout, version 0x0104.
//
// The model holds the file's own fields, so that every value a file can carry can be written:
// the composer writes the show's module with it, and the player's tests write well-formed and
// deliberately odd modules (raw pattern bytes, counts and lengths that disagree with the data,
// ModPlug ADPCM sample data). Encoding never fails and checks nothing: the caller keeps counts
// in range (a file holds at most 256 orders, 12 points per envelope and 96 notes per map).
// The numbers that go into cells (notes, key off, effect commands) are module/xm_commands.h's.
//
//   xm::Song song;
//   song.patterns.resize(1);
//   song.cell(0, 0, 0) = {49, 1};  // C-4, instrument 1
//   song.instruments.push_back(instrument_with_one_sample);
//   std::vector<uint8_t> file = xm::write_xm(song);
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "module/xm_commands.h"

namespace xm {

// One pattern cell as stored in the file; 0 in a field means the field is empty.
struct Cell {
  uint8_t note = 0;
  uint8_t instrument = 0;
  uint8_t volume = 0;  // volume-column byte (0x10 + v sets volume v)
  uint8_t effect = 0;
  uint8_t parameter = 0;
};

struct Pattern {
  int rows = 64;
  std::vector<Cell> cells;  // rows × channels, row-major; cells missing at the end are empty
  // FastTracker 2's packing: a cell with all five fields set as its five bytes, any other as a
  // mask byte (bit 7 set, bits 0..4 = which fields follow) and the fields that are not zero.
  // Unpacked: every cell as its five bytes.
  bool packed = true;
  std::vector<uint8_t> raw;  // when not empty: written as the pattern data instead of `cells`
  bool zero_size = false;    // a data size of 0 and no data, whatever `cells` holds
};

struct Envelope {
  std::vector<std::pair<uint16_t, uint16_t>> points;  // (tick, value 0..64)
  int sustain = -1;                                   // point index, -1 = none (written as 0)
  int loop_start = -1;                                // point indices, -1 = no loop (written as 0)
  int loop_end = -1;
  // The type bits as written (1 on, 2 sustain, 4 loop); -1 = from the fields above: on with at
  // least two points, with sustain and loop where their points are set.
  int type = -1;
};

// Sample loop type bits (both set reads as ping-pong).
enum : uint8_t { kNoLoop = 0, kForwardLoop = 1, kPingPongLoop = 2 };

struct Sample {
  std::string name;
  std::vector<int16_t> data;  // the sound; an 8-bit sample stores only the upper byte of each
  bool sixteen_bit = false;
  uint8_t loop = kNoLoop;
  uint32_t loop_start = 0;   // in samples, written as given (also without a loop)
  uint32_t loop_length = 0;  // in samples
  uint8_t volume = 64;
  int8_t finetune = 0;
  uint8_t panning = 128;
  int8_t relative_note = 0;
  int32_t byte_length = -1;  // when >= 0: the length field (bytes), the data padded with zeros to it
  bool adpcm = false;        // ModPlug ADPCM: the 16-byte table and 4 bits a sample, all 0x11
};

struct Instrument {
  std::string name;
  std::vector<Sample> samples;  // none: a short header without sample fields
  uint8_t sample_map[96] = {};  // the sample each note plays
  Envelope volume_envelope, panning_envelope;
  uint8_t vibrato_type = 0, vibrato_sweep = 0, vibrato_depth = 0, vibrato_rate = 0;
  uint16_t fadeout = 0;       // file value: subtracted per tick after key off (the player doubles it)
  int32_t sample_count = -1;  // when >= 0: the sample count field, whatever `samples` holds
};

struct Song {
  std::string name;
  std::string tracker;
  uint16_t version = 0x0104;
  int channels = 1;
  int speed = 6;
  int bpm = 125;
  int restart = 0;
  bool linear_frequencies = true;
  std::vector<uint8_t> orders = {0};
  std::vector<Pattern> patterns;
  std::vector<Instrument> instruments;

  // The cell of a pattern, the pattern's cells made whole first.
  Cell& cell(int pattern, int row, int channel);
};

// The complete file image of `song`.
std::vector<uint8_t> write_xm(const Song& song);

}  // namespace xm
