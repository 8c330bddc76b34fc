// What the sign-in form shows of the server's texts: one sentence, of a bounded length, whatever
// the server sends.
#include <gtest/gtest.h>

#include <string>

#include "engine/ui/utf8.hpp"
#include "game/lobby/sign_in_words.hpp"

using namespace vorlin;

namespace {

TEST(SignInWordsTest, AServerTextIsShownAsItsFirstSentenceWithinBounds) {
  const std::string long_word(500, 'x');
  struct Case {
    const char* what;
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"one sentence", "Invalid credentials.", "Invalid credentials."},
      {"no full stop", "Server key invalid", "Server key invalid"},
      {"two sentences", "Invalid email address format. Try again later!",
       "Invalid email address format."},
      {"a stop inside a word", "Version 3.15 is too old. Update.", "Version 3.15 is too old."},
      {"a line break", "Bad request\n<html><body>stack trace</body></html>", "Bad request"},
      {"blanks around", "  \t Not found.  ", "Not found."},
      {"control characters", std::string("Bad\x01\x1b[31mred"), "Bad  [31mred"},
      {"nothing but blanks", " \n ", ""},
      {"one long word", long_word, std::string(MAX_SHOWN_SERVER_TEXT, 'x') + "\u2026"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(shown_server_text(c.text), c.shown);
  }
}

TEST(SignInWordsTest, AHugeTextIsCutAtACharacterBoundary) {
  std::string huge;
  while (huge.size() < 900 * 1024) huge += "Zoë Дмитрий 太郎 ";
  const std::string shown = shown_server_text(huge);
  EXPECT_LE(ui::utf8_length(shown), MAX_SHOWN_SERVER_TEXT + 1);  // the cut and its ellipsis
  EXPECT_GT(ui::utf8_length(shown), MAX_SHOWN_SERVER_TEXT - 10);
  EXPECT_TRUE(shown.ends_with("\u2026"));

  // The form's sentences carry the cut text, never the whole of it.
  const std::string failure = sign_in_failure_text({NakamaError::TRANSPORT, huge, 500});
  EXPECT_LT(failure.size(), 600u);
  EXPECT_NE(failure.find("Signing in failed."), std::string::npos);
  EXPECT_LT(connection_failure_text(huge).size(), 600u);
}

}  // namespace
