/*
 * Lists the pictures to produce and paints any one of them. The catalogue gives each entry a path,
 * a size, a kind and two numbers, and paint uses the kind to pick a drawing function and to decide
 * what the numbers mean.
 */
#include "tools/art/catalogue.hpp"

#include <utility>

#include "tools/art/card_back.hpp"
#include "tools/art/card_face.hpp"
#include "tools/art/card_identity.hpp"
#include "tools/art/palette.hpp"
#include "tools/art/portraits.hpp"

namespace vorlin::art {

std::vector<Picture> catalogue() {
  std::vector<Picture> all;
  for (const auto& [folder, kind] :
       {std::pair{"assets/images/card_faces/", PictureKind::kFace},
        std::pair{"assets/images/card_faces_high_contrast/", PictureKind::kFaceHighContrast}}) {
    // The file name carries the same x and y that paint later hands to identity_at, so 3_2.png is
    // card 26, a red 6.
    for (int x = 0; x < kGridColumns; ++x) {
      for (int y = 0; y < kGridRows; ++y) {
        all.push_back({std::string(folder) + std::to_string(x) + "_" + std::to_string(y) + ".png",
                       kCardWidth, kCardHeight, kind, x, y});
      }
    }
  }
  // Backs and portraits keep their number in x, counting from 1; y is unused.
  for (int n = 1; n <= 4; ++n) {
    all.push_back({"assets/images/card_backs/back_" + std::to_string(n) + ".png", kCardWidth,
                   kCardHeight, PictureKind::kBack, n, 0});
  }
  for (int n = 1; n <= 4; ++n) {
    all.push_back({"assets/images/cpu_players/cpu_" + std::to_string(n) + ".png", kPortraitSize,
                   kPortraitSize, PictureKind::kCpu, n, 0});
  }
  all.push_back({"assets/images/default_player.png", kPortraitSize, kPortraitSize,
                 PictureKind::kAvatar, 0, 0});
  return all;
}

Canvas paint(const Picture& picture, const Font& font) {
  switch (picture.kind) {
    case PictureKind::kFace:
      return draw_card_face(identity_at(picture.x, picture.y), font);
    case PictureKind::kFaceHighContrast:
      // The palette object itself must be passed, because draw_card_face compares its address to
      // decide on tinted panels.
      return draw_card_face(identity_at(picture.x, picture.y), font, kSuitsHighContrast);
    case PictureKind::kBack:
      return draw_card_back(picture.x);
    case PictureKind::kCpu:
      return draw_cpu_portrait(picture.x);
    case PictureKind::kAvatar:
      return draw_default_avatar();
  }
  return Canvas(picture.width, picture.height);
}

}  // namespace vorlin::art
