// sfxgen: writes the game's short sound effects as 16-bit mono WAV files.
//
// Every sound is built from oscillators, envelopes, one-pole and resonant
// filters and seeded noise, so the build produces the audio from source and
// the output is byte-identical on every run with the same toolchain.
//
// Usage: sfxgen OUTDIR   (OUTDIR is created if missing)

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <system_error>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr double kTwoPi = 2.0 * std::numbers::pi;
// Target peak after normalising: -3 dBFS.
const double kPeak = std::pow(10.0, -3.0 / 20.0);

using Buffer = std::vector<double>;

std::size_t samplesFor(double seconds) {
  return static_cast<std::size_t>(std::lround(seconds * kRate));
}

double timeOf(std::size_t sample) { return static_cast<double>(sample) / kRate; }

// xorshift32; each sound owns a generator with its own fixed seed so changing
// one sound never shifts the noise of another.
class Rng {
 public:
  explicit Rng(std::uint32_t seed) : state_(seed != 0 ? seed : 0x9e3779b9u) {}

  std::uint32_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  // Uniform in [0, 1), 24-bit resolution.
  double uniform() { return static_cast<double>(next() >> 8) * (1.0 / 16777216.0); }
  double bipolar() { return uniform() * 2.0 - 1.0; }
  double range(double lo, double hi) { return lo + (hi - lo) * uniform(); }

 private:
  std::uint32_t state_;
};

// Phase accumulator in cycles [0, 1); `dt` is the last step, needed by the
// band-limited shapes.
struct Phasor {
  double phase = 0.0;
  double dt = 0.0;

  double advance(double hz) {
    dt = hz / kRate;
    phase += dt;
    phase -= std::floor(phase);
    return phase;
  }
};

double sine(double ph) { return std::sin(kTwoPi * ph); }

double triangle(double ph) { return 4.0 * std::abs(ph - std::floor(ph + 0.5)) - 1.0; }

// Smooths the step of a naive waveform at phase 0 to keep high notes from aliasing.
double polyBlep(double t, double dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

// Pulse wave; duty is the fraction of the cycle spent high.
double pulse(const Phasor& p, double duty) {
  double v = p.phase < duty ? 1.0 : -1.0;
  v += polyBlep(p.phase, p.dt);
  double shifted = p.phase + 1.0 - duty;
  v -= polyBlep(shifted - std::floor(shifted), p.dt);
  return v;
}

double saw(const Phasor& p) { return 2.0 * p.phase - 1.0 - polyBlep(p.phase, p.dt); }

// Times in seconds; sustain is a level in [0, 1]. The note is held for `hold`
// seconds, then released from wherever the envelope stands at that moment.
struct Adsr {
  double attack;
  double decay;
  double sustain;
  double release;

  double held(double t) const {
    if (t <= 0.0) return 0.0;
    if (t < attack) return t / attack;
    t -= attack;
    if (t < decay) return 1.0 - (1.0 - sustain) * (t / decay);
    return sustain;
  }

  double at(double t, double hold) const {
    if (t < hold) return held(t);
    double r = (t - hold) / release;
    return r >= 1.0 ? 0.0 : held(hold) * (1.0 - r);
  }

  double length(double hold) const { return hold + release; }
};

class OnePoleLow {
 public:
  explicit OnePoleLow(double hz) { setCutoff(hz); }
  void setCutoff(double hz) { a_ = 1.0 - std::exp(-kTwoPi * hz / kRate); }
  double process(double x) {
    y_ += a_ * (x - y_);
    return y_;
  }

 private:
  double a_ = 0.0;
  double y_ = 0.0;
};

class OnePoleHigh {
 public:
  explicit OnePoleHigh(double hz) : low_(hz) {}
  void setCutoff(double hz) { low_.setCutoff(hz); }
  double process(double x) { return x - low_.process(x); }

 private:
  OnePoleLow low_;
};

// Two-pole band-pass with unit gain at the centre; used for formants, chime
// bodies and clap colour.
class Resonator {
 public:
  Resonator(double hz, double q) { tune(hz, q); }

  void tune(double hz, double q) {
    double w = kTwoPi * hz / kRate;
    double alpha = std::sin(w) / (2.0 * q);
    double a0 = 1.0 + alpha;
    b0_ = alpha / a0;
    a1_ = -2.0 * std::cos(w) / a0;
    a2_ = (1.0 - alpha) / a0;
  }

  double process(double x) {
    double y = b0_ * (x - x2_) - a1_ * y1_ - a2_ * y2_;
    x2_ = x1_;
    x1_ = x;
    y2_ = y1_;
    y1_ = y;
    return y;
  }

 private:
  double b0_ = 0.0, a1_ = 0.0, a2_ = 0.0;
  double x1_ = 0.0, x2_ = 0.0, y1_ = 0.0, y2_ = 0.0;
};

double midiHz(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// Raised-cosine fades at both ends, then peak normalisation to kPeak.
void finish(Buffer& buf, double fadeIn, double fadeOut) {
  const std::size_t n = buf.size();
  const std::size_t in = std::min(n, samplesFor(fadeIn));
  const std::size_t out = std::min(n, samplesFor(fadeOut));
  for (std::size_t i = 0; i < in; ++i) {
    buf[i] *= 0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(i) / static_cast<double>(in));
  }
  for (std::size_t i = 0; i < out; ++i) {
    // Last sample lands exactly on zero.
    double g = static_cast<double>(i) / static_cast<double>(out > 1 ? out - 1 : 1);
    buf[n - 1 - i] *= 0.5 - 0.5 * std::cos(std::numbers::pi * g);
  }
  double peak = 0.0;
  for (double v : buf) peak = std::max(peak, std::abs(v));
  if (peak > 0.0) {
    for (double& v : buf) v *= kPeak / peak;
  }
}

// --- the sounds --------------------------------------------------------------

// Kick: springy upward sweep with a decaying wobble and a breath of air.
Buffer makeJump() {
  const double len = 0.25;
  Buffer out(samplesFor(len));
  Rng rng(0x4a554d50u);
  Phasor osc;
  // The air is a noise band riding a few octaves above the tone.
  Resonator air(800.0, 1.6);
  const Adsr env{0.004, 0.07, 0.55, 0.10};
  for (std::size_t i = 0; i < out.size(); ++i) {
    double t = timeOf(i);
    double u = t / len;
    // Two octaves up over the first 180 ms, then it rests on the top note.
    double hz = 200.0 * std::pow(4.0, std::min(1.0, t / 0.18));
    hz *= 1.0 + 0.07 * std::sin(kTwoPi * 26.0 * t) * std::exp(-t * 9.0);
    osc.advance(hz);
    double tone = 0.75 * sine(osc.phase) + 0.25 * triangle(osc.phase);
    if (i % 32 == 0) air.tune(std::min(12000.0, hz * 4.0), 1.6);
    double airEnv = std::sin(std::numbers::pi * std::min(1.0, u / 0.7)) * 0.3;
    out[i] = tone * env.at(t, 0.14) + air.process(rng.bipolar()) * airEnv;
  }
  finish(out, 0.002, 0.015);
  return out;
}

// Failure: four falling semitones, the last one long with a sagging vibrato.
Buffer makeGameOver() {
  const double len = 1.2;
  Buffer out(samplesFor(len));
  struct Note {
    int midi;
    double start;
    double hold;
  };
  const Note notes[] = {{67, 0.00, 0.20}, {66, 0.27, 0.20}, {65, 0.54, 0.20}, {64, 0.81, 0.26}};
  const Adsr env{0.025, 0.08, 0.7, 0.11};
  for (const Note& note : notes) {
    Phasor osc;
    OnePoleLow tone(1200.0);
    OnePoleLow soften(3500.0);
    const bool last = &note == &notes[std::size(notes) - 1];
    const std::size_t first = samplesFor(note.start);
    const std::size_t count = samplesFor(env.length(note.hold));
    for (std::size_t k = 0; k < count && first + k < out.size(); ++k) {
      double t = timeOf(k);
      double hz = midiHz(note.midi);
      if (last) {
        // Vibrato grows in, and the pitch droops a little as it dies.
        double depth = 0.018 * std::min(1.0, t / 0.15);
        hz *= 1.0 + depth * std::sin(kTwoPi * 5.5 * t) - 0.03 * std::max(0.0, t - 0.2);
      }
      osc.advance(hz);
      double e = env.at(t, note.hold);
      // The filter opens with the envelope: a muted-brass "wah".
      tone.setCutoff(300.0 + 2200.0 * e);
      double raw = 0.6 * pulse(osc, 0.4) + 0.4 * saw(osc);
      out[first + k] += soften.process(tone.process(raw)) * e;
    }
  }
  finish(out, 0.002, 0.03);
  return out;
}

// Level clear, first layer: quick C-major arpeggio into a held bright chord.
Buffer makeClear() {
  const double len = 1.0;
  Buffer out(samplesFor(len));
  struct Note {
    int midi;
    double start;
    double hold;
    double gain;
    bool chord;
  };
  // C5 E5 G5 C6, then C6 E6 G6 together.
  const Note notes[] = {{72, 0.00, 0.07, 0.8, false}, {76, 0.09, 0.07, 0.8, false},
                        {79, 0.18, 0.07, 0.8, false}, {84, 0.27, 0.07, 0.8, false},
                        {84, 0.36, 0.46, 0.7, true},  {88, 0.36, 0.46, 0.5, true},
                        {91, 0.36, 0.46, 0.4, true}};
  const Adsr shortEnv{0.005, 0.04, 0.6, 0.05};
  const Adsr chordEnv{0.008, 0.12, 0.65, 0.16};
  for (const Note& note : notes) {
    const bool chord = note.chord;
    const Adsr& env = chord ? chordEnv : shortEnv;
    Phasor osc;
    Phasor sub;
    OnePoleLow soften(7000.0);
    const std::size_t first = samplesFor(note.start);
    const std::size_t count = samplesFor(env.length(note.hold));
    for (std::size_t k = 0; k < count && first + k < out.size(); ++k) {
      double t = timeOf(k);
      double hz = midiHz(note.midi);
      if (chord) hz *= 1.0 + 0.004 * std::sin(kTwoPi * 6.0 * t) * std::min(1.0, t / 0.2);
      osc.advance(hz);
      sub.advance(hz * 0.5);
      double raw = 0.55 * pulse(osc, 0.25) + 0.45 * triangle(sub.phase);
      out[first + k] += soften.process(raw) * env.at(t, note.hold) * note.gain;
    }
  }
  finish(out, 0.002, 0.03);
  return out;
}

// Level clear, second layer: bell-like chimes on the same C-major notes,
// a rising run and then scattered sparkles that thin out.
Buffer makeClear2() {
  const double len = 1.2;
  Buffer out(samplesFor(len));
  Rng rng(0x434c5232u);
  // Partial ratios and gains of a small metal bar; the upper ones die faster.
  const double ratios[] = {1.0, 2.76, 5.40};
  const double gains[] = {1.0, 0.35, 0.15};
  const double decays[] = {0.30, 0.12, 0.06};
  const int scale[] = {84, 88, 91, 96, 100, 103, 108};  // C6 E6 G6 C7 E7 G7 C8

  struct Chime {
    double start;
    int midi;
    double gain;
  };
  std::vector<Chime> chimes;
  for (int k = 0; k < 6; ++k) {
    chimes.push_back({0.04 + 0.07 * k + rng.range(0.0, 0.01), scale[k], 0.9});
  }
  double t = 0.45;
  while (t < 0.95) {
    int idx = 2 + static_cast<int>(rng.uniform() * 5.0);
    chimes.push_back({t, scale[std::min(idx, 6)], rng.range(0.3, 0.7) * (1.2 - t)});
    t += rng.range(0.04, 0.11) * (1.0 + t);
  }

  for (const Chime& c : chimes) {
    const std::size_t first = samplesFor(c.start);
    const double hz = midiHz(c.midi);
    for (int p = 0; p < 3; ++p) {
      const double partialHz = hz * ratios[p];
      if (partialHz > 0.45 * kRate) continue;
      Phasor osc;
      for (std::size_t k = 0; first + k < out.size(); ++k) {
        double tt = timeOf(k);
        double e = std::exp(-tt / decays[p]);
        if (e < 1e-4) break;
        double attack = std::min(1.0, tt / 0.0015);
        osc.advance(partialHz);
        out[first + k] += sine(osc.phase) * e * attack * gains[p] * c.gain;
      }
    }
  }

  // Faint high shimmer under the chimes.
  OnePoleHigh airHigh(6000.0);
  OnePoleLow airLow(12000.0);
  for (std::size_t i = 0; i < out.size(); ++i) {
    double tt = timeOf(i);
    double shape = std::min(1.0, tt / 0.1) * std::exp(-tt / 0.5);
    out[i] += airLow.process(airHigh.process(rng.bipolar())) * 0.12 * shape;
  }
  finish(out, 0.002, 0.05);
  return out;
}

// Snare roll speeding up and swelling, closed by an accented stroke.
Buffer makeDrumroll() {
  const double len = 1.5;
  Buffer out(samplesFor(len));
  Buffer wires(out.size());
  Rng rng(0x44524d52u);

  auto stroke = [&](double start, double gain, double decay) {
    const std::size_t first = samplesFor(start);
    Phasor body;
    for (std::size_t k = 0; first + k < out.size(); ++k) {
      double t = timeOf(k);
      double e = std::exp(-t / decay);
      if (e < 1e-4) break;
      double attack = std::min(1.0, t / 0.0008);
      wires[first + k] += rng.bipolar() * e * attack * gain;
      // Drum head: a short pitched thump that bends down.
      body.advance(210.0 * (1.0 + 0.4 * std::exp(-t / 0.006)));
      out[first + k] += sine(body.phase) * std::exp(-t / 0.012) * attack * gain * 0.8;
    }
  };

  const double rollEnd = 1.36;
  double t = 0.0;
  bool leftHand = true;
  while (t < rollEnd) {
    double u = t / rollEnd;
    double swell = 0.2 + 0.8 * std::pow(u, 1.6);
    double hand = leftHand ? 1.0 : 0.85;
    stroke(t, swell * hand * rng.range(0.85, 1.0), 0.028);
    leftHand = !leftHand;
    // 16 strokes per second rising to 30, with a little human timing.
    double rate = 16.0 + 14.0 * u;
    t += (1.0 / rate) * rng.range(0.93, 1.07);
  }
  stroke(1.39, 1.2, 0.045);

  // Snare wires: a band of noise from about 0.9 to 6 kHz, two low-pass
  // stages so the top does not hiss.
  OnePoleHigh high(900.0);
  OnePoleLow low1(6000.0);
  OnePoleLow low2(6000.0);
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i] += low2.process(low1.process(high.process(wires[i])));
  }
  finish(out, 0.001, 0.02);
  return out;
}

// Crowd: a swell of claps (coloured noise bursts) with cheering voices
// (band-limited saws through moving formants) and a low murmur bed.
Buffer makePeople() {
  const double len = 1.5;
  Buffer out(samplesFor(len));
  Rng rng(0x50504c45u);

  auto density = [len](double t) {
    // Claps per second: quick swell, long plateau, thinning at the end.
    double rise = std::min(1.0, t / 0.25);
    double fall = std::clamp((len - t) / 0.5, 0.0, 1.0);
    return 20.0 + 140.0 * rise * fall;
  };

  Buffer claps(out.size());
  for (double t = 0.0; t < len - 0.04;) {
    const std::size_t first = samplesFor(t);
    Resonator colour(rng.range(700.0, 2600.0), rng.range(0.9, 1.8));
    const double decay = rng.range(0.004, 0.009);
    const double gain = rng.range(0.3, 1.0);
    for (std::size_t k = 0; first + k < claps.size(); ++k) {
      double tt = timeOf(k);
      double e = std::exp(-tt / decay);
      if (e < 1e-3) break;
      double attack = std::min(1.0, tt / 0.0005);
      claps[first + k] += colour.process(rng.bipolar()) * e * attack * gain;
    }
    // Exponential gaps give an unsynchronised audience.
    t += -std::log(1.0 - rng.uniform()) / density(t);
  }

  Buffer voices(out.size());
  const int voiceCount = 7;
  for (int v = 0; v < voiceCount; ++v) {
    const double start = rng.range(0.0, 0.35);
    const double dur = rng.range(0.6, 1.05);
    const double f0 = rng.range(0.0, 1.0) < 0.5 ? rng.range(150.0, 220.0) : rng.range(250.0, 360.0);
    const double vibRate = rng.range(4.5, 6.5);
    const double gain = rng.range(0.5, 1.0);
    const Adsr env{0.06, 0.2, 0.7, 0.25};
    const double hold = dur - env.release;
    Phasor osc;
    Resonator f1(400.0, 6.0);
    Resonator f2(2000.0, 8.0);
    Resonator f3(2700.0, 10.0);
    const std::size_t first = samplesFor(start);
    const std::size_t count = samplesFor(dur);
    for (std::size_t k = 0; k < count && first + k < voices.size(); ++k) {
      double t = timeOf(k);
      double u = t / dur;
      // "Yeah": pitch leaps up then sags, vowel slides from "e" towards "a".
      double contour = 1.0 + 0.35 * std::sin(std::numbers::pi * std::min(1.0, u * 1.4));
      double hz = f0 * contour * (1.0 + 0.02 * std::sin(kTwoPi * vibRate * t));
      osc.advance(hz);
      if (k % 32 == 0) {
        double m = std::min(1.0, u * 2.0);
        f1.tune(400.0 + 350.0 * m, 6.0);
        f2.tune(2000.0 - 800.0 * m, 8.0);
      }
      double src = saw(osc) + 0.15 * rng.bipolar();  // breath
      double sung = f1.process(src) + 0.6 * f2.process(src) + 0.3 * f3.process(src);
      voices[first + k] += sung * env.at(t, hold) * gain;
    }
  }

  // Distance: voices lose their top end.
  OnePoleLow voiceLow(3500.0);
  OnePoleLow murmurLow(900.0);
  OnePoleHigh murmurHigh(150.0);
  for (std::size_t i = 0; i < out.size(); ++i) {
    double t = timeOf(i);
    double swell = std::min(1.0, t / 0.2) * std::clamp((len - t) / 0.6, 0.0, 1.0);
    double murmur = murmurHigh.process(murmurLow.process(rng.bipolar()));
    out[i] = claps[i] + voiceLow.process(voices[i]) * 0.6 + murmur * 0.35 * swell;
  }
  finish(out, 0.005, 0.08);
  return out;
}

// Button: a soft, rounded pop.
Buffer makeBtn() {
  const double len = 0.08;
  Buffer out(samplesFor(len));
  Rng rng(0x42544e31u);
  Phasor osc;
  OnePoleLow clickLow(3000.0);
  OnePoleLow soften(5000.0);
  for (std::size_t i = 0; i < out.size(); ++i) {
    double t = timeOf(i);
    double hz = 480.0 + 900.0 * std::exp(-t / 0.006);
    osc.advance(hz);
    double attack = std::min(1.0, t / 0.0006);
    double body = sine(osc.phase) * std::exp(-t / 0.014) * attack;
    double click = clickLow.process(rng.bipolar()) * std::exp(-t / 0.0015) * 0.6;
    out[i] = soften.process(body + click);
  }
  finish(out, 0.0005, 0.01);
  return out;
}

// --- output ------------------------------------------------------------------

void put16(std::vector<unsigned char>& b, std::uint16_t v) {
  b.push_back(static_cast<unsigned char>(v & 0xff));
  b.push_back(static_cast<unsigned char>(v >> 8));
}

void put32(std::vector<unsigned char>& b, std::uint32_t v) {
  for (int s = 0; s < 32; s += 8) b.push_back(static_cast<unsigned char>((v >> s) & 0xff));
}

void putTag(std::vector<unsigned char>& b, const char (&tag)[5]) {
  b.insert(b.end(), tag, tag + 4);
}

std::vector<unsigned char> encodeWav(const Buffer& buf) {
  const std::uint32_t dataBytes = static_cast<std::uint32_t>(buf.size() * 2);
  std::vector<unsigned char> b;
  b.reserve(44 + dataBytes);
  putTag(b, "RIFF");
  put32(b, 36 + dataBytes);
  putTag(b, "WAVE");
  putTag(b, "fmt ");
  put32(b, 16);          // fmt chunk size
  put16(b, 1);           // PCM
  put16(b, 1);           // mono
  put32(b, kRate);
  put32(b, kRate * 2);   // bytes per second
  put16(b, 2);           // bytes per frame
  put16(b, 16);          // bits per sample
  putTag(b, "data");
  put32(b, dataBytes);
  for (double v : buf) {
    long s = std::lround(std::clamp(v, -1.0, 1.0) * 32767.0);
    put16(b, static_cast<std::uint16_t>(static_cast<std::int16_t>(s)));
  }
  return b;
}

// Writes next to the target and renames, so an interrupted run never leaves a
// truncated file that the build would take as up to date.
bool writeFile(const std::filesystem::path& path, const std::vector<unsigned char>& bytes) {
  std::filesystem::path tmp = path;
  tmp += ".tmp";
  {
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    if (!f) {
      std::fprintf(stderr, "sfxgen: cannot open %s for writing\n", tmp.string().c_str());
      return false;
    }
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    f.close();
    if (!f) {
      std::fprintf(stderr, "sfxgen: write failed for %s\n", tmp.string().c_str());
      std::error_code ignored;
      std::filesystem::remove(tmp, ignored);
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    std::fprintf(stderr, "sfxgen: cannot rename %s to %s: %s\n", tmp.string().c_str(),
                 path.string().c_str(), ec.message().c_str());
    std::error_code ignored;
    std::filesystem::remove(tmp, ignored);
    return false;
  }
  return true;
}

struct Sound {
  const char* file;
  Buffer (*make)();
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: sfxgen OUTDIR\n");
    return 2;
  }
  const std::filesystem::path dir(argv[1]);
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec || !std::filesystem::is_directory(dir)) {
    std::fprintf(stderr, "sfxgen: output directory %s is not usable: %s\n", dir.string().c_str(),
                 ec ? ec.message().c_str() : "not a directory");
    return 1;
  }

  const Sound sounds[] = {
      {"jump.wav", makeJump},         {"gameover.wav", makeGameOver}, {"clear.wav", makeClear},
      {"clear2.wav", makeClear2},     {"drumroll.wav", makeDrumroll}, {"people.wav", makePeople},
      {"btn.wav", makeBtn},
  };
  for (const Sound& s : sounds) {
    if (!writeFile(dir / s.file, encodeWav(s.make()))) return 1;
  }
  return 0;
}
