// A player's face as it travels between players: the 256x256 PNG of their profile, kept in a
// storage object of theirs that every player may read. What arrives is checked before it is
// decoded, as any picture from outside: its size, its PNG header and its dimensions; anything
// else is refused with a line on standard error, and the default face is shown instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/io/image.hpp"

namespace vorlin {

inline constexpr const char* FACE_COLLECTION = "vorlin_profile";
inline constexpr const char* FACE_KEY = "avatar";
inline constexpr int FACE_SIDE = 256;
// A face's PNG may hold at most this many bytes (a drawn 256x256 portrait takes far fewer); the
// server takes requests up to 256 KiB, base64 and all.
inline constexpr std::size_t MOST_FACE_BYTES = 160 * 1024;

// The storage value (a JSON object's text) that carries the profile's picture (a PNG, scaled to
// 256x256 when it is another size); none, with a line on standard error, when it does not decode
// or its PNG is larger than MOST_FACE_BYTES.
std::optional<std::string> face_storage_value(std::span<const std::uint8_t> picture);

// The face a storage value carries; none, with a line on standard error naming `whose`, for
// anything but a 256x256 PNG of at most MOST_FACE_BYTES that decodes.
std::optional<Image> read_face(std::string_view stored_value, std::string_view whose);

}  // namespace vorlin
