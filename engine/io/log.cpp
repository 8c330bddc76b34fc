#include "engine/io/log.hpp"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace vorlin {

namespace {
// The one piece of process-wide state here: the capture in charge, owned by its RAII guard.
LogCapture* active_capture = nullptr;

// One write and a flush, so that lines from both streams interleave in order.
void write_stream(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

}  // namespace

void LogCapture::deliver(Line line, LogCapture* to) {
  if (to) {
    to->lines_.push_back(std::move(line));
    return;
  }
  line.text += '\n';
  write_stream(line.level == LogLevel::INFO ? stdout : stderr, line.text);
}

void write_log(LogLevel level, std::string_view text) {
  std::string line = level == LogLevel::WARNING ? "WARNING: " : "";
  line += text;
  LogCapture::deliver({level, std::move(line)}, active_capture);
}

void write_output(std::string_view text) {
  write_stream(stdout, text);
}

void write_output_formatted(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::vfprintf(stdout, format, args);
  va_end(args);
  std::fflush(stdout);
}

void LogCapture::pass_on(LogLevel level, std::string_view text) const {
  // The text was taken with its prefix; it is handed on as it stands.
  deliver({level, std::string(text)}, previous_);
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
