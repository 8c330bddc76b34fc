// What the face at deck-grid position (x, y) shows: the grid runs column by column, ten
// cards per colour, so the position alone decides colour, animal and value.
#pragma once

namespace vorlin::art {

struct FaceIdentity {
  int colour = 0;    // 0 blue, 1 green, 2 red, 3 yellow
  int value = 0;     // 0..9
  bool cat = false;  // green and yellow show a cat, blue and red a dog
};

inline constexpr int kGridColumns = 5;
inline constexpr int kGridRows = 8;

constexpr FaceIdentity identity_at(int x, int y) {
  const int n = x * kGridRows + y;
  const int colour = n / 10;
  return {colour, n % 10, colour % 2 == 1};
}

}  // namespace vorlin::art
