// What the fuzz targets share: the input as text, a quiet log, a private data folder, and the
// check that stops a run when a property breaks.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>

#include "engine/io/log.hpp"

namespace vorlin::fuzz {

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// A broken property is a finding: it aborts, so that libFuzzer keeps the input.
inline void require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "fuzz property broken: %s\n", what);
  std::abort();
}

// Error lines are expected for nearly every input; printing them would slow the run down. Code
// that writes to std::cerr directly is quietened as well (a stream without a buffer drops what
// it is given); findings are printed through stdio and the sanitizers, which this leaves alone.
struct QuietLog {
  QuietLog() : cerr_buffer(std::cerr.rdbuf(nullptr)) {}
  ~QuietLog() {
    std::cerr.rdbuf(cerr_buffer);
    std::cerr.clear();
  }
  QuietLog(const QuietLog&) = delete;
  QuietLog& operator=(const QuietLog&) = delete;
  LogCapture capture;
  std::streambuf* cerr_buffer;
};

// One folder per process for files the target writes, with VORLIN_DATA_DIR pointing at it. It is
// kept in memory where the system allows, since every write is flushed to disk.
inline const std::filesystem::path& private_data_dir() {
  static const std::filesystem::path dir = [] {
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                           ? std::filesystem::path("/dev/shm")
                                           : std::filesystem::temp_directory_path();
    std::filesystem::path made = base / ("vorlin-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(made);
    ::setenv("VORLIN_DATA_DIR", made.c_str(), 1);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(private_data_dir(), ignored);
    });
    return made;
  }();
  return dir;
}

}  // namespace vorlin::fuzz
