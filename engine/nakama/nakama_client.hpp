// The game-server client: made from the server's key and address, it signs players in by
// e-mail and password, makes real-time sockets, and speaks the server's HTTP API for a signed-in
// player: remote calls, the account (display name, avatar) and storage objects.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/nakama/nakama_session.hpp"
#include "engine/nakama/nakama_socket.hpp"
#include "engine/net/net_context.hpp"
#include "engine/net/reply.hpp"

namespace vorlin {

struct HttpResponse;

// The session an authentication reply gives: a failure, with the server's message when it sent
// one, for anything but a readable success. Whatever the reply holds, nothing is thrown.
// `kept_refresh_token` stands in for a refresh token the reply leaves out.
NakamaSessionPtr read_authentication_reply(const HttpResponse& response,
                                           const std::string& kept_refresh_token = "");

// What the server tells of a player's account.
struct NakamaUser {
  std::string user_id;
  std::string username;
  std::string display_name;
  std::string avatar_url;
};

// One storage object: its value is the JSON object's text.
struct NakamaStorageObject {
  std::string collection;
  std::string key;
  std::string user_id;
  std::string value;
  std::string version;
};

// Who may read an object the player writes: the owner alone, or every player.
enum class StorageReaders { OWNER = 1, EVERYONE = 2 };

// The readers of the answers below: whatever the reply holds, a value or an error, never a throw.
NakamaResult<std::string> read_rpc_reply(const HttpResponse& response);
NakamaResult<NakamaUser> read_account_reply(const HttpResponse& response);
NakamaResult<std::vector<NakamaUser>> read_users_reply(const HttpResponse& response);
NakamaResult<std::vector<NakamaStorageObject>> read_storage_reply(const HttpResponse& response);

class NakamaClient {
 public:
  // `scheme` is "https" (TLS, certificate verified) or "http". The client and its sockets
  // share the network context, so it lasts as long as any of them.
  NakamaClient(std::shared_ptr<NetContext> net, std::string server_key, std::string host, int port,
               std::string scheme);

  // Signs in with an existing account, or (with `create`) makes it first. The reply is always
  // a session: a failure result carries the server's message as a screen should show it.
  // An empty username lets the server choose one.
  Reply<NakamaSessionPtr> authenticate_email(const std::string& email, const std::string& password,
                                             const std::string& username = "", bool create = false);

  // A fresh session for a refresh token (which the new session keeps when the server gives
  // none back). A failure with an HTTP status when the server refuses it: the refresh token has
  // expired or the account is gone, and only a new sign-in helps.
  Reply<NakamaSessionPtr> refresh_session(const std::string& refresh_token);

  std::shared_ptr<NakamaSocket> create_socket();

  // A remote call of the server's module with a payload (JSON text); the answer's payload.
  Reply<NakamaResult<std::string>> rpc(const NakamaSession& session, const std::string& id,
                                       const std::string& payload);

  // The player's own account, and changes to its display name and avatar (an empty optional
  // leaves that field as it is).
  Reply<NakamaResult<NakamaUser>> get_account(const NakamaSession& session);
  Reply<NakamaAck> update_account(const NakamaSession& session,
                                  std::optional<std::string> display_name,
                                  std::optional<std::string> avatar_url);
  // Other players' accounts by user id (at most 100 a call; unknown ids are left out).
  Reply<NakamaResult<std::vector<NakamaUser>>> get_users(const NakamaSession& session,
                                                         const std::vector<std::string>& ids);

  // Writes one of the player's storage objects; `value` is a JSON object's text.
  Reply<NakamaAck> write_storage(const NakamaSession& session, const std::string& collection,
                                 const std::string& key, const std::string& value,
                                 StorageReaders readers);
  // Reads objects by collection, key and owner; those that do not exist (or may not be read)
  // are left out of the answer.
  Reply<NakamaResult<std::vector<NakamaStorageObject>>> read_storage(
      const NakamaSession& session, const std::vector<NakamaStorageObject>& ids);

  const std::string& host() const { return host_; }
  int port() const { return port_; }
  const std::string& scheme() const { return scheme_; }

  double timeout_seconds = 10.0;

 private:
  // POSTs `body` to `target` with the server key and reads the session the answer gives.
  Reply<NakamaSessionPtr> post_for_session(std::string target, std::string body,
                                           std::string kept_refresh_token);
  // The request with the player's token; an answer that says why when the address is unusable.
  Reply<HttpResponse> send_as(const NakamaSession& session, const char* method,
                              std::string target, std::string body);
  std::optional<std::string> address_fault() const;

  std::shared_ptr<NetContext> net_;
  std::string server_key_;
  std::string host_;
  int port_;
  std::string scheme_;
};

}  // namespace vorlin
