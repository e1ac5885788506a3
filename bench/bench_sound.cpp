// Film sound: readSoundFile of a 100 MB 16-bit stereo WAV at 44100 Hz (so the
// rate change runs too) in bytes a second, beside reading the same bytes; and
// a 10-minute film's export (mix and four 24-bit tracks of 172.8 MB) beside
// writing the same number of bytes the same way, and one with a music bed,
// in seconds of film a second. Synthesis: a 10-minute
// music bed, and the 41 built-in sounds rendered afresh (no cache), each with
// "vs_fill", its time over filling float buffers of the same size in the
// same iteration.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "film/sound/builtin_sounds.h"
#include "film/sound/music_beds.h"
#include "film/sound/sound_export.h"
#include "film/sound/sound_file.h"
#include "platform/digest.h"
#include "platform/files.h"

namespace {

std::string le(std::uint64_t v, int bytes) {
  std::string s;
  for (int i = 0; i < bytes; ++i) s.push_back(char(v >> (8 * i) & 0xFF));
  return s;
}

struct Files {
  std::filesystem::path dir;
  std::string wav;  // 100 MB
  std::uint64_t wavBytes = 0;
  Files() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vellora-bench-sound-XXXXXX").string();
    dir = ::mkdtemp(tmpl.data());
    wav = (dir / "long.wav").string();
    const std::uint64_t frames = (100u << 20) / 4;
    std::string data(frames * 4, '\0');
    for (std::uint64_t i = 0; i < frames; ++i) {
      const auto v = std::uint16_t(std::int16_t(std::lround(12000 * std::sin(double(i) * 0.0627))));
      data[i * 4] = data[i * 4 + 2] = char(v & 0xFF);
      data[i * 4 + 1] = data[i * 4 + 3] = char(v >> 8);
    }
    std::ofstream out(wav, std::ios::binary);
    out << "RIFF" << le(data.size() + 36, 4) << "WAVEfmt " << le(16, 4) << le(1, 2) << le(2, 2) << le(44100, 4)
        << le(44100 * 4, 4) << le(4, 2) << le(16, 2) << "data" << le(data.size(), 4) << data;
    wavBytes = 44 + data.size();
    std::filesystem::create_directory(dir / "out");
  }
  ~Files() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

Files& files() {
  static Files f;
  return f;
}

void BM_ReadSoundFile(benchmark::State& state) {
  Files& f = files();
  for (auto _ : state) {
    sl::SoundTrack t;
    if (!sl::readSoundFile(f.wav, t)) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(t.left.data());
  }
  state.SetBytesProcessed(std::int64_t(state.iterations() * f.wavBytes));
}
BENCHMARK(BM_ReadSoundFile)->Unit(benchmark::kMillisecond);

void BM_ReadSameBytes(benchmark::State& state) {
  Files& f = files();
  for (auto _ : state) {
    std::ifstream in(f.wav, std::ios::binary);
    std::string bytes(f.wavBytes, '\0');
    in.read(bytes.data(), std::streamsize(bytes.size()));
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(std::int64_t(state.iterations() * f.wavBytes));
}
BENCHMARK(BM_ReadSameBytes)->Unit(benchmark::kMillisecond);

// The digest an export takes of every track it writes, and of every earlier
// track it replaces: against BM_ReadSameBytes, the cost of reading them.
void BM_DigestSameBytes(benchmark::State& state) {
  Files& f = files();
  const std::string bytes(f.wavBytes, '\x11');
  for (auto _ : state) benchmark::DoNotOptimize(platform::sha256Hex(bytes));
  state.SetBytesProcessed(std::int64_t(state.iterations() * f.wavBytes));
}
BENCHMARK(BM_DigestSameBytes)->Unit(benchmark::kMillisecond);

constexpr std::uint64_t kTrackBytes = 44 + std::uint64_t(600) * 48000 * 6;

// Ten minutes with the long WAV as the voice and music on.
sl::FilmSound tenMinuteFilm(const Files& f) {
  sl::FilmSound film;
  film.folder = f.dir.string();
  film.duration = 600;
  film.voice = "long.wav";
  film.hasMusic = true;
  return film;
}

void BM_ExportTenMinutes(benchmark::State& state) {
  Files& f = files();
  sl::FilmSound film = tenMinuteFilm(f);
  film.musicFile = "long.wav";
  for (auto _ : state)
    if (!sl::exportFilmSound(film, (f.dir / "out").string())) state.SkipWithError("export failed");
  state.SetBytesProcessed(std::int64_t(state.iterations() * 4 * kTrackBytes));
  state.counters["film_s_per_s"] = benchmark::Counter(600.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ExportTenMinutes)->Unit(benchmark::kMillisecond)->Iterations(3);

// A ten-minute film as films mostly are: a music bed composed for it (the
// calm one, the slowest), a voice the whole way, a few sounds and a loop,
// so effects tracks silent but for seconds. film_s_per_s: seconds of film
// exported a second of wall time (the bed is made on a few threads).
void BM_ExportTenMinutesWithBed(benchmark::State& state) {
  Files& f = files();
  sl::FilmSound film = tenMinuteFilm(f);
  film.musicBed = "calm";
  auto sound = [](const char* play, double start, int track) {
    sl::FilmSoundEntry e;
    e.play = play;
    e.start = start;
    e.track = track;
    return e;
  };
  film.sounds = {sound("ding", 1, 0), sound("chime", 300, 2), sound("bell", 599.5, 0)};
  sl::FilmSoundEntry water;
  water.loop = "water";
  water.start = 120;
  water.end = 130;
  film.sounds.push_back(water);
  for (auto _ : state)
    if (!sl::exportFilmSound(film, (f.dir / "out").string())) state.SkipWithError("export failed");
  state.counters["film_s_per_s"] = benchmark::Counter(600.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ExportTenMinutesWithBed)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_WriteSameBytes(benchmark::State& state) {
  Files& f = files();
  const std::string bytes(kTrackBytes, '\x11');
  for (auto _ : state)
    for (const char* name : {"a.wav", "b.wav", "c.wav", "d.wav"})
      if (!platform::writeFileAtomically((f.dir / "out" / name).string(), bytes, nullptr))
        state.SkipWithError("write failed");
  state.SetBytesProcessed(std::int64_t(state.iterations() * 4 * kTrackBytes));
}
BENCHMARK(BM_WriteSameBytes)->Unit(benchmark::kMillisecond)->Iterations(3);

// Seconds the call takes.
template <class F>
double timed(F&& f) {
  const auto a = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
}

// The baseline: float buffers of the given sizes made and filled.
void fill(const std::vector<std::size_t>& sizes) {
  for (std::size_t n : sizes) {
    std::vector<float> v(n);
    std::fill(v.begin(), v.end(), 0.25f);
    benchmark::DoNotOptimize(v.data());
    benchmark::ClobberMemory();
  }
}

void BM_RenderBedTenMinutes(benchmark::State& state) {
  double render = 0, baseline = 0;
  for (auto _ : state) {
    sl::SoundTrack t;
    render += timed([&] {
      if (!sl::renderMusicBed("playful", 600, t)) state.SkipWithError("render failed");
    });
    benchmark::DoNotOptimize(t.left.data());
    baseline += timed([&] { fill({t.left.size(), t.right.size()}); });
  }
  state.counters["vs_fill"] = render / baseline;
  state.counters["bed_s_per_s"] = 600.0 * double(state.iterations()) / render;
}
BENCHMARK(BM_RenderBedTenMinutes)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_RenderBuiltinSounds(benchmark::State& state) {
  std::vector<std::size_t> sizes;
  for (const sl::BuiltinSoundRow& row : sl::builtinSoundRows())
    sizes.push_back(std::size_t(std::floor(row.duration * sl::kSoundRate)));
  double render = 0, baseline = 0;
  for (auto _ : state) {
    render += timed([] {
      for (const sl::BuiltinSoundRow& row : sl::builtinSoundRows()) {
        const std::vector<float> v = sl::renderBuiltinSound(row);
        benchmark::DoNotOptimize(v.data());
      }
    });
    baseline += timed([&] { fill(sizes); });
  }
  state.counters["vs_fill"] = render / baseline;
}
BENCHMARK(BM_RenderBuiltinSounds)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
