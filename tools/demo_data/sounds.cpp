// The sound data: short generated sounds for the system, the title and r100's room sounds, a music
// loop for r100 (all Ogg Vorbis, encoded with libvorbisenc), the room sound table that gives r100 its
// music, and the sound-set companions of the title, the core package and the rooms.
#include <cmath>
#include <string>

#include "demo_files.h"
#include "scenario/data_packs.h"
#include "sound/room_sound_table.h"

namespace demo {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr long kRate = 22050;
constexpr double kPi = 3.14159265358979;

Bytes OggOf(const std::vector<int16_t>& samples, int channels) {
  const std::string ogg = sound_test::Ogg(samples, channels, kRate);
  return Bytes(ogg.begin(), ogg.end());
}

// A mono blip: a tone gliding from `from` to `to` Hz over `seconds`, its loudness falling away.
Bytes Blip(double from, double to, double seconds) {
  const size_t n = static_cast<size_t>(seconds * kRate);
  std::vector<int16_t> s(n);
  double phase = 0;
  for (size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / static_cast<double>(n);
    phase += 2 * kPi * (from + (to - from) * t) / kRate;
    s[i] = static_cast<int16_t>(9000.0 * (1.0 - t) * (1.0 - t) * std::sin(phase));
  }
  return OggOf(s, 1);
}

// A knock: a short burst of decaying noise over a low thud.
Bytes Knock(double seconds, uint32_t seed) {
  const size_t n = static_cast<size_t>(seconds * kRate);
  std::vector<int16_t> s(n);
  for (size_t i = 0; i < n; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const double t = static_cast<double>(i) / kRate, fall = std::exp(-t * 18.0);
    const double noise = static_cast<double>(static_cast<int32_t>(seed) >> 16) / 32768.0;
    s[i] = static_cast<int16_t>(12000.0 * fall * (0.5 * noise + std::sin(2 * kPi * 70.0 * t)));
  }
  return OggOf(s, 1);
}

// Four bars of slow minor chords in stereo, eight seconds that loop end to start.
Bytes MusicLoop() {
  const double chords[4][3] = {{110.0, 130.81, 164.81}, {87.31, 110.0, 130.81}, {98.0, 123.47, 146.83}, {82.41, 103.83, 123.47}};
  const size_t bar = 2 * kRate, n = 4 * bar;
  std::vector<int16_t> s(2 * n);
  for (size_t i = 0; i < n; ++i) {
    const double* c = chords[i / bar];
    const double t = static_cast<double>(i) / kRate, within = static_cast<double>(i % bar) / static_cast<double>(bar);
    const double swell = std::sin(kPi * within);  // each chord rises and fades, so the loop joins quietly
    double left = 0, right = 0;
    for (int k = 0; k < 3; ++k) {
      const double v = std::sin(2 * kPi * c[k] * t) + 0.3 * std::sin(4 * kPi * c[k] * t);
      left += v * (k == 2 ? 0.6 : 1.0), right += v * (k == 0 ? 0.6 : 1.0);
    }
    s[2 * i] = static_cast<int16_t>(2500.0 * swell * left);
    s[2 * i + 1] = static_cast<int16_t>(2500.0 * swell * right);
  }
  return OggOf(s, 2);
}

// The system sounds the game loads by name (cursor, confirm, cancel and the rest), and the title's.
const char* const kSystemSounds[] = {"sub_in",   "sub_out",  "sub_kettei1n", "sub_kettei2",  "sub_cancel_new",
                                     "sub_cancel", "sub_cersol", "sub_combin", "cersol",   "kettei",
                                     "ItemGet_18k", "tama",   "hazusu",       "gold_0713",    "tama1006k",
                                     "tusin_in", "tusin_out", "itemget_fixeq2", "sub_Miss_re", "dial",
                                     "kaigyou",  "save_kettei", "type"};
const char* const kTitleSounds[] = {"zeph_titlemix", "tarrowen4mix", "title_fadein", "ysa_atart_s", "room_kettei_qv2",
                                    "ysa_swb"};

// r100's room sounds by number: 0 the distant noise of its music task, 5 and 6 the actors' answers,
// 40 the door's bang, 41 the slam of area 11; the others a soft knock.
Bytes R100SoundList() {
  std::string list = "// r100's room sounds, in their numbers' order, all in sub-bank 0\r\n0, 0,\r\n";
  for (int n = 0; n < 42; ++n) {
    const char* name = n == 0 ? "r100_far.ogg" : n == 5 || n == 6 ? "r100_voice.ogg" : n == 40 || n == 41 ? "r100_bang.ogg" : "r100_knock.ogg";
    list += std::string("\"") + name + "\", 0,\r\n";
  }
  return Bytes(list.begin(), list.end());
}

}  // namespace

void AddSounds(Files& files) {
  const Bytes link = scenario_test::EmptyLinkFile();
  files.push_back({"SS/cmn/title.snd", link});
  files.push_back({"etc/core.snd", link});
  int k = 0;
  for (const char* name : kSystemSounds) {
    files.push_back({std::string("ogg/core/") + name + ".ogg", Blip(660.0 + 40.0 * k, 880.0 + 30.0 * k, 0.12)});
    ++k;
  }
  for (const char* name : kTitleSounds) {
    files.push_back({std::string("ogg/title/") + name + ".ogg", Blip(330.0 + 50.0 * k, 660.0, 0.4)});
    ++k;
  }
  files.push_back({"ogg/st1/r100_prog.out.lst", R100SoundList()});
  files.push_back({"ogg/st1/r100_far.ogg", Knock(0.6, 7)});
  files.push_back({"ogg/st1/r100_voice.ogg", Blip(220.0, 180.0, 0.5)});
  files.push_back({"ogg/st1/r100_bang.ogg", Knock(0.4, 11)});
  files.push_back({"ogg/st1/r100_knock.ogg", Knock(0.2, 13)});
  // r100's music: room track 0 in the sets 0 and 1 that its script chooses.
  files.push_back({"ogg/Bgm/BGM/st000.ogg", MusicLoop()});
  files.push_back({"bgm/bgmtbl.dat", sound_test::Table({{0x100, {sound_test::Words(0, 0, 0x8000), sound_test::Words(1, 0, 0x8000)}}})});
}

}  // namespace demo
