// The sequencer: tempo, periods, rows and orders, instruments, envelopes, fade-out, the
// partner-voice hand-over and the guards against inconsistent songs.
#include "module_fixture.h"

using namespace xmw;

namespace {

Song song_with(int channels, int rows, int speed) {
  Song song;
  song.channels = channels;
  song.speed = speed;
  song.patterns.resize(1);
  song.patterns[0].rows = rows;
  song.instruments.push_back(square_instrument(64, 1));
  return song;
}

TEST(Tempo, BpmGivesFramesPerTick) {
  // The last four rows pin the single-precision tick rate: bpm × 2 / 5 rounds just below its
  // true value, so these tempos get one frame less than trunc(110250 / bpm) (875 for BPM 126).
  const struct {
    int bpm, frames;
  } cases[] = {{125, 882}, {133, 828}, {32, 3445}, {255, 432}, {140, 787},
               {126, 874}, {49, 2249}, {63, 1749}, {98, 1124}};
  music_module m{};
  for (const auto& c : cases) {
    music_set_bpm(&m, c.bpm);
    EXPECT_EQ(m.samples_per_tick, c.frames) << "BPM " << c.bpm;
    EXPECT_EQ(m.bpm, c.bpm);
  }
}

TEST(Periods, LinearAndAmiga) {
  music_module linear{};
  linear.flags = 1;
  music_module amiga{};
  EXPECT_EQ(music_note_period(&linear, 48, 0), 4608);
  EXPECT_EQ(music_note_period(&amiga, 48, 0), 1712);
  EXPECT_EQ(music_amiga_period(48, 0), 1712);
  EXPECT_EQ(music_note_period(&linear, 48, -128), 4672);
  EXPECT_EQ(music_note_period(&linear, 49, 0), 4544);
  EXPECT_EQ(music_amiga_period(60, 0), 856);
  // Finetune moves the Amiga period towards the neighbouring notes.
  EXPECT_LT(music_amiga_period(48, 64), 1712);
  EXPECT_GT(music_amiga_period(48, 64), music_amiga_period(49, 0));
  EXPECT_GT(music_amiga_period(48, -64), 1712);
  EXPECT_LT(music_amiga_period(48, -64), music_amiga_period(47, 0));
  // Notes outside the table are clamped into it.
  EXPECT_EQ(music_note_period(&linear, -5, 0), music_note_period(&linear, 0, 0));
  EXPECT_EQ(music_note_period(&amiga, 300, 0), music_note_period(&amiga, 119, 0));
}

// Player quirks the intro's music was made against, each a row the "exact" form would change:
// the Amiga table's frequency constant 14317056 (a C-4 plays at 8362 Hz, not 8363) and the
// panning envelope's reach truncated to steps of 32 before it multiplies.
TEST(Quirks, AmigaConstantAndTruncatedPanningReach) {
  Song amiga = song_with(1, 4, 4);
  amiga.linear_frequencies = false;
  amiga.cell(0, 0, 0) = {C4, 1, 0, 0, 0};
  Player a(amiga);
  a.tick();
  EXPECT_EQ(a.channel(0).period, 1712);
  EXPECT_EQ(a.voice(0).step, (uint64_t(8362) << 32) / 44100) << "14317056 / 1712 Hz";

  // Envelope value 64 (32 above its centre); reach = trunc((128 - |pan - 128|) / 32).
  const struct {
    int pan, expected;
  } cases[] = {
      {128, 255},  // reach 4: 128 + 32 × 4, clamped
      {64, 128},   // reach 2: 64 + 32 × 2
      {40, 72},    // distance 88, reach 1 (a single division after the product would give 62)
      {230, 230},  // distance 102, reach 0: the envelope does not move it at all
  };
  for (const auto& c : cases) {
    Song song = song_with(1, 8, 8);
    song.instruments[0].samples[0].panning = uint8_t(c.pan);
    song.instruments[0].panning_envelope.points = {{0, 64}, {8, 64}};
    song.instruments[0].panning_envelope.type = kEnvelopeOn;
    song.cell(0, 0, 0) = {C4, 1, 0, 0, 0};
    Player p(song);
    p.tick();
    p.tick();
    EXPECT_EQ(p.voice(0).panning, c.expected) << "sample panning " << c.pan;
  }
}

// Rows advance every `speed` ticks; after the last order the song restarts.
TEST(Rows, AdvanceAndWrapToRestart) {
  Song song = song_with(1, 2, 3);
  song.patterns.resize(2);
  song.patterns[1].rows = 2;
  song.orders = {0, 1, 0};
  song.restart = 1;
  Player p(song);
  ASSERT_TRUE(p.module);
  const int expected[][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}, {1, 0}, {1, 1}, {2, 0}};
  for (const auto& e : expected) {
    p.tick();  // row start
    EXPECT_EQ(p.m().order_position, e[0]);
    EXPECT_EQ(p.m().row, e[1]);
    p.tick(2);
    EXPECT_EQ(p.m().order_position, e[0]);
    EXPECT_EQ(p.m().row, e[1]);
  }
}

TEST(Rows, SpeedZeroMakesEveryTickARowStart) {
  Song song = song_with(1, 8, 0);
  Player p(song);
  for (int t = 0; t < 8; ++t) {
    p.tick();
    EXPECT_EQ(p.m().row, t);
    EXPECT_EQ(p.m().tick, 0);
  }
}

TEST(Rows, PatternDelayLengthensTheRow) {
  Song song = song_with(1, 4, 6);
  Player p(song);
  p.tick();
  p.m().pattern_delay = 2 * 6;  // what EE2 sets at speed 6
  for (int t = 1; t < 18; ++t) {
    p.tick();
    EXPECT_EQ(p.m().row, 0) << "tick " << t;
  }
  p.tick();
  EXPECT_EQ(p.m().row, 1);
}

// A break to a row past the pattern's end, a 0-row pattern and an empty song never read
// outside a pattern.
TEST(Rows, InconsistentPositionsStayInsideThePattern) {
  Song song = song_with(2, 8, 1);
  song.patterns.resize(2);
  song.patterns[1].rows = 0;
  song.patterns[1].zero_size = true;
  song.orders = {0, 1};
  Player p(song);
  p.tick();
  p.m().next_row = 40;  // as a D40 would on this 8-row pattern
  p.tick();
  EXPECT_EQ(p.m().row, 0);
  p.m().next_order = 1;
  p.m().next_row = 0;
  p.tick();
  EXPECT_EQ(p.m().order_position, 1);
  p.tick();  // the 0-row pattern is one empty row
  EXPECT_EQ(p.m().order_position, 0);

  Song empty = song_with(2, 8, 1);
  empty.orders.clear();
  Player q(empty);
  ASSERT_TRUE(q.module);
  q.tick(200);
  EXPECT_EQ(q.m().order_position, 0);
}

// A note with an instrument starts the sample at its volume, panning and period.
TEST(Notes, TriggerSetsTheVoice) {
  Song song = song_with(1, 4, 4);
  song.instruments[0].samples[0].volume = 48;
  song.instruments[0].samples[0].panning = 0;
  song.cell(0, 0, 0) = {C4, 1, 0, 0, 0};
  Player p(song);
  p.tick();
  const music_channel& ch = p.channel(0);
  EXPECT_EQ(ch.note, 48);
  EXPECT_EQ(ch.real_note, 48);
  EXPECT_EQ(ch.period, 4608);
  EXPECT_EQ(ch.volume, 48);
  const music_voice& v = p.voice(0);
  ASSERT_EQ(v.sample, p.m().instruments[0].samples[0]);
  EXPECT_EQ(v.position, 0);
  EXPECT_EQ(v.volume, 95);  // 48 × 64 × 65536 × 64 × 255 / 2^35, truncated
  EXPECT_EQ(v.target_left, 95);
  EXPECT_EQ(v.target_right, 0);
  // Period 4608 plays at 8363 Hz: step = 8363 / 44100 in 32.32.
  EXPECT_EQ(v.step, (uint64_t(8363) << 32) / 44100);
}

TEST(Notes, InstrumentWithoutSamplesIsSilent) {
  Song song = song_with(1, 4, 4);
  song.instruments.push_back(Instrument{});
  song.cell(0, 0, 0) = {C4, 2, 0, 0, 0};
  Player p(song);
  p.tick();
  EXPECT_EQ(p.voice(0).sample, &music_empty_sample);
  std::vector<float> buffer(2 * 64, 0.0f);
  music_mix(p.m().voices, buffer.data(), 64);
  for (float x : buffer) EXPECT_EQ(x, 0.0f);
  EXPECT_EQ(p.voice(0).sample, nullptr);  // idle at once
}

TEST(Notes, ToneportaRowKeepsNoteAndSample) {
  Song song = song_with(1, 4, 2);
  song.instruments.push_back(square_instrument(32, 1));
  song.cell(0, 0, 0) = {C4, 1, 0, 0, 0};
  song.cell(0, 1, 0) = {E4, 2, 0, 3, 0x10};
  Player p(song);
  p.tick(3);
  EXPECT_EQ(p.channel(0).note, C4 - 1);
  EXPECT_EQ(p.channel(0).instrument, 0);
  EXPECT_EQ(p.channel(0).note_period, 4608 - 4 * 64);  // the target of the slide
}

// A new note on a sounding channel moves to the partner voice; the old one fades to silence
// over 128 frames and the new one rises from silence.
TEST(Notes, NewNoteHandsOverToThePartnerVoice) {
  Song song = song_with(1, 4, 1);
  song.cell(0, 0, 0) = {C4, 1, 0, 0, 0};
  song.cell(0, 1, 0) = {D4, 1, 0, 0, 0};
  song.cell(0, 2, 0) = {C4, 1, 0, 0, 0};
  Player p(song);
  p.tick();
  std::vector<float> buffer(2 * 200, 0.0f);
  music_mix(p.m().voices, buffer.data(), 200);
  EXPECT_EQ(p.channel(0).voice, 0);
  p.tick();
  EXPECT_EQ(p.channel(0).voice, 32);
  music_voice& old_voice = p.m().voices[0];
  music_voice& new_voice = p.m().voices[32];
  EXPECT_EQ(old_voice.target_left, 0);
  EXPECT_EQ(old_voice.target_right, 0);
  EXPECT_NE(old_voice.current_left, 0);
  EXPECT_EQ(new_voice.current_left, 0);
  EXPECT_EQ(new_voice.index, 32);
  music_mix(p.m().voices, buffer.data(), 127);
  EXPECT_NE(old_voice.current_left, 0);
  music_mix(p.m().voices, buffer.data(), 1);
  EXPECT_EQ(old_voice.current_left, 0);
  EXPECT_EQ(old_voice.current_right, 0);
  EXPECT_EQ(new_voice.current_left, new_voice.target_left * 256);
  // Silent and no longer the channel's: it idles instead of running on unheard.
  EXPECT_NE(old_voice.sample, nullptr);
  music_mix(p.m().voices, buffer.data(), 1);
  EXPECT_EQ(old_voice.sample, nullptr);
  EXPECT_NE(new_voice.sample, nullptr);
  p.tick();  // the third note goes back to voice 0
  EXPECT_EQ(p.channel(0).voice, 0);
}

// Volume envelope 0→64 over 4 ticks, sustain at point 1, then down to 0 over 4 ticks.
Song enveloped_song(bool with_envelope) {
  Song song = song_with(1, 8, 4);
  Instrument& ins = song.instruments[0];
  if (with_envelope) {
    ins.volume_envelope.points = {{0, 0}, {4, 64}, {8, 0}};
    ins.volume_envelope.sustain = 1;
    ins.volume_envelope.type = kEnvelopeOn | kEnvelopeSustain;
  }
  ins.fadeout = 4096;  // 8192 per tick after doubling
  song.cell(0, 0, 0) = {C4, 1, 0, 0, 0};
  song.cell(0, 2, 0) = {KeyOff, 0, 0, 0, 0};
  return song;
}

TEST(Envelopes, SustainHoldsUntilKeyOffThenFadeOutRuns) {
  Player p(enveloped_song(true));
  std::vector<int> values, fades;
  for (int t = 0; t < 16; ++t) {
    p.tick();
    values.push_back(p.channel(0).volume_envelope.value);
    fades.push_back(p.channel(0).fadeout_volume);
  }
  const std::vector<int> expected_values = {0, 16, 32, 48, 64, 64, 64, 64, 64, 48, 32, 16, 0, 0, 0, 0};
  EXPECT_EQ(values, expected_values);
  const std::vector<int> expected_fades = {65536, 65536, 65536, 65536, 65536, 65536, 65536, 65536,
                                           57344, 49152, 40960, 32768, 24576, 16384, 8192,  0};
  EXPECT_EQ(fades, expected_fades);
}

TEST(Envelopes, KeyOffWithoutEnvelopeSilencesAtOnce) {
  Player p(enveloped_song(false));
  p.tick(8);
  EXPECT_GT(p.voice(0).volume, 0);
  p.tick();  // the key-off row
  EXPECT_EQ(p.channel(0).released, 1);
  EXPECT_EQ(p.voice(0).volume, 0);
}

TEST(Envelopes, LoopReturnsToLoopStart) {
  Song song = song_with(1, 16, 16);
  Instrument& ins = song.instruments[0];
  ins.volume_envelope.points = {{0, 64}, {2, 32}, {4, 0}};
  ins.volume_envelope.loop_start = 0;
  ins.volume_envelope.loop_end = 1;
  ins.volume_envelope.type = kEnvelopeOn | kEnvelopeLoop;
  song.cell(0, 0, 0) = {C4, 1, 0, 0, 0};
  Player p(song);
  std::vector<int> values;
  for (int t = 0; t < 7; ++t) {
    p.tick();
    values.push_back(p.channel(0).volume_envelope.value);
  }
  EXPECT_EQ(values, (std::vector<int>{64, 48, 64, 48, 64, 48, 64}));
}

TEST(Envelopes, PanningEnvelopeMovesThePan) {
  Song song = song_with(1, 8, 8);
  Instrument& ins = song.instruments[0];
  ins.panning_envelope.points = {{0, 0}, {2, 64}};
  ins.panning_envelope.type = kEnvelopeOn;
  song.cell(0, 0, 0) = {C4, 1, 0, 0, 0};
  Player p(song);
  std::vector<int> pans;
  for (int t = 0; t < 3; ++t) {
    p.tick();
    pans.push_back(p.voice(0).panning);
  }
  // panning 128: (value − 32) × (128 − 0) / 32 = (value − 32) × 4
  EXPECT_EQ(pans, (std::vector<int>{0, 128, 255}));
}

TEST(AutoVibrato, SweepsInAndSetsTheFrequencyEveryTick) {
  Song song = song_with(1, 8, 8);
  Instrument& ins = song.instruments[0];
  ins.vibrato_type = 1;  // square: +64 then −64
  ins.vibrato_depth = 8;
  ins.vibrato_rate = 64;
  ins.vibrato_sweep = 2;
  song.cell(0, 0, 0) = {C4, 1, 0, 0, 0};
  Player p(song);
  std::vector<int> offsets;
  for (int t = 0; t < 5; ++t) {
    p.tick();
    offsets.push_back(p.channel(0).period_offset);
    EXPECT_TRUE(p.channel(0).update & kUpdateFrequency);
  }
  // amount = ticks × 8 × ±64 / 2 >> 6, ticks 0, 1, 2, 2, 2; positions 0, 64, 128, 192, 0
  EXPECT_EQ(offsets, (std::vector<int>{0, 4, -8, -8, 8}));
}

TEST(Guards, AmigaPeriodAtOrBelowZeroDoesNotDivide) {
  Song song = song_with(1, 4, 4);
  song.linear_frequencies = false;
  song.cell(0, 0, 0) = {C4, 1, 0, 0, 0};
  Player p(song);
  p.tick();
  p.channel(0).period = 0;
  p.channel(0).period_offset = -10;
  p.channel(0).update = kUpdateFrequency;
  p.tick();  // other tick: frequency recomputed
  EXPECT_LT(p.voice(0).step >> 32, 256u);
  EXPECT_GT(p.voice(0).step, 0u);
}

TEST(Guards, ExtremeRelativeNotesStayInRange) {
  Song song = song_with(1, 4, 4);
  song.instruments[0].samples[0].relative_note = 127;
  song.cell(0, 0, 0) = {96, 1, 0, 0, 0};
  song.cell(0, 1, 0) = {1, 1, 0, 0, 0};
  song.instruments[0].samples[0].relative_note = -128;
  Player p(song);
  p.tick(8);
  EXPECT_LT(p.voice(0).step >> 32, 256u);
}

TEST(Muting, MutedChannelIsSequencedButSilent) {
  Song song = song_with(2, 4, 4);
  song.cell(0, 0, 0) = {C4, 1, 0, 0, 0};
  song.cell(0, 0, 1) = {C4, 1, 0, 0, 0};
  Player p(song);
  p.m().muted_channels = 1u << 1;
  p.tick();
  EXPECT_GT(p.voice(0).volume, 0);
  EXPECT_EQ(p.voice(1).volume, 0);
  EXPECT_NE(p.voice(1).sample, nullptr);
}

}  // namespace
