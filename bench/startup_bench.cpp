// Start-up: how long the real program takes from its start to its first frame on screen, and
// what that frame shows. Each run starts the game built beside this benchmark with
// "--screenshot FILE --screenshot-frames 1" and times it from the fork to the line that says the
// picture was saved, which is written just before the frame is shown; the figure therefore also
// holds reading the frame back and saving it, which is timed here on its own and printed beside.
// The first run is not counted: it makes the preferences and fills the driver's shader cache,
// as the game's first start on a machine does.
//
//   SDL_VIDEODRIVER=offscreen LP_NUM_THREADS=2 taskset -c 0,1 ./bench/startup_bench [runs]
//
// Exit status 1 when the program cannot be started or its first frame is the renderer's bare
// default clear (an empty start-up scene shown before the first screen).
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/io/image.hpp"

namespace vorlin {
namespace {

using Clock = std::chrono::steady_clock;

// What the renderer clears to when a scene has no environment of its own.
constexpr std::uint8_t DEFAULT_CLEAR_GREY = 0x4c;

std::filesystem::path program_path() {
  std::error_code ec;
  const auto exe = std::filesystem::canonical("/proc/self/exe", ec);
  return ec ? std::filesystem::path("vorlin") : exe.parent_path().parent_path() / "vorlin";
}

// Milliseconds from the fork to the program's line that its picture was saved; nullopt when it
// never says so.
std::optional<double> time_first_frame(const std::filesystem::path& program,
                                       const std::filesystem::path& shot) {
  int out[2];
  if (pipe(out) != 0) return std::nullopt;
  const auto start = Clock::now();
  const pid_t child = fork();
  if (child < 0) return std::nullopt;
  if (child == 0) {
    dup2(out[1], STDOUT_FILENO);
    dup2(out[1], STDERR_FILENO);
    close(out[0]);
    close(out[1]);
    execl(program.c_str(), program.c_str(), "--seed", "startup", "--screenshot", shot.c_str(),
          "--screenshot-frames", "1", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  std::optional<double> ms;
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<size_t>(n));
    if (!ms && text.find("Screenshot saved to") != std::string::npos)
      ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  }
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!ms) std::fprintf(stderr, "startup_bench: the program gave no picture:\n%s", text.c_str());
  return ms;
}

// The picture's most common colour and the share of the pixels that have it.
struct Dominant {
  std::uint32_t rgb = 0;
  double share = 0.0;
};
Dominant dominant_colour(const Image& image) {
  std::map<std::uint32_t, size_t> counts;
  const auto px = image.data();
  for (size_t i = 0; i + 3 < px.size(); i += 4)
    ++counts[(std::uint32_t{px[i]} << 16) | (std::uint32_t{px[i + 1]} << 8) | px[i + 2]];
  Dominant d;
  size_t most = 0;
  for (const auto& [rgb, n] : counts)
    if (n > most) {
      most = n;
      d.rgb = rgb;
    }
  d.share = px.empty() ? 0.0 : static_cast<double>(most) / static_cast<double>(px.size() / 4);
  return d;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

int run(int runs) {
  char pattern[] = "/tmp/vorlin-startup-bench-XXXXXX";
  const char* dir = mkdtemp(pattern);
  if (!dir) return 1;
  setenv("VORLIN_DATA_DIR", dir, 1);
  const std::filesystem::path shot = std::filesystem::path(dir) / "first_frame.png";
  const auto program = program_path();
  std::vector<double> times;
  int code = 0;
  for (int i = 0; i <= runs; ++i) {
    const auto ms = time_first_frame(program, shot);
    if (!ms) {
      code = 1;
      break;
    }
    if (i > 0) times.push_back(*ms);
  }
  if (code == 0) {
    const auto picture = Image::load_file(shot);
    if (!picture) return 1;
    const auto save_start = Clock::now();
    picture->save_png(std::filesystem::path(dir) / "again.png");
    const double save_ms =
        std::chrono::duration<double, std::milli>(Clock::now() - save_start).count();
    const Dominant d = dominant_colour(*picture);
    const std::uint32_t grey = DEFAULT_CLEAR_GREY;
    const bool bare_clear = d.share > 0.999 && d.rgb == ((grey << 16) | (grey << 8) | grey);
    std::printf(
        "startup_bench: start to the first frame shown: median %.1f ms, min %.1f, max %.1f over "
        "%d runs (saving its picture takes about %.1f ms of that)\n",
        median(times), *std::min_element(times.begin(), times.end()),
        *std::max_element(times.begin(), times.end()), runs, save_ms);
    std::printf("startup_bench: the first frame: %dx%d, %.1f%% of it #%06x%s\n", picture->width(),
                picture->height(), 100.0 * d.share, d.rgb,
                bare_clear ? " (the renderer's bare default clear: an empty start-up scene)" : "");
    if (bare_clear) code = 1;
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return code;
}

}  // namespace
}  // namespace vorlin

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  return vorlin::run(runs);
}
