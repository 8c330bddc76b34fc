/*
 * Chooses the words a player reads when a sign-in form is incomplete or the server or network
 * refuses. The form checks return the first problem found, or nullopt when the fields may be sent.
 * The failure texts first reduce the server's message to a short single line, then match its
 * lower-cased form and the error codes against known causes, from the most specific to a general
 * sentence. The reduced message follows the chosen words in brackets. Nothing here keeps state
 * between calls.
 */
#include "game/lobby/sign_in_words.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "engine/io/translate.hpp"
#include "engine/ui/utf8.hpp"

namespace vorlin {

namespace {

// Works byte by byte. The lambda takes unsigned char because std::tolower is undefined for the
// negative values that non-ASCII bytes can have as plain char.
std::string lowered(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

bool has_blank(std::string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](unsigned char c) { return std::isspace(c) || std::iscntrl(c); });
}

// name@domain.tld: one '@', something before it, and a domain with a dot inside it.
bool looks_like_email(std::string_view email) {
  const auto at = email.find('@');
  if (at == std::string_view::npos || at == 0 || email.find('@', at + 1) != std::string_view::npos)
    return false;
  // The domain may be empty here, as in "name@"; the dot test below comes before domain.back(),
  // which must not be called on an empty view. "a@.com" fails on dot > 0, and "a@b." on the last
  // character.
  const std::string_view domain = email.substr(at + 1);
  const auto dot = domain.find('.');
  return !has_blank(email) && dot != std::string_view::npos && dot > 0 && domain.back() != '.';
}

std::string with_details(std::string words, std::string_view details) {
  // Callers pass text that is already reduced. If it was cut, it is the limit plus an ellipsis,
  // one character too long, so this pass drops the ellipsis and puts it back.
  const std::string shown = shown_server_text(details);
  if (shown.empty()) return words;
  return words + "\n(" + shown + ")";
}

// Where the first sentence ends: after a full stop, "!" or "?" that a blank or the end follows,
// or before the first line break.
std::size_t first_sentence_end(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n' || c == '\r') return i;
    const bool closes = c == '.' || c == '!' || c == '?';
    // A mark inside a word does not close the sentence: "Version 1.2 failed. Retry" ends after
    // "failed.", since the first full stop is followed by a digit.
    if (closes && (i + 1 == text.size() || std::isspace(static_cast<unsigned char>(text[i + 1]))))
      return i + 1;
  }
  return text.size();
}

// Transport failures, recognised by the words the network library uses for them.
struct TransportCause {
  // Any one mark is enough to match. Marks must be in lower case, as they are sought in lowered
  // text, and spare places hold nullptr, which the search skips.
  std::array<const char*, 3> marks;
  const char* words;
};

// Order matters, because the first entry with a matching mark wins: a text with both "certificate"
// and "timed out" is explained as a certificate problem. The words are stored untranslated and
// pass through tr() only when chosen.
const std::array<TransportCause, 6> TRANSPORT_CAUSES{{
    {{"certificate", "verify failed", nullptr},
     tr_noop("The game server's certificate was refused, so the connection would not be safe. If "
             "you run the server yourself, name its authority in VORLIN_NAKAMA_CA_FILE.")},
    {{"wrong version number", "packet length too long", "http request"},
     tr_noop("The game server does not speak a secure connection on that port: check whether the "
             "scheme should be http or https.")},
    {{"connection refused", nullptr, nullptr},
     tr_noop("The game server cannot be reached: nothing answers at its address. Is it running?")},
    {{"host not found", "name or service", "resolve"},
     tr_noop("The game server's name cannot be found. Check the host setting and your network.")},
    {{"timed out", "did not answer", nullptr},
     tr_noop("The game server did not answer in time. Check your network and try again.")},
    {{"unreachable", "no route", "network is down"},
     tr_noop("The game server cannot be reached from this computer. Check your network.")},
}};

std::optional<std::string> transport_words(std::string_view detail) {
  const std::string low = lowered(detail);
  for (const TransportCause& cause : TRANSPORT_CAUSES)
    for (const char* mark : cause.marks)
      if (mark && low.find(mark) != std::string::npos) return std::string(tr(cause.words));
  return std::nullopt;
}

}  // namespace

std::string shown_server_text(std::string_view text) {
  constexpr std::string_view BLANKS = " \t\r\n\v\f";
  const auto start = text.find_first_not_of(BLANKS);
  if (start == std::string_view::npos) return {};
  text.remove_prefix(start);
  // Only the head of a huge text is ever looked at.
  text = text.substr(0, ui::utf8_offset(text, MAX_SHOWN_SERVER_TEXT + 1));
  std::string_view sentence = text.substr(0, first_sentence_end(text));
  // The text above kept one character more than the limit so that a longer sentence still shows as
  // longer here. A sentence that ends within the limit gets no ellipsis, even when other sentences
  // follow it.
  const std::size_t cut = ui::utf8_offset(sentence, MAX_SHOWN_SERVER_TEXT);
  const bool shortened = cut < sentence.size();
  std::string out;
  // Control characters become blanks, which keeps the result on one line. The cast matters: where
  // char is signed, UTF-8 bytes from 0x80 up would be negative, count as below 0x20 and be
  // blanked.
  for (char c : sentence.substr(0, cut))
    out += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? ' ' : c;
  while (!out.empty() && out.back() == ' ') out.pop_back();
  if (shortened) out += "\u2026";
  return out;
}

// Emptiness is tested before form and length, so an untouched field gets a plain request to fill
// it in. The e-mail is settled before the password is looked at.
std::optional<std::string> check_sign_in_fields(std::string_view email, std::string_view password) {
  if (email.empty()) return tr("Enter your e-mail address.");
  if (!looks_like_email(email))
    return tr("That does not look like an e-mail address; it should read like name@example.com.");
  if (password.empty()) return tr("Enter your password.");
  if (password.size() < MIN_PASSWORD_LENGTH)
    return fill_in(tr("The password needs at least {count} characters."), "{count}",
                   std::to_string(MIN_PASSWORD_LENGTH));
  return std::nullopt;
}

std::optional<std::string> check_new_user_name(std::string_view username) {
  if (username.empty())
    return tr("Enter a user name to register: it is the name the other players see.");
  return std::nullopt;
}

std::string sign_in_failure_text(const NakamaError& error) {
  // The words are chosen from what the player will see of the server's text, never from a part
  // of it that is cut off.
  const std::string message = shown_server_text(error.message);
  const std::string low = lowered(message);
  // Transport words are sought only when no HTTP status came back; with a status, the server did
  // answer and the checks below decide.
  if (error.code == NakamaError::TRANSPORT && error.http_status == 0) {
    if (auto words = transport_words(message)) return with_details(*words, message);
    return with_details(tr("The game server cannot be reached."), message);
  }
  // This must stay ahead of the 401 test: a 401 whose text names the server key would otherwise be
  // reported as a wrong e-mail or password.
  if (low.find("server key") != std::string::npos)
    return with_details(
        tr("The game's server key does not match the server's. Check the server_key setting."),
        message);
  if (error.http_status == 401 || error.code == 16)
    return with_details(tr("Wrong e-mail or password."), message);
  if (error.http_status == 404 || error.code == 5)
    return with_details(
        tr("There is no account for this e-mail address yet; press Register to make one."),
        message);
  if (error.http_status == 409 || error.code == 6)
    return with_details(tr("That user name is taken; choose another."), message);
  // Words in the message are only consulted once the codes above have not settled the cause, so a
  // 401 that mentions "password" never gets here.
  if (low.find("password") != std::string::npos)
    return with_details(tr("The server does not take this password."), message);
  if (low.find("email") != std::string::npos)
    return with_details(tr("The server does not take this e-mail address."), message);
  return with_details(tr("Signing in failed."), message);
}

std::string connection_failure_text(std::string_view full_detail) {
  const std::string detail = shown_server_text(full_detail);
  const std::string low = lowered(detail);
  // An authentication refusal is looked for before the transport causes, since signing in again is
  // the remedy even if the same text also holds a network mark.
  if (low.find("http 401") != std::string::npos || low.find("token") != std::string::npos)
    return with_details(tr("Your sign-in has expired or was not accepted; sign in again."), detail);
  if (auto words = transport_words(detail)) return with_details(*words, detail);
  return with_details(tr("The connection to the game server could not be opened."), detail);
}

}  // namespace vorlin
