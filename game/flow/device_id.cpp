/*
 * Produces the id the game shows for this device. When a machine id can be read, the id is
 * computed from it afresh on each call and nothing is stored; otherwise a random id is kept in the
 * fallback file and read back later. Both routes yield 16 bytes written as 32 lowercase
 * hexadecimal digits.
 */
#include "game/flow/device_id.hpp"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <random>

#include "engine/io/files.hpp"
#include "engine/io/log.hpp"
#include "engine/io/paths.hpp"

namespace vorlin {

namespace {

// The same machine gives every program its own id, as the system's own app-specific ids do.
constexpr std::string_view APP_KEY = "vorlin.device-id.v1";
constexpr std::string_view FALLBACK_FILE = "device_id";
constexpr size_t ID_DIGITS = 32;

std::string hex(const unsigned char* bytes, size_t count) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(count * 2);
  for (size_t i = 0; i < count; ++i) {
    // High half first, so the byte 0x3f becomes "3f".
    out.push_back(digits[bytes[i] >> 4]);
    out.push_back(digits[bytes[i] & 0x0f]);
  }
  return out;
}

std::string trimmed(std::string_view text) {
  // Taking unsigned char matters: std::isspace is undefined for negative values, which a plain
  // char above 127 can be.
  auto is_space = [](unsigned char c) { return std::isspace(c) != 0; };
  while (!text.empty() && is_space(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && is_space(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return std::string(text);
}

bool looks_like_id(std::string_view text) {
  return text.size() == ID_DIGITS &&
         std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(c) != 0; });
}

std::string random_id() {
  std::random_device entropy;
  std::array<unsigned char, ID_DIGITS / 2> bytes{};
  for (auto& b : bytes) b = static_cast<unsigned char>(entropy() & 0xff);
  return hex(bytes.data(), bytes.size());
}

}  // namespace

std::string device_id_from_machine_id(std::string_view machine_id) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  // The same machine id and key must keep giving the same digest; changing APP_KEY would change
  // the id shown on every machine that has a machine id.
  HMAC(EVP_sha256(), machine_id.data(), static_cast<int>(machine_id.size()),
       reinterpret_cast<const unsigned char*>(APP_KEY.data()), APP_KEY.size(), digest.data(),
       &length);
  // SHA-256 yields 32 bytes, of which the first 16 are kept to make ID_DIGITS digits.
  return hex(digest.data(), std::min<size_t>(length, ID_DIGITS / 2));
}

std::optional<std::string> read_machine_id(
    std::initializer_list<std::filesystem::path> candidates) {
  for (const auto& path : candidates) {
    const auto text = read_file(path);
    if (!text) continue;
    std::string id = trimmed(*text);
    // A file holding nothing but white space counts as having no id, and the next candidate is
    // tried.
    if (!id.empty()) return id;
  }
  return std::nullopt;
}

std::string read_device_id(const std::optional<std::string>& machine_id,
                           const std::filesystem::path& fallback_file) {
  if (machine_id) return device_id_from_machine_id(*machine_id);
  if (const auto kept = read_file(fallback_file)) {
    // Trimming removes the newline written with the id below; with it the text would be 33
    // characters long and fail the length test.
    std::string id = trimmed(*kept);
    if (looks_like_id(id)) return id;
    log_error("Device id: ", fallback_file.string(), " is damaged; making a new id");
  }
  std::string id = random_id();
  // A failed write is reported by the helper; the id still serves this run.
  write_file_atomic(fallback_file, id + "\n");
  return id;
}

std::filesystem::path device_id_file() {
  // The program's own state; earlier versions kept it in the data folder, from which
  // user_state_path moves it on the first ask.
  return user_state_path(FALLBACK_FILE).value_or(user_state_dir() / FALLBACK_FILE);
}

std::string read_device_id() {
  return read_device_id(read_machine_id(), device_id_file());
}

}  // namespace vorlin
