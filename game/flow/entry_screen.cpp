/*
 * Runs the opening screen: cards rain onto a table behind the title while two labels show the time
 * of day and the time elapsed. The constructor builds the nodes and the closing clip; ready()
 * chooses a camera and spawns the cards, which needs the scene tree. Each frame then updates the
 * labels and pulses the prompt, until the first accepted press sets `clicked`. From there lead_on
 * plays the clip, waits for its end and wipes to the main menu.
 */
#include "game/flow/entry_screen.hpp"

#include <algorithm>
#include <cmath>

#include "engine/anim/clip_player.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/io/translate.hpp"
#include "engine/render/camera3d.hpp"
#include "engine/render/directional_light_3d.hpp"
#include "engine/render/label_3d.hpp"
#include "engine/render/world_environment.hpp"
#include "engine/ui/label.hpp"
#include "game/presentation/entry_creatures.hpp"
#include "game/scene_paths.hpp"
#include "game/shell/changer.hpp"
#include "game/shell/clock_text.hpp"
#include "game/shell/notices.hpp"
#include "game/shell/window_watcher.hpp"
#include "game/table/card_body.hpp"
#include "game/table/card_table_scenery.hpp"
#include "game/table/deck_size.hpp"

namespace vorlin {

namespace {

// The cards start again from their spawn point once they fall to this height, so the baize
// lies just below it and the cards seem to land on it.
constexpr double TABLE_TOP = -20.2;
constexpr Vec3 SPAWNER_AT{0.0, -8.0, 0.0};
constexpr Vec3 LOGO_AT{0.0, -11.0, 5.0};
constexpr Vec3 LOGO_GONE{0.0, -2.0, 5.0};
constexpr const char* MOVE_LOGO_START = "move_logo_start";
constexpr double PROMPT_BADGE_ALPHA = 0.35;

Color with_alpha(Color c, double a) {
  c.a = a;
  return c;
}

}  // namespace

EntryScreen::EntryScreen(std::string name) : Node3D(std::move(name)) {
  set_process(true);
  set_process_input(true);
  // The order matters for later use: the clip's setters reach through logo_, title_ and prompt_,
  // so scenery and overlay must have filled these in before the clip plays.
  build_scenery();
  build_overlay();
  build_clip();
}

void EntryScreen::build_scenery() {
  auto& env = add<WorldEnvironment>();
  env.background_color = Color::hex("120d0a");
  env.ambient_energy = 0.5;
  auto& sun = add<DirectionalLight3D>("Sun");
  sun.set_rotation({-1.0, 0.4, 0.0});
  sun.energy = 0.85;

  add_card_table(*this, {.top_centre = {0.0, TABLE_TOP, 0.0}, .size = {19.0, 15.0}});
  add_entry_creatures(*this, {0.0, TABLE_TOP, 0.0}, {19.0, 15.0});

  landscape_camera_ = &add<Camera3D>("LandscapeCamera");
  landscape_camera_->set_position({0.0, -9.0, 17.0});
  landscape_camera_->look_at({0.0, -16.5, 0.0});
  landscape_camera_->set_fov(55.0);
  portrait_camera_ = &add<Camera3D>("PortraitCamera");
  portrait_camera_->set_position({0.0, -5.0, 24.0});
  portrait_camera_->look_at({0.0, -15.0, 0.0});
  portrait_camera_->set_fov(72.0);

  spawner_ = &add<Node3D>("Spawner");
  spawner_->set_position(SPAWNER_AT);

  logo_ = &add<Node3D>("Logo");
  logo_->set_position(LOGO_AT);
  title_ = &logo_->add<Label3D>("Title", "Vorlin");
  title_->set_font_size(128);
  title_->set_pixel_size(0.02);
  title_->billboard = true;
  title_->no_depth_test = true;
  title_->outline_size = 12;
  title_->modulate = Color::hex("f5c542");
  title_->outline_modulate = Color::hex("1a0f05");
}

void EntryScreen::build_overlay() {
  auto badge = [this](const char* name, double top) -> ui::Label& {
    auto& label = add<ui::Label>(name);
    label.place(ui::AnchorPreset::TOP_LEFT, {220, 34}, {16, top});
    label.set_align(ui::HAlign::CENTER, ui::VAlign::CENTER);
    label.set_background(Color{0.0, 0.0, 0.0, 0.55});
    label.set_shadow(true);
    label.set_font_scale(1.1);
    return label;
  };
  current_time_label_ = &badge("CurrentTimeLabel", 16);
  elapsed_time_label_ = &badge("ElapsedTimeLabel", 56);
  // Both labels get a text at once, so they are not blank before the first process().
  current_time_label_->set_text(time_of_day_text());
  elapsed_time_label_->set_text(elapsed_text(0.0));

  prompt_ = &add<ui::Label>("PromptLabel", tr("Click anywhere or press Return to start"));
  place_prompt(0.0);
  prompt_->set_align(ui::HAlign::CENTER, ui::VAlign::CENTER);
  prompt_->set_font_scale(1.5);
  prompt_->set_bold(true);
  prompt_->set_shadow(true);
  set_prompt_alpha(1.0);
}

void EntryScreen::build_clip() {
  clip_player_ = &add<ClipPlayer>("ClipPlayer");
  Clip clip;
  clip.length = 2.0;
  // The logo first dips from y -11 to -11.6 over 0.6 seconds, then rises to -2 by the end of the
  // clip.
  clip.vec3_track([this](Vec3 p) { logo_->set_position(p); },
                  {{0.0, LOGO_AT}, {0.6, LOGO_AT - Vec3(0.0, 0.6, 0.0)}, {2.0, LOGO_GONE}});
  clip.float_track([this](double s) { logo_->set_scale(Vec3(s)); },
                   {{0.0, 1.0}, {0.6, 1.15}, {2.0, 0.6}});
  // Fill and outline have separate colours, so both must fade together or the outline would stay
  // behind. They hold until 1.2 seconds and are gone at 2.
  clip.float_track(
      [this](double a) {
        title_->modulate.a = a;
        title_->outline_modulate.a = a;
      },
      {{0.0, 1.0}, {1.2, 1.0}, {2.0, 0.0}});
  // This fade works only because process() stops writing the prompt's alpha once `clicked` is set.
  clip.float_track([this](double a) { set_prompt_alpha(a); }, {{0.0, 1.0}, {0.5, 0.0}});
  clip_player_->add_clip(MOVE_LOGO_START, std::move(clip));
}

// The prompt stands above any message shown at the bottom of the window.
void EntryScreen::place_prompt(double notices_height) {
  constexpr double PROMPT_MARGIN = 48.0;
  constexpr double NOTICE_GAP = 12.0;
  // The margin is a minimum: a notice band 20 high leaves the prompt at 48, while one 60 high
  // lifts it to 72.
  prompt_->place(ui::AnchorPreset::CENTER_BOTTOM, {400, 48},
                 {0, std::max(PROMPT_MARGIN, notices_height + NOTICE_GAP)});
}

void EntryScreen::set_prompt_alpha(double alpha) {
  prompt_->set_color(with_alpha(prompt_->color(), alpha));
  // The backing is scaled along with the text, so at alpha 0.5 it has 0.175 and both vanish
  // together at 0.
  prompt_->set_background(Color{0.0, 0.0, 0.0, PROMPT_BADGE_ALPHA * alpha});
}

void EntryScreen::ready() {
  SceneTree& tree = get_tree();
  if (auto* watcher = tree.find_singleton<WindowWatcher>()) {
    // Connected before resize_watch(), so that a size_change raised by that call already reaches
    // this screen.
    watcher->size_change.connect(*this, [this](bool is_landscape) { change_camera(is_landscape); });
    watcher->resize_watch();
  } else {
    // With no watcher the camera is chosen once, from the present size; a square viewport counts
    // as landscape.
    const Vec2 size = tree.viewport_size();
    change_camera(size.x >= size.y);
  }
  spawn_cards();
}

void EntryScreen::change_camera(bool is_landscape) {
  (is_landscape ? landscape_camera_ : portrait_camera_)->make_current();
}

// The draws per card come in a fixed order from the tree's one generator, so a seeded tree
// rains the same cards every time.
void EntryScreen::spawn_cards() {
  RandomNumberGenerator& rng = get_tree().rng();
  cards_.reserve(CARD_COUNT);
  for (int i = 0; i < CARD_COUNT; ++i) {
    auto card = std::make_unique<CardBody>("Card" + std::to_string(i));
    card->curr_idx_x = static_cast<int>(rng.randi_range(0, DECK_COLUMNS - 1));
    card->curr_idx_y = static_cast<int>(rng.randi_range(0, DECK_ROWS - 1));
    card->back_idx = static_cast<int>(rng.randi_range(1, SEAT_COUNT));
    const double x = rng.randf_range(-SPAWN_HALF_WIDTH, SPAWN_HALF_WIDTH);
    const double z = rng.randf_range(-SPAWN_HALF_WIDTH, SPAWN_HALF_WIDTH);
    const Vec3 start = card->position();
    // Each card starts CARD_HEIGHT_STEP higher than the one before, which spreads their arrival
    // out instead of dropping them all together.
    card->set_position(
        {start.x + x, start.y + FIRST_CARD_HEIGHT + CARD_HEIGHT_STEP * i, start.z + z});
    card->ignore_forever = true;
    // The move leaves `card` null, so everything after it goes through the returned reference. The
    // downcast holds because the node was made as a CardBody just above.
    CardBody& placed = static_cast<CardBody&>(spawner_->add_child(std::move(card)));
    placed.drop_card_deferred_flip();
    cards_.push_back(&placed);
  }
}

void EntryScreen::process(double dt) {
  // Set again each frame because the height of the notices can change while the screen is up.
  place_prompt(notice_band_height(get_tree()));
  elapsed += dt;
  current_time_label_->set_text(time_of_day_text());
  elapsed_time_label_->set_text(running_elapsed_text(elapsed));
  // Alpha swings between 0.6 and 1.0, once in about 2.6 seconds (2π / 2.4). After the press the
  // clip owns the alpha, and a pulse here would undo its fade.
  if (!clicked) {
    // A slow pulse draws the eye to the prompt without nagging.
    set_prompt_alpha(0.8 + 0.2 * std::cos(elapsed * 2.4));
  }
}

namespace {

// A left-button press, or Return or Space (a gamepad's A comes as Return).
bool leads_on(const InputEvent& event) {
  // Releases and other buttons do not count, and below, the repeats of a held key are left out
  // too.
  if (const auto* press = event.as<MouseButtonEvent>())
    return press->button == MouseButton::LEFT && press->pressed;
  if (const auto* key = event.as<KeyEvent>())
    return key->pressed && !key->echo &&
           (key->keycode == keys::RETURN || key->keycode == keys::KEYPAD_ENTER ||
            key->keycode == keys::SPACE);
  return false;
}

}  // namespace

void EntryScreen::input(InputEvent& event) {
  if (!leads_on(event)) return;
  // Marked as handled before `clicked` is tested, so further presses during the hand-over are used
  // up here without starting a second lead_on.
  event.set_handled();
  if (clicked) return;
  clicked = true;
  lead_on();
}

// A coroutine: it suspends at co_await while frames go on being drawn, and resumes when the clip
// player reports a finished clip. At a speed scale of s the clip's 2 seconds take 2 / s.
Task EntryScreen::lead_on() {
  clip_player_->set_speed_scale(HAND_OVER_SPEED);
  clip_player_->queue(MOVE_LOGO_START);
  Signal<std::string>& clip_finished = clip_player_->finished_awaitable();
  co_await clip_finished;
  // Comes after the wait so that the logo has risen and faded before the wipe begins.
  wipe_to_scene(get_tree(), scene_paths::MAIN_MENU, MENU_WIPE_SECONDS);
}

}  // namespace vorlin
