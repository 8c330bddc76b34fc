#include "engine/io/log.hpp"

#include <algorithm>
#include <cstdio>

namespace vorlin {

namespace {
// The one piece of process-wide state here: the capture in charge, owned by its RAII guard.
LogCapture* active_capture = nullptr;
}  // namespace

void write_log(LogLevel level, std::string_view text) {
  std::string line = level == LogLevel::WARNING ? "WARNING: " : "";
  line += text;
  if (active_capture) {
    active_capture->lines_.push_back({level, std::move(line)});
    return;
  }
  line += '\n';
  std::FILE* stream = level == LogLevel::INFO ? stdout : stderr;
  // One write per line and a flush, so that lines from both streams interleave in order.
  std::fwrite(line.data(), 1, line.size(), stream);
  std::fflush(stream);
}

LogCapture::LogCapture() : previous_(active_capture) {
  active_capture = this;
}

LogCapture::~LogCapture() {
  active_capture = previous_;
}

bool LogCapture::contains(std::string_view fragment, std::optional<LogLevel> level) const {
  return std::any_of(lines_.begin(), lines_.end(), [&](const Line& l) {
    return (!level || l.level == *level) && l.text.find(fragment) != std::string::npos;
  });
}

size_t LogCapture::count(LogLevel level) const {
  return static_cast<size_t>(
      std::count_if(lines_.begin(), lines_.end(), [&](const Line& l) { return l.level == level; }));
}

}  // namespace vorlin
