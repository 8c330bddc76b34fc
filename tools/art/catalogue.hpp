// Every packaged picture the game loads: its resource path, its size and how to paint it.
#pragma once

#include <string>
#include <vector>

#include "tools/art/canvas.hpp"
#include "tools/art/font.hpp"

namespace vorlin::art {

// kFaceHighContrast: the same faces in the high-contrast colours.
enum class PictureKind { kFace, kFaceHighContrast, kBack, kCpu, kAvatar };

struct Picture {
  std::string path;  // relative to the resources folder
  int width = 0;
  int height = 0;
  PictureKind kind = PictureKind::kFace;
  int x = 0;  // face: grid column; back and CPU picture: seat number
  int y = 0;  // face: grid row
};

// Faces in grid order (x outer, y inner), the high-contrast faces in the same order, then
// backs, CPU pictures and the default avatar.
std::vector<Picture> catalogue();
Canvas paint(const Picture& picture, const Font& font);

// Portraits are recoloured from their first pixel, so they stand on one exact colour.
inline bool is_portrait(PictureKind kind) {
  return kind == PictureKind::kCpu || kind == PictureKind::kAvatar;
}

}  // namespace vorlin::art
