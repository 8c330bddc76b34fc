/*
 * Checks which text a lookup returns under given locale variables. Each test sets the environment
 * first and then calls start_translations(), which picks the language for the lookups that follow.
 * A text without a translation comes back unchanged, so English is the expected result wherever no
 * German applies.
 */
#include "engine/io/translate.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/support/scoped_env.hpp"

using namespace vorlin;

namespace {

constexpr const char* DAMAGED =
    "Your settings file is damaged and cannot be moved aside; the default settings are used and "
    "none are saved.";
constexpr const char* DAMAGED_DE =
    "Deine Einstellungsdatei ist beschädigt und lässt sich nicht beiseitelegen; es gelten die "
    "Standardeinstellungen, und Änderungen werden nicht gespeichert.";

// The language comes from the environment as gettext reads it, with the build's catalogue.
TEST(Translate, TheEnvironmentChoosesTheLanguage) {
  struct Case {
    const char* what;
    const char* lc_all;
    const char* language;
    const char* lang;
    const char* expected;
  };
  // LANGUAGE is a list parted by colons and tried in order: fr has no catalogue, and de_AT falls
  // back to de. The variables a row leaves empty count as not set.
  const Case cases[] = {
      {"LANGUAGE in a UTF-8 locale", "C.UTF-8", "de", "", DAMAGED_DE},
      {"a list whose first language has no catalogue", "C.UTF-8", "fr:de_AT", "", DAMAGED_DE},
      {"a language without a catalogue", "C.UTF-8", "fr", "", DAMAGED},
      {"the C locale, which gettext never translates", "C", "de", "", DAMAGED},
      // Only C.UTF-8 is installed here: the German asked for by LANG still comes through.
      {"LANG naming a locale that is not installed", "", "", "de_DE.UTF-8", DAMAGED_DE},
  };
  for (const Case& c : cases) {
    {
      test::ScopedEnv lc_all("LC_ALL", c.lc_all), language("LANGUAGE", c.language),
          lang("LANG", c.lang), messages("LC_MESSAGES", "");
      start_translations();
      EXPECT_STREQ(tr(DAMAGED), c.expected) << c.what;
    }
    // The inner braces have ended the overrides by now, so this call reads the surrounding
    // environment again and the row's language does not linger.
    start_translations();
  }
}

TEST(Translate, UnknownAndEmptyTextsComeBackAsTheyAre) {
  test::ScopedEnv lc_all("LC_ALL", "C.UTF-8"), language("LANGUAGE", "de");
  start_translations();
  EXPECT_STREQ(tr("not a marked text"), "not a marked text");
  EXPECT_STREQ(tr(""), "");  // not the catalogue's header
  // The name is filled in after the lookup: the catalogue knows the text only with {file} in it,
  // and the translation places it where German needs it.
  EXPECT_EQ(fill_in(tr("Your settings file was damaged and has been set aside as {file}; the "
                       "default settings are used."),
                    "{file}", "player_prefs.json.damaged"),
            "Deine Einstellungsdatei war beschädigt und wurde als player_prefs.json.damaged "
            "beiseitegelegt; es gelten die Standardeinstellungen.");
  EXPECT_EQ(fill_in("no placeholder", "{file}", "x"), "no placeholder");
}

// One English word, two senses: each context finds its own German, an unknown one the word.
TEST(Translate, AContextChoosesTheSenseOfAWord) {
  {
    test::ScopedEnv lc_all("LC_ALL", "C.UTF-8"), language("LANGUAGE", "de");
    start_translations();
    EXPECT_STREQ(pgettext("cards left in the score pile", "Left"), "Rest");
    EXPECT_STREQ(tr("Left"), "Gegangen");
    // The context is part of the key, so an unknown one gives the English word and not the
    // "Gegangen" stored without a context.
    EXPECT_STREQ(pgettext("no such context", "Left"), "Left");
  }
  start_translations();
  EXPECT_STREQ(pgettext("cards left in the score pile", "Left"), "Left");
}

}  // namespace
