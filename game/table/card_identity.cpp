/*
 * Turns a grid place and a seat number into names, a value record and picture paths, and passes
 * the laying question on to the model's rule. Everything is worked out afresh from the three
 * indices on each call, so nothing here can go stale. The names go through one bounds-checked
 * lookup, whereas the picture paths take the indices as they are.
 */
#include "game/table/card_identity.hpp"

#include <cassert>

namespace vorlin {

namespace {

// Out-of-range indices only come from a broken identity; answer an empty name instead of
// reading outside the table.
template <std::size_t N>
std::string_view pick(const std::array<std::string_view, N>& names, int index) {
  // N is cast to int so that a negative index is compared as a negative number, not as a huge
  // unsigned one.
  assert(index >= 0 && index < int(N) && "card identity outside the deck grid");
  if (index < 0 || index >= int(N)) return {};
  return names[std::size_t(index)];
}

}  // namespace

nlohmann::json CardValue::to_dict() const {
  return {{"x", x},
          {"y", y},
          {"array_num", array_num},
          {"color", color},
          {"animal", animal},
          {"front_num", front_num},
          {"back_animal", back_animal},
          {"actual_string", actual_string}};
}

std::string_view CardIdentity::color() const {
  return pick(FRONT_COLORS, color_index());
}

std::string_view CardIdentity::animal() const {
  return pick(FRONT_ANIMAL, animal_index());
}

std::string_view CardIdentity::back_animal_name() const {
  // Seats count from 1 and the table from 0: seat 1 reads entry 0, "deer", and seat 0 becomes -1,
  // which the lookup rejects.
  return pick(BACK_ANIMAL, back_idx - 1);
}

// Column 2, row 3, seat 1 gives 2 * 8 + 3 = 19, and with ten values to a colour the text is "[2,3]
// = 19 is a green cat #9 with deer".
std::string CardIdentity::actual_string() const {
  std::string text = "[";
  text += std::to_string(curr_idx_x);
  text += ",";
  text += std::to_string(curr_idx_y);
  text += "] = ";
  text += std::to_string(array_num());
  text += " is a ";
  text += color();
  text += " ";
  text += animal();
  text += " #";
  text += std::to_string(front_num());
  text += " with ";
  text += back_animal_name();
  return text;
}

CardValue CardIdentity::card_value() const {
  // The values are matched by position, so their order must stay that of CardValue's fields.
  return {curr_idx_x,
          curr_idx_y,
          array_num(),
          std::string(color()),
          std::string(animal()),
          front_num(),
          std::string(back_animal_name()),
          actual_string()};
}

std::string CardIdentity::face_image_path(CardPalette palette) const {
  std::string path(card_face_folder(palette));
  path += "/";
  path += std::to_string(curr_idx_x);
  path += "_";
  path += std::to_string(curr_idx_y);
  path += ".png";
  return path;
}

std::string CardIdentity::back_image_path() const {
  std::string path = "assets/images/card_backs/back_";
  path += std::to_string(back_idx);
  path += ".png";
  return path;
}

model::CardFace CardIdentity::face() const {
  // The seat is left out, so whose back a card carries has no say in where it may lie.
  return {front_num(), color_index(), animal_index()};
}

bool can_lay(const CardIdentity& card, PILE_TYPE pile_type, const std::optional<CardIdentity>& top,
             bool in_own_flight) {
  if (in_own_flight) return false;
  std::optional<model::CardFace> top_face;
  if (top) top_face = top->face();
  return model::lays_on(card.face(), pile_type, top_face);
}

}  // namespace vorlin
