/*
 * Runs through the catalogue to write each picture, to check the files on disk, or to lay the
 * pictures out on one sheet. The catalogue supplies the paths, sizes and kinds for all three jobs,
 * so writing and checking agree on what should exist. Writing and checking carry on after a
 * failure and remember it in a flag, so one run covers the whole catalogue.
 */
#include "tools/art/generate.hpp"

#include <iostream>
#include <string>

#include "tools/art/card_face.hpp"
#include "tools/art/catalogue.hpp"
#include "tools/art/palette.hpp"
#include "tools/art/png_file.hpp"
#include "tools/art/portraits.hpp"
#include "tools/art/recolour.hpp"

namespace vorlin::art {
namespace {

RgbaImage to_image(const Canvas& c) {
  return {c.width(), c.height(), c.rgba8()};
}

bool same_pixel(const RgbaImage& image, std::size_t a, std::size_t b) {
  for (int k = 0; k < 4; ++k) {
    if (image.pixels[a * 4 + k] != image.pixels[b * 4 + k]) return false;
  }
  return true;
}

// Why a portrait would not recolour cleanly, or empty when it would.
std::string portrait_problem(const RgbaImage& image) {
  // Reads the alpha byte of the first pixel. The indexing here relies on check_all having matched
  // the image's size to the catalogue first.
  if (image.pixels[3] != 255) return "its first pixel is not opaque, so it cannot be the key";
  const std::size_t w = std::size_t(image.width);
  const std::size_t last = std::size_t(image.width) * std::size_t(image.height) - 1;
  // Pixels are numbered row by row. In an image 4 wide and 3 high, w is 4 and last is 11, so the
  // corners compared with pixel 0 are 3, 8 and 11.
  for (std::size_t corner : {w - 1, last - (w - 1), last}) {
    if (!same_pixel(image, 0, corner)) return "its corners are not all the background colour";
  }
  const double share = double(recoloured_count(image)) / double(last + 1);
  // A low share means the figure leaves too little background to show the seat's colour, a high
  // one that there is hardly any figure. The message cuts off decimals, so 0.195 is reported as
  // 19%.
  if (share < 0.2 || share > 0.9) {
    return "the background covers " + std::to_string(int(share * 100)) +
           "% of it; a figure on a visible background was expected";
  }
  return {};
}

std::string card_problem(const RgbaImage& image) {
  // Starts at the first alpha byte and steps over four bytes a pixel, so only alpha is looked at.
  for (std::size_t i = 3; i < image.pixels.size(); i += 4) {
    if (image.pixels[i] != 255) return "it has transparent pixels";
  }
  return {};
}

}  // namespace

bool write_all(const std::filesystem::path& resources, const Font& font) {
  bool ok = true;
  for (const Picture& picture : catalogue()) {
    // The write stands before && ok on purpose: the other way round, the first failure would
    // short-circuit all later writes.
    ok = write_png(resources / picture.path, to_image(paint(picture, font))) && ok;
  }
  return ok;
}

bool check_all(const std::filesystem::path& resources) {
  bool ok = true;
  int checked = 0;
  for (const Picture& picture : catalogue()) {
    const std::filesystem::path file = resources / picture.path;
    // Captures ok by reference, so reporting a problem also fails the whole check. Each caller
    // then continues with the next picture, which limits a picture to one complaint.
    auto complain = [&](const std::string& what) {
      std::cerr << "vorlin_artgen: " << file.string() << ": " << what << "\n";
      ok = false;
    };
    if (!std::filesystem::is_regular_file(file)) {
      complain("missing");
      continue;
    }
    const std::optional<RgbaImage> image = read_png(file);
    if (!image) {
      complain("does not decode as a picture");
      continue;
    }
    if (image->width != picture.width || image->height != picture.height) {
      complain("is " + std::to_string(image->width) + "x" + std::to_string(image->height) +
               ", expected " + std::to_string(picture.width) + "x" +
               std::to_string(picture.height));
      continue;
    }
    const std::string problem =
        is_portrait(picture.kind) ? portrait_problem(*image) : card_problem(*image);
    if (!problem.empty()) {
      complain(problem);
      continue;
    }
    // Reached only by pictures that passed every test, so when ok still holds the count equals the
    // size of the catalogue.
    ++checked;
  }
  if (ok) std::cout << "vorlin_artgen: all " << checked << " pictures check out\n";
  return ok;
}

bool write_contact_sheet(const std::filesystem::path& file, const Font& font) {
  constexpr int kGap = 10;
  constexpr int kFaceW = kCardWidth / 2;
  constexpr int kFaceH = kCardHeight / 2;
  constexpr int kThumb = kPortraitSize / 2;
  constexpr int kColumns = 10;
  const int width = kGap + kColumns * (kFaceW + kGap);
  // Four rows of faces, four of high-contrast faces, the backs, then the portraits.
  const int height = kGap + 9 * (kFaceH + kGap) + kThumb + kGap;
  Canvas sheet(width, height, Rgba::hex("3c4048"));
  auto slot_x = [&](int column) { return kGap + column * (kFaceW + kGap); };

  for (const Picture& picture : catalogue()) {
    const Canvas art = paint(picture, font);
    switch (picture.kind) {
      case PictureKind::kFace:
      case PictureKind::kFaceHighContrast: {
        // A face's x and y are its place in the deck grid, not its colour and value, so they are
        // translated first. Colour 2 then goes to row 2, or to row 6 for its high-contrast twin.
        const FaceIdentity card = identity_at(picture.x, picture.y);
        const int row = card.colour + (picture.kind == PictureKind::kFace ? 0 : 4);
        sheet.draw_scaled(art, slot_x(card.value), kGap + row * (kFaceH + kGap), kFaceW, kFaceH);
        break;
      }
      case PictureKind::kBack:
        // Seats count from 1 and columns from 0, so seat 1's back lands in column 0.
        sheet.draw_scaled(art, slot_x(picture.x - 1), kGap + 8 * (kFaceH + kGap), kFaceW, kFaceH);
        break;
      case PictureKind::kCpu:
      case PictureKind::kAvatar: {
        const int seat = picture.kind == PictureKind::kCpu ? picture.x : 1;
        // CPU pictures start at column 4, right of the backs, so seat 2 gets column 5. The avatar
        // has column 8 to itself as long as CPU seats stay below 5.
        const int column = picture.kind == PictureKind::kCpu ? 4 + (seat - 1) : 8;
        const int y = kGap + 8 * (kFaceH + kGap);
        sheet.draw_scaled(art, slot_x(column), y, kThumb, kThumb);
        // Shows the portrait as a seat would, directly beneath the plain one. The avatar has no
        // seat of its own and borrows seat 1's colour.
        const RgbaImage shown = recoloured(to_image(art), kSeatColours[seat - 1]);
        const Canvas table = Canvas::from_rgba8(shown.width, shown.height, shown.pixels);
        sheet.draw_scaled(table, slot_x(column), y + kThumb + kGap, kThumb, kThumb);
        break;
      }
    }
  }
  return write_png(file, to_image(sheet));
}

}  // namespace vorlin::art
