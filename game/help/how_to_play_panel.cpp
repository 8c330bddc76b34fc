/*
 * Builds a hidden help panel: a row of pictured piles on top, the rules below it, then a two-way
 * choice and the closing buttons. Lengths are written for scale 1 and laid out by callbacks that
 * on_scale() runs once and stores in scaled_; process() runs them again, in the same order, when
 * the window's size gives another scale. open() loads the saved landing choice into the two boxes
 * and shows the panel, and choose_landing() keeps the boxes opposite and saves the answer. Both
 * buttons and Escape leave through close(); "Let's play" raises play_chosen after it.
 */
#include "game/help/how_to_play_panel.hpp"

#include <algorithm>

#include "engine/core/input_event.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/io/image.hpp"
#include "engine/io/log.hpp"
#include "engine/io/translate.hpp"
#include "engine/render/texture.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/check_box.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/texture_rect.hpp"
#include "game/profile/game_settings.hpp"
#include "game/profile/player_prefs.hpp"
#include "game/shell/notices.hpp"
#include "game/table/card_identity.hpp"

namespace vorlin {

namespace {

constexpr double MARGIN = 28.0;
constexpr Vec2 CARD_SIZE{56, 80};
constexpr double CARD_GAP = 20.0;
// The 30 below the cards is the caption's room: add_caption() starts it 6 under the card and makes
// it 24 high, so it ends at 80 + 6 + 24 = 110.
constexpr double PICTURE_HEIGHT = CARD_SIZE.y + 30.0;
// Deal pile, active pile, three wood piles, score pile and portrait, at slots 0 to 6 in
// build_seat_picture(). Another pile there needs a higher count here, or the picture runs past its
// width and is no longer centred.
constexpr int SLOTS = 7;

// Only marked for translation here, because the constant is fixed at compile time; the constructor
// translates it when it makes the label.
constexpr const char* RULES = tr_noop(
    "Race the three other seats to empty your score pile onto the shared centre piles.\n\n"
    "Your seat is the near one. The deal pile lies face down: click it to turn up to three "
    "cards onto the active pile beside it, whose top card you may play. When the deal pile is "
    "empty, a click turns the active pile back over. A card goes onto a wood pile down by one "
    "with the other animal (a cat 5 on a dog 6), and any card onto an empty one. The score "
    "pile holds ten cards: race to empty it.\n\n"
    "Pick a card up with the left mouse button and drag it: it is laid as soon as it passes "
    "over a pile that takes it (or where you let go, if you choose that below or in "
    "Settings), and flies home otherwise. A 0 dropped anywhere on the centre mat opens a centre pile; each "
    "is built upward by one in the same colour.\n\n"
    "Undo takes back a turn of the deal pile; Pop top moves the deal pile's top card to the "
    "bottom. Once your score pile is empty, click Vorlin! to end the round: you score one "
    "point for each of your cards on the centre and lose one for each card left in your score "
    "pile. Escape pauses the game.");

// 7 * 56 + 6 * 20 = 512: the gaps lie between the slots, with none after the last.
constexpr double PICTURE_WIDTH = SLOTS * CARD_SIZE.x + (SLOTS - 1) * CARD_GAP;
// The window height the panel's measures are drawn for, and the narrowest window that holds
// the seat's picture at them; the scale follows the window's size.
constexpr double DESIGN_HEIGHT = 648.0;
constexpr double SMALLEST_SCALE = 0.55;
constexpr double LARGEST_SCALE = 3.5;
constexpr double CAPTION_FONT = 0.8;
constexpr Vec2 BUTTON_SIZE{220, 48};
constexpr double BUTTON_MARGIN = 18.0;
constexpr double RULES_GAP = 12.0;
constexpr Vec2 PANEL_MARGIN{40, 30};
// The question on one line and its two answers side by side below it, no wider than the seat's
// picture, so that it fits wherever the picture does.
constexpr double CHOICE_LINE = 30.0;
constexpr double CHOICE_HEIGHT = 2 * CHOICE_LINE;
// Two answers side by side take 500, just inside the picture's 512.
constexpr double CHOICE_WIDTH = 250.0;

// The smaller ratio wins so that the layout fits both ways: 1920 by 1080 gives min(2.96, 1.67) =
// 1.67. A window of 320 by 240 would come to 0.37 and is held at 0.55. A window without area
// counts as scale 1, not as the smallest.
double scale_for(Vec2 viewport) {
  if (viewport.x <= 0.0 || viewport.y <= 0.0) return 1.0;
  // The picture with the inner and outer margins on both sides: 512 + 2 * (28 + 40) = 648.
  constexpr double NARROWEST = PICTURE_WIDTH + 2 * (MARGIN + PANEL_MARGIN.x);
  return std::clamp(std::min(viewport.x / NARROWEST, viewport.y / DESIGN_HEIGHT), SMALLEST_SCALE,
                    LARGEST_SCALE);
}

// The player's picture, or the default one when theirs cannot be read, as the table shows it.
std::shared_ptr<Texture> avatar_picture() {
  // The result is null when the default picture cannot be read either. This runs while the panel
  // is being built, so a picture changed later shows only in a newly built panel.
  const auto path = PlayerPrefs::avatar_path();
  if (auto avatar = Image::load_file(path))
    return Texture::from_image(std::move(*avatar), "avatar picture");
  log_warning("How to play shows the default picture: " + path.string() + " cannot be read");
  const std::string fallback(PlayerPrefs::DEFAULT_AVATAR_RESOURCE);
  if (auto image = Image::load_resource(fallback))
    return Texture::from_image(std::move(*image), fallback);
  return nullptr;
}

}  // namespace

HowToPlayPanel::HowToPlayPanel(std::string name) : Panel(std::move(name)) {
  place(ui::AnchorPreset::FULL_RECT);
  on_scale([this](double s) {
    // The far edges take negative offsets because they are measured back from the right and bottom
    // anchors.
    set_offsets(PANEL_MARGIN.x * s, PANEL_MARGIN.y * s, -PANEL_MARGIN.x * s, -PANEL_MARGIN.y * s);
  });
  set_title(tr(std::string(TITLE)));
  set_title_visible(true);
  set_mouse_filter(ui::MouseFilter::STOP);
  set_process_mode(ProcessMode::ALWAYS);
  set_process_input(true);
  // Opaque: the rules are read over a busy table.
  set_color({ui::palette::PANEL.r, ui::palette::PANEL.g, ui::palette::PANEL.b, 1.0});

  build_seat_picture();
  rules_ = &add<ui::Label>("Rules", tr(RULES));
  rules_->place(ui::AnchorPreset::FULL_RECT);
  rules_->set_autowrap(true);
  rules_->set_shrink_to_fit(true);

  btn_close_ = &add<ui::Button>("BtnClose", tr("Let's play"));
  btn_back_ = &add<ui::Button>("BtnBack", tr("Back"));
  btn_back_->hide();
  // Both buttons must exist, and Back must be hidden already, before this call: on_scale() runs
  // the callback at once, and place_buttons() uses both pointers and asks whether Back is visible.
  on_scale([this](double s) {
    // At scale 1 the text starts 28 + 110 + 12 = 150 below the top and ends 48 + 36 + 60 + 12 =
    // 156 above the bottom, which leaves 12 free towards the picture and towards the choice.
    rules_->set_offsets(MARGIN * s, (MARGIN + PICTURE_HEIGHT + RULES_GAP) * s, -MARGIN * s,
                        -(BUTTON_SIZE.y + 2 * BUTTON_MARGIN + CHOICE_HEIGHT + RULES_GAP) * s);
    rules_->set_font_scale(s);
    place_buttons(s);
  });
  btn_close_->pressed.connect(*this, [this] {
    // The panel has to outlive the handlers of `closed`, since play_chosen is raised on it
    // straight afterwards.
    close();
    play_chosen.emit();
  });
  btn_back_->pressed.connect(*this, [this] { close(); });
  build_landing_choice();
  hide();
  set_process(true);
}

// "Let's play" alone in the middle, or Back on its left and "Let's play" on its right.
void HowToPlayPanel::place_buttons(double s) {
  const Vec2 size = BUTTON_SIZE * s;
  const double bottom = -BUTTON_MARGIN * s;
  const double gap = BUTTON_MARGIN * s;
  const bool both = btn_back_->visible();
  // At scale 1 "Let's play" alone spans -110 to 110 around the middle. With Back shown it spans 9
  // to 229 and Back -229 to -9, a gap of 18 between them.
  const double play_left = both ? gap / 2 : -size.x / 2;
  btn_close_->set_anchors(0.5, 1, 0.5, 1);
  btn_close_->set_offsets(play_left, bottom - size.y, play_left + size.x, bottom);
  btn_back_->set_anchors(0.5, 1, 0.5, 1);
  btn_back_->set_offsets(-gap / 2 - size.x, bottom - size.y, -gap / 2, bottom);
  btn_close_->set_font_scale(s);
  btn_back_->set_font_scale(s);
}

void HowToPlayPanel::offer_back(bool offered) {
  btn_back_->set_visible(offered);
  // The scale has not changed, so process() would not lay the buttons out again; without this call
  // "Let's play" would keep the place it had before.
  place_buttons(scale_);
}

// `apply` runs before it is moved into the list, as it is empty afterwards. A callback must not
// call on_scale() itself: process() is walking the list, and adding to it could invalidate the
// loop.
void HowToPlayPanel::on_scale(std::function<void(double)> apply) {
  apply(scale_);
  scaled_.push_back(std::move(apply));
}

void HowToPlayPanel::process(double /*dt*/) {
  if (!is_inside_tree()) return;
  const double s = scale_for(get_tree().viewport_size());
  // An exact comparison is enough here: an unchanged window size gives the very same number, so
  // the layout work is done only when the scale really differs.
  if (s == scale_) return;
  scale_ = s;
  for (const auto& apply : scaled_) apply(s);
}

void HowToPlayPanel::add_card(ui::Control& parent, const std::string& name,
                              const std::string& resource, double x) {
  auto& card = parent.add<ui::TextureRect>(name);
  // The callback keeps a reference to the card, so the card must stay alive for as long as the
  // panel may change its scale. The same holds for the other controls captured this way.
  on_scale([&card, x](double s) {
    card.place(ui::AnchorPreset::TOP_LEFT, CARD_SIZE * s, {x * s, 0});
  });
  card.set_corner_radius(5.0);
  if (auto image = Image::load_resource(resource))
    card.set_texture(Texture::from_image(std::move(*image), resource));
}

void HowToPlayPanel::add_caption(ui::Control& parent, const char* name, const char* text, double x,
                                 double width) {
  auto& caption = parent.add<ui::Label>(name, text);
  on_scale([&caption, x, width](double s) {
    caption.place(ui::AnchorPreset::TOP_LEFT, Vec2{width, 24} * s, Vec2{x, CARD_SIZE.y + 6} * s);
    caption.set_font_scale(CAPTION_FONT * s);
  });
  caption.set_align(ui::HAlign::CENTER, ui::VAlign::TOP);
  caption.set_color(ui::palette::TEXT_MUTED);
}

// The seat from left to right, as it lies on the table: deal pile, active pile, three wood
// piles, score pile, portrait.
void HowToPlayPanel::build_seat_picture() {
  auto& seat = add<ui::Control>("SeatPicture");
  seat.set_anchors(0.5, 0, 0.5, 0);
  // The anchors sit on the top centre, so the picture reaches 256 to each side of the middle at
  // scale 1 and keeps centred at any window width.
  on_scale([&seat](double s) {
    seat.set_offsets(-PICTURE_WIDTH / 2.0 * s, MARGIN * s, PICTURE_WIDTH / 2.0 * s,
                     (MARGIN + PICTURE_HEIGHT) * s);
  });
  // Slots are 76 apart: slot 6 starts at 456 and ends at 456 + 56 = 512, the picture's full width.
  auto x = [](int slot) { return slot * (CARD_SIZE.x + CARD_GAP); };

  add_card(seat, "DealPile", CardIdentity{0, 0, 1}.back_image_path(), x(0));
  add_card(seat, "ActivePile", CardIdentity{2, 4, 1}.face_image_path(), x(1));
  add_card(seat, "Woodpile", CardIdentity{1, 6, 1}.face_image_path(), x(2));
  add_card(seat, "Woodpile2", CardIdentity{3, 1, 1}.face_image_path(), x(3));
  add_card(seat, "Woodpile3", CardIdentity{4, 3, 1}.face_image_path(), x(4));
  add_card(seat, "ScorePile", CardIdentity{0, 5, 1}.face_image_path(), x(5));
  auto& portrait = seat.add<ui::TextureRect>("Portrait");
  on_scale([&portrait, left = x(6)](double s) {
    portrait.place(ui::AnchorPreset::TOP_LEFT, Vec2{CARD_SIZE.x, CARD_SIZE.x} * s,
                   Vec2{left, 12} * s);
  });
  portrait.set_corner_radius(8.0);
  portrait.set_texture(avatar_picture());

  // A pile's caption is a whole slot step wide, 76, and starts half a gap before its card, so
  // neighbouring captions meet without overlapping. The wood piles share one caption from 152 to
  // 360, across all three cards.
  add_caption(seat, "LblDeal", tr("Deal pile"), x(0) - CARD_GAP / 2, CARD_SIZE.x + CARD_GAP);
  add_caption(seat, "LblActive", tr("Active pile"), x(1) - CARD_GAP / 2, CARD_SIZE.x + CARD_GAP);
  add_caption(seat, "LblWood", tr("Wood piles"), x(2), x(4) + CARD_SIZE.x - x(2));
  add_caption(seat, "LblScore", tr("Score pile"), x(5) - CARD_GAP / 2, CARD_SIZE.x + CARD_GAP);
  add_caption(seat, "LblPortrait", tr("You"), x(6), CARD_SIZE.x);
}

// "Lay the cards you drag": the two answers side by side, one row above the button.
void HowToPlayPanel::build_landing_choice() {
  auto& row = add<ui::Control>("LandingChoice");
  row.set_anchors(0.5, 1, 0.5, 1);
  constexpr double WIDTH = 2 * CHOICE_WIDTH;
  on_scale([&row](double s) {
    // The row ends 48 + 36 = 84 above the panel's bottom, clear of the buttons, and starts 60
    // higher at 144.
    const double bottom = -(BUTTON_SIZE.y + 2 * BUTTON_MARGIN) * s;
    row.set_offsets(-WIDTH / 2 * s, bottom - CHOICE_HEIGHT * s, WIDTH / 2 * s, bottom);
  });
  auto& label = row.add<ui::Label>("Label", tr("Lay the cards you drag:"));
  label.set_align(ui::HAlign::CENTER, ui::VAlign::CENTER);
  chk_lay_on_pass_ = &row.add<ui::CheckBox>("ChkLayOnPass", tr("as they pass over a pile"));
  chk_lay_on_release_ = &row.add<ui::CheckBox>("ChkLayOnRelease", tr("where I let go"));
  on_scale([&label, this](double s) {
    label.place(ui::AnchorPreset::TOP_LEFT, Vec2{WIDTH, CHOICE_LINE} * s);
    label.set_font_scale(s);
    chk_lay_on_pass_->place(ui::AnchorPreset::TOP_LEFT, Vec2{CHOICE_WIDTH, CHOICE_LINE} * s,
                            Vec2{0, CHOICE_LINE} * s);
    chk_lay_on_release_->place(ui::AnchorPreset::TOP_LEFT, Vec2{CHOICE_WIDTH, CHOICE_LINE} * s,
                               Vec2{CHOICE_WIDTH, CHOICE_LINE} * s);
    chk_lay_on_pass_->set_font_scale(s);
    chk_lay_on_release_->set_font_scale(s);
  });
  // The first box reports the opposite of its tick. Unticking it sends false, which becomes
  // choose_landing(true), and the second box is ticked instead.
  chk_lay_on_pass_->toggled.connect(*this, [this](bool on) { choose_landing(!on); });
  chk_lay_on_release_->toggled.connect(*this, [this](bool on) { choose_landing(on); });
  chk_lay_on_pass_->set_pressed(true);
}

void HowToPlayPanel::open() {
  // Outside the tree, or without stored preferences, this stays null: the choice is then read
  // without them and nothing is marked as seen.
  PlayerPrefs* prefs = is_inside_tree() ? get_tree().find_singleton<PlayerPrefs>() : nullptr;
  const bool on_release = read_lay_on_release(prefs);
  // Read once anywhere, the rules are not shown again by themselves at the first table.
  if (prefs && !read_seen_how_to_play(prefs)) prefs->set_pref(pref_keys::SEEN_HOW_TO_PLAY, true);
  chk_lay_on_pass_->set_pressed(!on_release);
  chk_lay_on_release_->set_pressed(on_release);
  show();
}

// The two boxes answer one question: ticking one clears the other, and a tick taken away
// chooses the other answer.
void HowToPlayPanel::choose_landing(bool on_release) {
  chk_lay_on_pass_->set_pressed(!on_release);
  chk_lay_on_release_->set_pressed(on_release);
  PlayerPrefs* prefs = is_inside_tree() ? get_tree().find_singleton<PlayerPrefs>() : nullptr;
  // The boxes are set before the save is tried, so they show the player's answer even when it
  // fails; the notice then tells that it was not written.
  if (prefs && !store_lay_on_release(*prefs, on_release))
    notify_player(get_tree(), fill_in(tr("Where cards are laid could not be saved: {file} cannot "
                                         "be written. The choice applies until the game is closed."),
                                      "{file}", prefs->prefs_path().string()));
}

void HowToPlayPanel::close() {
  hide();
  closed.emit();
}

void HowToPlayPanel::input(InputEvent& event) {
  const auto* key = event.as<KeyEvent>();
  // A hidden panel leaves Escape to others, and a held key's repeats are ignored. Escape acts like
  // Back: `closed` is raised, play_chosen is not.
  if (!visible() || !key || !key->pressed || key->echo || key->key_name != "Escape") return;
  event.set_handled();
  close();
}

}  // namespace vorlin
