// vorlin_artgen: draws the game's packaged pictures (card faces and backs, CPU pictures, the
// default avatar) and its desktop icon, checks a folder of pictures, or lays them out on one
// sheet to look over.
#include <iostream>
#include <optional>
#include <string_view>

#include "tools/art/font.hpp"
#include "tools/art/generate.hpp"
#include "tools/art/icon.hpp"

namespace {

constexpr std::string_view kUsage =
    "usage: vorlin_artgen [--font FILE] [--out RESOURCES_DIR] [--contact-sheet FILE.png]\n"
    "                     [--check RESOURCES_DIR] [--icons THEME_DIR]\n"
    "  --out            write every picture under RESOURCES_DIR/assets/images/\n"
    "  --contact-sheet  write all pictures on one sheet\n"
    "  --check          verify that every picture exists, decodes and has its size\n"
    "  --icons          write the program's icon as THEME_DIR/SIZExSIZE/apps/vorlin.png\n";

constexpr std::string_view kDefaultFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

struct Options {
  // Ignored by --check, which draws nothing.
  std::string font{kDefaultFont};
  std::optional<std::string> out;
  std::optional<std::string> sheet;
  std::optional<std::string> check;
  std::optional<std::string> icons;
};

std::optional<Options> parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Every option takes a value, so a last argument standing alone is an error.
    if (i + 1 >= argc) return std::nullopt;
    // Steps past the value, so the loop's own increment lands on the next option. The value is
    // taken as it stands: in "--out --check" the folder is named "--check". A repeated option
    // keeps its last value.
    const std::string value = argv[++i];
    if (arg == "--font") {
      o.font = value;
    } else if (arg == "--out") {
      o.out = value;
    } else if (arg == "--contact-sheet") {
      o.sheet = value;
    } else if (arg == "--check") {
      o.check = value;
    } else if (arg == "--icons") {
      o.icons = value;
    } else {
      return std::nullopt;
    }
  }
  // A font alone gives the program nothing to do, so it counts as wrong usage.
  if (!o.out && !o.sheet && !o.check && !o.icons) return std::nullopt;
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Options> options = parse(argc, argv);
  if (!options) {
    std::cerr << kUsage;
    // Exit status 2 means wrong usage, 1 a failed job or font, and 0 success.
    return 2;
  }
  bool ok = true;
  // The font is loaded only for jobs that draw, so a plain --check works on a machine without it.
  if (options->out || options->sheet || options->icons) {
    const std::unique_ptr<vorlin::art::Font> font = vorlin::art::Font::load(options->font);
    if (!font) return 1;
    // Each job runs even if an earlier one failed, because the call stands before && ok.
    if (options->out) ok = vorlin::art::write_all(*options->out, *font) && ok;
    if (options->sheet) ok = vorlin::art::write_contact_sheet(*options->sheet, *font) && ok;
    if (options->icons) ok = vorlin::art::write_icons(*options->icons, *font) && ok;
  }
  // Comes last, so --out and --check on the same folder examine the files just written.
  if (options->check) ok = vorlin::art::check_all(*options->check) && ok;
  return ok ? 0 : 1;
}
