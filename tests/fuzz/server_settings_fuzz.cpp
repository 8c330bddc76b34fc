// The deployment's server settings file: any bytes give settings (the defaults for whatever is
// missing or unusable), and the port read from it is always one a connection can use.
#include <cstdlib>

#include "engine/io/files.hpp"
#include "game/online/online.hpp"
#include "tests/fuzz/fuzz_support.hpp"

using namespace vorlin;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  (void)fuzz::private_data_dir();
  for (const char* name : {"VORLIN_NAKAMA_SERVER_KEY", "VORLIN_NAKAMA_HOST", "VORLIN_NAKAMA_PORT",
                           "VORLIN_NAKAMA_SCHEME", "VORLIN_NAKAMA_CA_FILE"})
    ::unsetenv(name);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::QuietLog quiet;
  fuzz::require(write_file_atomic(fuzz::private_data_dir() / "nakama_settings.json",
                                  fuzz::as_text(data, size)),
                "the settings file cannot be written");
  const NakamaServerSettings settings = NakamaServerSettings::from_deployment();
  fuzz::require(settings.port > 0 && settings.port <= 65535, "the port is out of range");
  return 0;
}
