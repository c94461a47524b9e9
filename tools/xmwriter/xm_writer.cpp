// The XM file layout: a 60-byte preamble, a 276-byte song header (its size field counts
// itself), the patterns (9-byte header, then the cell data), then per instrument a 263-byte
// header (29 bytes without samples), its 40-byte sample headers and their delta-coded data.
// All values little-endian.
#include "tools/xmwriter/xm_writer.h"

#include <algorithm>

namespace xm {
namespace {

// Turns a Song into a complete XM file image in one pass. write_xm emits the preamble and song
// header, then each pattern through write_pattern, which sizes its header from pattern_data's
// bytes, then each instrument through write_instrument, which writes its header, all sample
// headers and then all sample data. Bytes collects every value in one growing vector that take
// finally moves out. Song::cell resizes a pattern's cells to rows × channels before indexing, so
// cells can be set in any order.
constexpr uint32_t kSongHeaderBytes = 276;
constexpr uint32_t kPatternHeaderBytes = 9;
constexpr uint32_t kInstrumentHeaderBytes = 263;
constexpr uint32_t kShortInstrumentHeaderBytes = 29;
constexpr uint32_t kSampleHeaderBytes = 40;
constexpr uint8_t kAdpcmMarker = 0xAD;  // the sample header's reserved byte: ModPlug ADPCM data
enum : unsigned { kEnvelopeOn = 1, kEnvelopeSustain = 2, kEnvelopeLoop = 4 };  // envelope type bits

// Appends values least significant byte first: u32(0x12345678) gives 78 56 34 12.
class Bytes {
 public:
  void u8(unsigned v) { out_.push_back(static_cast<uint8_t>(v)); }
  void u16(unsigned v) {
    u8(v & 0xFF);
    u8((v >> 8) & 0xFF);
  }
  void u32(uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  }
  // A fixed-width text field, padded with zero bytes.
  void text(const std::string& s, size_t width) {
    // Longer strings are cut at `width`, and a string that fills the width gets no terminating
    // zero.
    for (size_t i = 0; i < width; ++i) u8(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
  }
  void zeros(size_t n) { out_.insert(out_.end(), n, 0); }
  void append(const std::vector<uint8_t>& bytes) { out_.insert(out_.end(), bytes.begin(), bytes.end()); }
  size_t size() const { return out_.size(); }
  std::vector<uint8_t> take() { return std::move(out_); }

 private:
  std::vector<uint8_t> out_;
};

std::vector<uint8_t> pattern_data(const Song& song, const Pattern& p) {
  // Raw bytes are checked before `zero_size`, so they win when both are set.
  if (!p.raw.empty()) return p.raw;
  Bytes b;
  if (p.zero_size) return {};
  std::vector<Cell> cells = p.cells;
  // Pads missing cells with empty ones and drops extras; negative rows give no cells.
  cells.resize(static_cast<size_t>(std::max(p.rows, 0) * song.channels));
  for (const Cell& c : cells) {
    const uint8_t fields[5] = {c.note, c.instrument, c.volume, c.effect, c.parameter};
    unsigned mask = 0;
    for (int i = 0; i < 5; ++i)
      if (fields[i]) mask |= 1u << i;
    // All five fields set (mask 0x1F) would cost six packed bytes, so they go as the plain five.
    // Note 49 with instrument 1 gives mask 0x03 and the bytes 0x83, 49, 1; an empty cell is the
    // single byte 0x80.
    if (!p.packed || mask == 0x1F) {
      for (uint8_t f : fields) b.u8(f);
      continue;
    }
    b.u8(0x80 | mask);
    for (int i = 0; i < 5; ++i)
      if (fields[i]) b.u8(fields[i]);
  }
  return b.take();
}

void write_pattern(Bytes& b, const Song& song, const Pattern& p) {
  // Built before the header because the header carries its size.
  const std::vector<uint8_t> data = pattern_data(song, p);
  b.u32(kPatternHeaderBytes);
  b.u8(0);  // packing type: always 0
  b.u16(static_cast<unsigned>(p.rows));
  b.u16(static_cast<unsigned>(data.size()));
  b.append(data);
}

void write_envelope_points(Bytes& b, const Envelope& e) {
  // Always 12 (tick, value) pairs, 48 bytes: points past 12 are dropped and missing ones are zero.
  for (size_t i = 0; i < 12; ++i) {
    b.u16(i < e.points.size() ? e.points[i].first : 0);
    b.u16(i < e.points.size() ? e.points[i].second : 0);
  }
}

unsigned envelope_type(const Envelope& e) {
  // An explicit type wins; otherwise two points with sustain 1 and no loop give 1 | 2 = 3.
  if (e.type >= 0) return static_cast<unsigned>(e.type);
  if (e.points.size() < 2) return 0;
  return kEnvelopeOn | (e.sustain >= 0 ? kEnvelopeSustain : 0u) | (e.loop_start >= 0 ? kEnvelopeLoop : 0u);
}

unsigned point_index(int index) {
  return index < 0 ? 0u : static_cast<unsigned>(index);
}

uint32_t data_bytes(const Sample& s) {
  return static_cast<uint32_t>(s.data.size()) * (s.sixteen_bit ? 2 : 1);
}

void write_sample_header(Bytes& b, const Sample& s) {
  const uint32_t width = s.sixteen_bit ? 2 : 1;
  // An explicit byte_length replaces the computed length field.
  b.u32(s.byte_length >= 0 ? static_cast<uint32_t>(s.byte_length) : data_bytes(s));
  // Loop fields count bytes, so loop_start 100 in a 16-bit sample is written as 200.
  b.u32(s.loop_start * width);
  b.u32(s.loop_length * width);
  b.u8(s.volume);
  b.u8(static_cast<uint8_t>(s.finetune));
  b.u8(s.loop | (s.sixteen_bit ? 0x10u : 0u));
  b.u8(s.panning);
  b.u8(static_cast<uint8_t>(s.relative_note));
  b.u8(s.adpcm ? kAdpcmMarker : 0);
  b.text(s.name, 22);
}

// Sample data is stored as differences between neighbours, wrapping at the stored width.
void write_sample_data(Bytes& b, const Sample& s) {
  if (s.adpcm) {
    // 16 table bytes plus one byte per two samples, rounded up: 5 samples give 19 bytes. This path
    // writes no byte_length padding.
    for (size_t i = 0; i < 16 + (s.data.size() + 1) / 2; ++i) b.u8(0x11);
    return;
  }
  // Each value is stored minus the one before, starting from 0: 8-bit values 0x1000, 0x3000 keep
  // bytes 0x10, 0x30 and are written as 0x10, 0x20.
  int previous = 0;
  for (int16_t value : s.data) {
    if (s.sixteen_bit) {
      b.u16(static_cast<unsigned>(value - previous) & 0xFFFF);
      previous = value;
    } else {
      const int byte = value >> 8;  // arithmetic: the upper byte, sign kept
      b.u8(static_cast<unsigned>(byte - previous) & 0xFF);
      previous = byte;
    }
  }
  // Only pads; a byte_length below the data size leaves the data whole.
  if (s.byte_length > static_cast<int32_t>(data_bytes(s)))
    b.zeros(static_cast<size_t>(s.byte_length) - data_bytes(s));
}

void write_instrument(Bytes& b, const Instrument& in) {
  const size_t start = b.size();
  // The short form stops after the sample count: 4 + 22 + 1 + 2 = 29 bytes.
  b.u32(in.samples.empty() ? kShortInstrumentHeaderBytes : kInstrumentHeaderBytes);
  b.text(in.name, 22);
  b.u8(0);  // instrument type: always 0
  b.u16(in.sample_count >= 0 ? static_cast<unsigned>(in.sample_count)
                             : static_cast<unsigned>(in.samples.size()));
  if (in.samples.empty()) return;
  b.u32(kSampleHeaderBytes);
  for (uint8_t sample : in.sample_map) b.u8(sample);
  write_envelope_points(b, in.volume_envelope);
  write_envelope_points(b, in.panning_envelope);
  b.u8(static_cast<unsigned>(in.volume_envelope.points.size()));
  b.u8(static_cast<unsigned>(in.panning_envelope.points.size()));
  for (const Envelope* e : {&in.volume_envelope, &in.panning_envelope}) {
    b.u8(point_index(e->sustain));
    b.u8(point_index(e->loop_start));
    b.u8(point_index(e->loop_end));
  }
  b.u8(envelope_type(in.volume_envelope));
  b.u8(envelope_type(in.panning_envelope));
  b.u8(in.vibrato_type);
  b.u8(in.vibrato_sweep);
  b.u8(in.vibrato_depth);
  b.u8(in.vibrato_rate);
  b.u16(in.fadeout);
  // The fields above take 241 bytes, so 22 reserved zeros bring the header to 263.
  b.zeros(start + kInstrumentHeaderBytes - b.size());  // reserved
  // All sample headers come before any sample data.
  for (const Sample& s : in.samples) write_sample_header(b, s);
  for (const Sample& s : in.samples) write_sample_data(b, s);
}

}  // namespace

Cell& Song::cell(int pattern, int row, int channel) {
  Pattern& p = patterns[static_cast<size_t>(pattern)];
  // With 12 channels, row 2, channel 3 is index 2 × 12 + 3 = 27.
  p.cells.resize(static_cast<size_t>(std::max(p.rows, 0) * channels));
  return p.cells[static_cast<size_t>(row * channels + channel)];
}

std::vector<uint8_t> write_xm(const Song& song) {
  Bytes b;
  // 17 + 20 + 1 + 20 + 2 bytes make the 60-byte preamble.
  b.text("Extended Module: ", 17);
  b.text(song.name, 20);
  b.u8(0x1A);
  b.text(song.tracker, 20);
  b.u16(song.version);

  b.u32(kSongHeaderBytes);
  b.u16(static_cast<unsigned>(song.orders.size()));
  b.u16(static_cast<unsigned>(song.restart));
  b.u16(static_cast<unsigned>(song.channels));
  b.u16(static_cast<unsigned>(song.patterns.size()));
  b.u16(static_cast<unsigned>(song.instruments.size()));
  b.u16(song.linear_frequencies ? 1 : 0);
  b.u16(static_cast<unsigned>(song.speed));
  b.u16(static_cast<unsigned>(song.bpm));
  // The order table is always 256 entries, zero-filled after the song's orders.
  for (size_t i = 0; i < 256; ++i) b.u8(i < song.orders.size() ? song.orders[i] : 0);

  for (const Pattern& p : song.patterns) write_pattern(b, song, p);
  for (const Instrument& in : song.instruments) write_instrument(b, in);
  return b.take();
}

}  // namespace xm
