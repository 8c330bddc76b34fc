/*
 * Lays out a lobby row and turns peers' text into what it shows: a name, a coloured readiness word
 * and a picture. The avatar path runs from base64 text through image bytes to a texture, and only
 * a finished texture reaches the picture control, so bad input leaves the old one standing.
 * Decoding is split from showing, which lets a caller decode once and hand the shared texture to
 * several rows.
 */
#include "game/lobby/player_status_row.hpp"

#include "engine/io/base64.hpp"
#include "engine/io/image.hpp"
#include "engine/io/log.hpp"
#include "engine/io/translate.hpp"
#include "engine/render/texture.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/texture_rect.hpp"

namespace vorlin {

namespace {

constexpr double GAP = 12.0;
constexpr double STATUS_WIDTH = 110.0;
const Color READY_COLOR = Color::hex("7ee08a");
const Color WAITING_COLOR = Color::hex("e6c36a");

}  // namespace

PlayerStatusRow::PlayerStatusRow(std::string name) : Control(std::move(name)) {
  set_custom_minimum_size({0.0, HEIGHT});
  set_size({0.0, HEIGHT});

  rect_avatar_ = &add<ui::TextureRect>("RectAvatar");
  rect_avatar_->place(ui::AnchorPreset::CENTER_LEFT, Vec2{AVATAR_SIZE}, {4.0, 0.0});
  // The picture is drawn at 50 by 50 whatever its own size.
  rect_avatar_->set_stretch_mode(ui::StretchMode::SCALE);
  rect_avatar_->set_corner_radius(8.0);

  lbl_username_ = &add<ui::Label>("LblUsername");
  lbl_username_->set_anchors(0.0, 0.0, 1.0, 1.0);
  // The name fills what the picture and the status leave: it starts at 4 + 50 + 12 = 66 and stops
  // 110 + 12 = 122 short of the right edge.
  lbl_username_->set_offsets(4.0 + AVATAR_SIZE + GAP, 0.0, -(STATUS_WIDTH + GAP), 0.0);
  lbl_username_->set_align(ui::HAlign::LEFT, ui::VAlign::CENTER);
  lbl_username_->set_font_scale(1.1);

  lbl_status_ = &add<ui::Label>("LblStatus");
  lbl_status_->place(ui::AnchorPreset::RIGHT_WIDE, {STATUS_WIDTH, 0.0}, {4.0, 0.0});
  lbl_status_->set_align(ui::HAlign::RIGHT, ui::VAlign::CENTER);
  lbl_status_->set_bold(true);
}

void PlayerStatusRow::set_username(std::string text) {
  username = std::move(text);
  lbl_username_->set_text(username);
}

void PlayerStatusRow::set_status(std::string text) {
  status = std::move(text);
  lbl_status_->set_text(tr(status));
  // The colour is chosen from the untranslated word; comparing the label's translated text would
  // miss "Ready" in other languages.
  lbl_status_->set_color(status == "Ready" ? READY_COLOR : WAITING_COLOR);
}

bool PlayerStatusRow::set_avatar(std::string_view text) {
  std::shared_ptr<Texture> picture = decode_avatar(text, name());
  if (!picture) return false;
  show_avatar(std::move(picture));
  return true;
}

std::shared_ptr<Texture> PlayerStatusRow::decode_avatar(std::string_view text,
                                                        const std::string& whose) {
  // A base64 failure leaves `image` unset, so it ends in the same error branch as bytes that are
  // no picture.
  const auto bytes = base64_decode(text);
  std::optional<Image> image;
  if (bytes) image = Image::load_memory(*bytes, "the avatar picture of " + whose);
  if (!image || image->empty()) {
    log_info(ERR_INVALID_DATA);
    return nullptr;
  }
  return Texture::from_image(std::move(*image), "avatar of " + whose);
}

void PlayerStatusRow::show_avatar(std::shared_ptr<Texture> picture) {
  if (picture) rect_avatar_->set_texture(std::move(picture));
}

}  // namespace vorlin
