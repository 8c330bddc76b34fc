// The game server's answer to a sign-in: the first byte picks the HTTP status, the rest is
// the body. Any answer gives a session or a failure that says why.
#include "engine/nakama/nakama_client.hpp"
#include "engine/net/http_client.hpp"
#include "tests/fuzz/fuzz_support.hpp"

using namespace vorlin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::QuietLog quiet;
  if (size < 1) return 0;
  constexpr int STATUSES[] = {200, 200, 200, 200, 400, 401, 404, 409, 500, 0};
  HttpResponse response;
  response.status = STATUSES[data[0] % std::size(STATUSES)];
  if (response.status == 0) response.error = "connection reset";
  response.body.assign(fuzz::as_text(data + 1, size - 1));
  const NakamaSessionPtr session = read_authentication_reply(response);
  fuzz::require(session != nullptr, "no session");
  if (session->is_exception())
    fuzz::require(!session->error_message().empty(), "a failed sign-in says nothing");
  else
    fuzz::require(response.status == 200 && !session->token().empty(),
                  "a session without a token, or from a refusal");
  return 0;
}
