// Where the table scene's objects stand: the four seats around the centre mat, the two cameras
// and the places of the round-end display. The table top is the plane y = 0.
#pragma once

#include <array>
#include <numbers>

#include "engine/core/math.hpp"
#include "game/seats.hpp"

namespace vorlin::table_layout {

struct Pose {
  Vec3 position;
  Vec3 rotation;
};

// Hand1 nearest the landscape camera, then round the table: left, far, right. Every seat faces
// the mat along its own -z, so the player's right is the seat's +x.
inline constexpr std::array<Pose, SEAT_COUNT> SEATS{{
    {{-0.75, 0.0, 5.4}, {0.0, 0.0, 0.0}},
    {{-7.0, 0.0, -0.75}, {0.0, -std::numbers::pi / 2.0, 0.0}},
    {{0.75, 0.0, -5.4}, {0.0, std::numbers::pi, 0.0}},
    {{7.0, 0.0, 0.75}, {0.0, std::numbers::pi / 2.0, 0.0}},
}};

inline constexpr Vec2 TABLE_SIZE{19.0, 15.6};
inline constexpr Vec3 TABLE_TOP{0.0, -0.02, 0.0};

// Behind and above the near seat, looking over it at the mat.
inline constexpr Vec3 LANDSCAPE_CAMERA_AT{0.0, 10.0, 11.0};
inline constexpr Vec3 LANDSCAPE_CAMERA_LOOK{0.0, 0.0, 1.5};
inline constexpr double LANDSCAPE_FOV = 42.0;
// High above the table, tilted a little towards the near seat, for a tall window.
inline constexpr Vec3 PORTRAIT_CAMERA_AT{0.0, 19.0, 13.0};
inline constexpr Vec3 PORTRAIT_CAMERA_LOOK{0.0, 0.0, -0.6};
inline constexpr double PORTRAIT_FOV = 68.0;

// The round-end display hangs in a level plane between the cameras and the table; the
// darkening sheet lies between that plane and the cards.
inline constexpr Vec3 LANDSCAPE_PORTRAIT_SPOT{-3.1, 4.4, 2.4};
inline constexpr Vec3 PORTRAIT_PORTRAIT_SPOT{-2.7, 10.5, 3.6};
inline constexpr Vec3 ROUND_END_SPOT{0.0, 6.2, 3.6};
inline constexpr double OVERLAY_HEIGHT = 2.2;

// The player's character, standing on the table's near right corner and turned towards the
// landscape camera.
inline constexpr Vec3 CHARACTER_AT{5.8, 0.0, 5.9};
inline constexpr double CHARACTER_TURN = -0.85;
inline constexpr double CHARACTER_SCALE = 0.8;
inline constexpr Vec2 OVERLAY_SIZE{80.0, 80.0};

}  // namespace vorlin::table_layout
