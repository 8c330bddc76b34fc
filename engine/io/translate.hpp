// Shown texts in the player's language, through gettext and the "vorlin" catalogue. The
// language comes from the environment as for every desktop program (LANGUAGE, LC_ALL,
// LC_MESSAGES, LANG); texts without a translation, and every text in the C locale, stay as
// written. Only what a person reads is translated: wire names, record and preference keys and
// texts that peers exchange never pass through here.
//
// Marking: tr("text") where the text is shown; tr_noop("text") where a shown text is defined
// apart from its use (a table of captions), translated later by tr(variable); trn() for
// texts that change with a count; pgettext() for a word whose sense needs its context. The build's vorlin_pot target collects every marked text
// into po/vorlin.pot.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vorlin {

// Takes the language from the environment and binds the catalogue: the installed one, or the
// build's own when the program runs from its build folder. tr() calls it once by itself;
// calling it again re-reads the environment. Numbers stay formatted the C way whatever the
// language, so that files and messages between peers read alike everywhere.
void start_translations();

// The translation of `text`, or `text` itself.
const char* tr(const char* text);
inline std::string tr(const std::string& text) { return tr(text.c_str()); }
// The form of `singular`/`plural` that suits `count` in the player's language.
const char* trn(const char* singular, const char* plural, unsigned long count);
// The translation of `text` as meant in `context`, for a word that reads differently in other
// languages by where it stands ("Left": the cards left, or a player who left). Named after
// gettext's own function, which the catalogue's tools know to collect with its context.
const char* pgettext(const char* context, const char* text);
// Marks a text for the catalogue without translating it here.
constexpr const char* tr_noop(const char* text) { return text; }

// `text` with its first `placeholder` (such as "{file}") replaced by `value`. Shown texts name
// their values this way, so that each language can put them where its word order wants them.
std::string fill_in(std::string text, std::string_view placeholder, std::string_view value);

// Where start_translations() found the catalogues (the folder holding de/LC_MESSAGES/...).
std::filesystem::path translations_dir();

}  // namespace vorlin
