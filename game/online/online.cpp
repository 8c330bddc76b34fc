#include "game/online/online.hpp"

#include <cassert>
#include <charconv>
#include <cstdlib>
#include <filesystem>

#include "engine/io/json.hpp"
#include "engine/io/log.hpp"
#include "engine/io/paths.hpp"

namespace vorlin {

namespace {

constexpr const char* SETTINGS_FILE = "nakama_settings.json";

std::optional<std::string> environment(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !*value) return std::nullopt;
  return std::string(value);
}

std::optional<int> port_from_text(const std::string& text) {
  int port = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  if (error != std::errc() || end != text.data() + text.size() || port <= 0 || port > 65535)
    return std::nullopt;
  return port;
}

void read_text(const nlohmann::json& file, const char* key, std::string& out) {
  if (auto it = file.find(key); it != file.end()) {
    if (it->is_string())
      out = it->get<std::string>();
    else
      log_error(SETTINGS_FILE, ": \"", key, "\" is not a text, ignored");
  }
}

void apply_file(const nlohmann::json& file, NakamaServerSettings& settings) {
  if (!file.is_object()) {
    log_error(SETTINGS_FILE, " does not hold an object, ignored");
    return;
  }
  read_text(file, "server_key", settings.server_key);
  read_text(file, "host", settings.host);
  read_text(file, "scheme", settings.scheme);
  read_text(file, "ca_file", settings.ca_file);
  if (auto it = file.find("port"); it != file.end()) {
    if (it->is_number_integer() && it->get<int64_t>() > 0 && it->get<int64_t>() <= 65535)
      settings.port = it->get<int>();
    else
      log_error(SETTINGS_FILE, ": \"port\" is not a port number, ignored");
  }
}

void apply_environment(NakamaServerSettings& settings) {
  if (auto key = environment("VORLIN_NAKAMA_SERVER_KEY")) settings.server_key = *key;
  if (auto host = environment("VORLIN_NAKAMA_HOST")) settings.host = *host;
  if (auto scheme = environment("VORLIN_NAKAMA_SCHEME")) settings.scheme = *scheme;
  if (auto ca = environment("VORLIN_NAKAMA_CA_FILE")) settings.ca_file = *ca;
  if (auto text = environment("VORLIN_NAKAMA_PORT")) {
    if (auto port = port_from_text(*text))
      settings.port = *port;
    else
      log_error("VORLIN_NAKAMA_PORT is not a port number, ignored");
  }
}

}  // namespace

NakamaServerSettings NakamaServerSettings::from_deployment() {
  NakamaServerSettings settings;
  settings.configured = false;
  if (auto path = user_data_path(SETTINGS_FILE); path && std::filesystem::exists(*path)) {
    settings.configured = true;
    if (auto file = read_json_file(*path)) apply_file(*file, settings);
  }
  for (const char* name : {"VORLIN_NAKAMA_HOST", "VORLIN_NAKAMA_PORT", "VORLIN_NAKAMA_SCHEME",
                           "VORLIN_NAKAMA_SERVER_KEY"})
    if (environment(name)) settings.configured = true;
  apply_environment(settings);
  return settings;
}

std::string NakamaServerSettings::how_to_configure() {
  return std::string("Put \"host\", \"port\", \"scheme\" and \"server_key\" in ") +
         (user_data_dir() / SETTINGS_FILE).string() +
         ", or set VORLIN_NAKAMA_HOST, VORLIN_NAKAMA_PORT, VORLIN_NAKAMA_SCHEME and "
         "VORLIN_NAKAMA_SERVER_KEY before starting the game.";
}

Online::Online() : Online(NakamaServerSettings::from_deployment()) {}

Online::Online(NakamaServerSettings settings)
    : Node("Online"),
      nakama_server_key(std::move(settings.server_key)),
      nakama_host(std::move(settings.host)),
      nakama_port(settings.port),
      nakama_scheme(std::move(settings.scheme)),
      ca_file_(std::move(settings.ca_file)),
      configured_(settings.configured) {
  // Server messages and the remote calls they carry are handled while the game is paused too.
  set_process_mode(ProcessMode::ALWAYS);
  set_process(true);
  if (!ca_file_.empty()) net_->add_certificate_authority(ca_file_);
}

void Online::process(double) {
  net_->poll();
}

NakamaClient& Online::get_nakama_client() {
  if (!nakama_client_) {
    if (nakama_server_key.empty())
      log_error("Game server: no server key is set (VORLIN_NAKAMA_SERVER_KEY or ", SETTINGS_FILE,
                ")");
    nakama_client_ = std::make_unique<NakamaClient>(net_, nakama_server_key, nakama_host,
                                                    nakama_port, nakama_scheme);
  }
  assert(nakama_client_);
  return *nakama_client_;
}

void Online::set_nakama_session(NakamaSessionPtr session) {
  if (nakama_socket_) {
    nakama_socket_->close();
    nakama_socket_.reset();
  }
  nakama_session_ = std::move(session);
  const NakamaSessionPtr current = nakama_session_;  // a handler may set another one
  session_changed.emit(current);
  if (current && !current->is_exception() && !current->is_expired())
    session_connected.emit(current);
}

Task Online::connect_nakama_socket() {
  if (nakama_socket_ || _nakama_socket_connecting) co_return;
  _nakama_socket_connecting = true;
  auto socket = get_nakama_client().create_socket();
  const NakamaSessionPtr session = nakama_session_;
  const NakamaSession no_session = NakamaSession::failure({NakamaError::TRANSPORT, "", 0});
  auto attempt = socket->connect(session ? *session : no_session);
  const NakamaAck outcome = co_await attempt;
  _nakama_socket_connecting = false;
  if (nakama_session_ != session) {
    // Signed in anew while this socket was opening: it carries the old session's token, so it is
    // not kept for the new one, whose own socket the caller opens next.
    socket->close();
    co_return;
  }
  last_socket_error_ = outcome.is_exception() ? outcome.error->message : std::string();
  nakama_socket_ = socket;
  socket_connected.emit(socket);
}

bool Online::is_nakama_socket_connected() const {
  return nakama_socket_ && nakama_socket_->is_connected_to_host();
}

}  // namespace vorlin
