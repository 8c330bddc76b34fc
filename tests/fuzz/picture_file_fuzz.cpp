// Picture files and file sizes: any bytes written as the player's avatar file are probed by their
// header, loaded whole, and read within limits, and the answers agree with each other.
#include <filesystem>
#include <fstream>
#include <span>
#include <string>

#include "engine/io/base64.hpp"
#include "engine/io/files.hpp"
#include "engine/io/image.hpp"
#include "tests/fuzz/fuzz_support.hpp"

using namespace vorlin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::QuietLog quiet;
  const std::string bytes(fuzz::as_text(data, size));
  const std::filesystem::path path = fuzz::private_data_dir() / "avatar.png";
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;

  // A size from the header alone, and the picture itself, tell the same size when both answer.
  const auto probed = Image::probe_file(path);
  const auto loaded = Image::load_file(path);
  if (loaded) {
    fuzz::require(probed.has_value(), "a picture that loads cannot be probed");
    fuzz::require(probed->width == loaded->width() && probed->height == loaded->height(),
                  "the header's size is not the picture's");
  }
  // The same picture sent to another player as base64 decodes alike.
  const auto sent = base64_decode(base64_encode(bytes));
  fuzz::require(sent && sent->size() == size, "base64 does not carry the file whole");
  const auto received = Image::load_memory(*sent, "a peer's avatar");
  fuzz::require(received.has_value() == loaded.has_value(), "a sent picture decodes otherwise");

  // Reads within a limit: the whole file fits its own size and not one byte less; a start is the
  // file's beginning.
  fuzz::require(read_file(path, size) == bytes, "a file does not fit its own size");
  if (size > 0) fuzz::require(!read_file(path, size - 1), "a file fits a smaller limit");
  const std::size_t start = size ? data[0] % (size + 1) : 0;
  fuzz::require(read_file_start(path, start) == bytes.substr(0, start),
                "a start is not the file's");
  return 0;
}
