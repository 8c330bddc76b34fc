#include "engine/io/translate.hpp"

#include <libintl.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "engine/io/log.hpp"
#include "engine/io/paths.hpp"

namespace vorlin {

namespace {

constexpr const char* DOMAIN = "vorlin";

// The language the environment asks for, in the order gettext reads it.
const char* requested_locale() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
    if (const char* value = std::getenv(name); value && *value) return value;
  return nullptr;
}

void take_locale_from_environment() {
  if (std::setlocale(LC_ALL, "")) return;
  // The locale the player asked for is not installed (Debian builds only the ones chosen in
  // its locales package). UTF-8 still works in the C.UTF-8 locale, and gettext then follows
  // LANGUAGE, so the texts still come out in the language asked for.
  std::setlocale(LC_ALL, "C.UTF-8");
  const char* wanted = requested_locale();
  const char* language = std::getenv("LANGUAGE");
  if (wanted && (!language || !*language)) {
    const std::string name(wanted);
    ::setenv("LANGUAGE", name.substr(0, name.find_first_of(".@")).c_str(), 1);
  }
  log_warning("The locale ", wanted ? wanted : "of the environment",
              " is not installed; texts are translated all the same, but dates and sorting "
              "follow the C locale");
}

}  // namespace

std::filesystem::path translations_dir() { return locale_dir(); }

std::string fill_in(std::string text, std::string_view placeholder, std::string_view value) {
  if (const auto at = text.find(placeholder); !placeholder.empty() && at != std::string::npos)
    text.replace(at, placeholder.size(), value);
  return text;
}

void start_translations() {
  take_locale_from_environment();
  std::setlocale(LC_NUMERIC, "C");
  const std::filesystem::path dir = translations_dir();
  ::bindtextdomain(DOMAIN, dir.c_str());
  ::bind_textdomain_codeset(DOMAIN, "UTF-8");
  ::textdomain(DOMAIN);
}

namespace {

void ensure_started() {
  static const bool started = (start_translations(), true);
  (void)started;
}

}  // namespace

const char* tr(const char* text) {
  // gettext answers the empty text with the catalogue's header.
  if (!text || !*text) return text;
  ensure_started();
  return ::dgettext(DOMAIN, text);
}

const char* pgettext(const char* context, const char* text) {
  if (!text || !*text) return text;
  ensure_started();
  // The catalogue keys a text with a context as "context\004text".
  const std::string key = std::string(context) + '\004' + text;
  const char* found = ::dgettext(DOMAIN, key.c_str());
  return found == key.c_str() ? text : found;
}

const char* trn(const char* singular, const char* plural, unsigned long count) {
  ensure_started();
  return ::dngettext(DOMAIN, singular, plural, count);
}

}  // namespace vorlin
