/*
 * Draws a PrivateTableView and passes the player's presses on to the table behind it. open()
 * stores the table and connects to its changes; each change fetches a fresh view, and show_view
 * rewrites the labels, rows and buttons from it. News of faces redraws the stored view instead, as
 * the table itself has not moved. Layout is separate from content: process() hands the window's
 * size to fit(), which places the controls again only when that size differs. close() undoes
 * open(), and the panel can then be opened for another table.
 */
#include "game/friends/private_table_panel.hpp"

#include <algorithm>

#include "engine/core/input_event.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/render/texture.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/texture_rect.hpp"
#include "game/friends/clipboard.hpp"
#include "game/friends/player_faces.hpp"
#include "game/friends/player_names.hpp"
#include "game/profile/player_prefs.hpp"

namespace vorlin {

namespace {

constexpr Vec2 PANEL_SIZE{680, 560};
constexpr double DESIGN_HEIGHT = 648.0;
constexpr double MARGIN = 12.0;
constexpr double SIDE = 28.0;
constexpr Vec2 BUTTON_SIZE{200, 46};
constexpr double CODE_SCALE = 3.4;
constexpr double ROW_TOP = 188.0;
constexpr double ROW_HEIGHT = 50.0;
constexpr double FACE_SIDE_SHOWN = 42.0;

const char* const PLAYER_COUNT_WORDS[] = {"no player", "one player", "two players",
                                          "three players", "four players"};

}  // namespace

std::string private_table_status(const PrivateTableView& view) {
  // The order decides what is said when several things hold: an error hides everything else, and a
  // request under way hides the waiting texts.
  if (!view.error.empty()) return view.error;
  if (view.asking) return "Asking the game server for the table...";
  if (!view.waiting) return "";
  std::size_t here = 0;
  // Each present player adds one; those who are away stay listed but are not counted.
  for (const TablePlayer& player : view.players) here += player.present;
  if (!view.is_creator) return "Waiting for the table's creator to start.";
  if (here < 2) return "Waiting for your friends: they choose \"Join by code\" and type the code.";
  // The cap keeps the index inside the five entries even for a longer view made by hand. With
  // three present the text begins "Start with three players".
  const std::string count = PLAYER_COUNT_WORDS[std::min<std::size_t>(here, 4)];
  if (here == 4) return "Four players: the table is full. Start when you are ready.";
  return "Start with " + count + "; the computer takes the other seats. More may still come.";
}

PrivateTablePanel::PrivateTablePanel(std::string name) : Panel(std::move(name)) {
  place(ui::AnchorPreset::CENTER, PANEL_SIZE);
  set_title("Create a private table");
  set_title_visible(true);
  set_mouse_filter(ui::MouseFilter::STOP);
  set_color({ui::palette::PANEL.r, ui::palette::PANEL.g, ui::palette::PANEL.b, 1.0});
  set_process_input(true);
  set_process(true);
  build();
  // Built hidden; open() is what shows it.
  hide();
}

void PrivateTablePanel::build() {
  lbl_hint_ = &add<ui::Label>("LblHint", "Tell your friends this code:");
  lbl_hint_->set_color(ui::palette::TEXT_MUTED);
  lbl_hint_->set_align(ui::HAlign::LEFT, ui::VAlign::CENTER);
  lbl_code_ = &add<ui::Label>("LblCode", "");
  lbl_code_->set_align(ui::HAlign::CENTER, ui::VAlign::CENTER);
  lbl_code_->set_color(ui::palette::ACCENT);
  btn_copy_ = &add<ui::Button>("BtnCopy", "Copy");
  lbl_players_ = &add<ui::Label>("LblPlayers", "Players");
  lbl_players_->set_color(ui::palette::TEXT_MUTED);
  lbl_players_->set_align(ui::HAlign::LEFT, ui::VAlign::CENTER);
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    rows_[i].face = &add<ui::TextureRect>("RectFace" + std::to_string(i));
    rows_[i].face->set_corner_radius(8.0);
    rows_[i].name = &add<ui::Label>("LblPlayer" + std::to_string(i), "");
    rows_[i].name->set_align(ui::HAlign::LEFT, ui::VAlign::CENTER);
  }
  lbl_status_ = &add<ui::Label>("LblStatus", "");
  lbl_status_->set_autowrap(true);
  lbl_status_->set_align(ui::HAlign::LEFT, ui::VAlign::CENTER);
  btn_leave_ = &add<ui::Button>("BtnLeave", "Leave");
  btn_start_ = &add<ui::Button>("BtnStart", "Start");

  btn_copy_->pressed.connect(*this, [this] {
    if (view_.code.empty()) return;
    // The button says "Copied" only when the clipboard took the code, and keeps that text until
    // open() resets it or a later copy fails.
    btn_copy_->set_text(copy_to_clipboard(view_.code) ? "Copied" : "Copy");
  });
  btn_start_->pressed.connect(*this, [this] {
    start_pressed.emit();
    // table_ is read after the signal, so a listener that closes the panel leaves nothing here to
    // start.
    if (table_) table_->start();
  });
  btn_leave_->pressed.connect(*this, [this] { leave(); });
  // Loaded once and shared by all rows. If the picture cannot be loaded, default_face_ stays null.
  if (auto picture = Image::load_resource(PlayerPrefs::DEFAULT_AVATAR_RESOURCE))
    default_face_ = Texture::from_image(std::move(*picture), "the default face");
}

void PrivateTablePanel::open(PrivateTable& table, PlayerFaces* faces) {
  table_ = &table;
  faces_ = faces;
  // A new Lifetime replaces the one from an earlier open(), so the panel stops following the
  // previous table and faces.
  watching_ = std::make_unique<Lifetime>();
  table.changed.connect(*watching_, [this] { show_view(table_->view()); });
  if (faces_)
    faces_->changed.connect(*watching_, [this](const std::string&) { show_view(view_); });
  show_view(table.view());
  btn_copy_->set_text("Copy");
  show();
  // Fitted at once, so that the panel is not first drawn at an old size; outside the tree there is
  // no viewport to ask, and process() does it later.
  if (is_inside_tree()) fit(get_tree().viewport_size());
}

void PrivateTablePanel::show_view(const PrivateTableView& view) {
  view_ = view;
  // An empty list means that no seats have come yet. The room then looks like the creator's, with
  // Start visible but held back by can_start.
  set_title(view.is_creator || view.players.empty() ? "Create a private table" : "Private table");
  lbl_code_->set_text(view.code.empty() ? "------" : view.code);
  btn_copy_->set_disabled(view.code.empty());
  // The two lists run parallel to view.players, and names[i] below relies on that order.
  std::vector<std::string> ids, usernames;
  for (const TablePlayer& player : view.players) {
    ids.push_back(player.user_id);
    usernames.push_back(player.username);
  }
  const std::vector<std::string> names = shown_names(ids, usernames);
  std::size_t here = 0;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    Row& row = rows_[i];
    // There is a fixed row for each possible seat: with two players, rows 0 and 1 are filled and
    // the other two hidden.
    const bool shown = i < view.players.size();
    row.face->set_visible(shown);
    row.name->set_visible(shown);
    if (!shown) continue;
    const TablePlayer& player = view.players[i];
    here += player.present;
    row.user_id = player.user_id;
    std::string name = names[i];
    if (!player.present) name += " (away)";
    row.name->set_text(std::move(name));
    row.name->set_color(player.present ? ui::palette::TEXT : ui::palette::TEXT_MUTED);
    show_face(row);
  }
  // Asked for after the rows are drawn; a face that comes later redraws them through the faces'
  // `changed`.
  if (faces_) faces_->want(ids);
  lbl_players_->set_text("Players at the table: " + std::to_string(here) + " of 4");
  lbl_status_->set_text(private_table_status(view));
  lbl_status_->set_color(view.error.empty() ? ui::palette::TEXT : Color::hex("ff8a80"));
  btn_start_->set_visible(view.is_creator || view.players.empty());
  btn_start_->set_disabled(!view.can_start);
}

void PrivateTablePanel::show_face(Row& row) {
  // Without PlayerFaces, or before this player's face is known, the row shows the default picture.
  const KnownPlayer* known = faces_ ? faces_->find(row.user_id) : nullptr;
  if (known && known->face) {
    // Each face is made into a texture once, not at every change of the table.
    if (row.default_face || row.face_of != row.user_id)
      row.face->set_texture(Texture::from_image(*known->face, "the face of " + row.user_id));
    row.default_face = false;
    row.face_of = row.user_id;
  } else if (!row.face->texture() || !row.default_face) {
    // Reached when the row has no texture yet or still shows somebody's own face, which must not
    // stay beside another player's name.
    row.face->set_texture(default_face_);
    row.default_face = true;
  }
}

std::vector<std::string> PrivateTablePanel::shown_names(
    const std::vector<std::string>& ids, const std::vector<std::string>& usernames) const {
  if (faces_) return faces_->shown_names(ids, usernames);
  std::vector<PlayerNaming> players;
  // With no source of display names they are left empty, so the user names are shown, marked with
  // "@" where one reads as a seat.
  for (const std::string& username : usernames) players.push_back({{}, username});
  return shown_player_names(players);
}

const std::string& PrivateTablePanel::player_name(std::size_t row) const {
  // at() throws for a row past the last one. A hidden row still gives the text it last held.
  return rows_.at(row).name->text();
}

void PrivateTablePanel::close() {
  // The connections go first, because the table's handler dereferences table_, which is cleared
  // next.
  watching_.reset();
  table_ = nullptr;
  faces_ = nullptr;
  hide();
  closed.emit();
}

// Drawn for a window of the design height (places below the title strip), grown and shrunk with it and held within it.
void PrivateTablePanel::fit(Vec2 viewport) {
  // process() calls this every frame, so an unchanged window must cost no new layout.
  if (viewport == fitted_viewport_) return;
  fitted_viewport_ = viewport;
  const double room = std::min((viewport.x - 2 * MARGIN) / PANEL_SIZE.x,
                               (viewport.y - 2 * MARGIN) / PANEL_SIZE.y);
  // The smaller of two limits wins. A 1920x1080 window gives 1080 / 648 = 1.67, below its room of
  // 1.89. A 480x800 one is held by its width: 456 / 680 = 0.67, which leaves the 12 units of
  // margin on each side.
  const double s = std::clamp(std::min(room, std::min(viewport.x, viewport.y) / DESIGN_HEIGHT),
                              0.3, 2.0);
  place(ui::AnchorPreset::CENTER, PANEL_SIZE * s);
  set_font_scale(s);
  // Positions and sizes are given in design units and scaled here; `font` enlarges one label's
  // text relative to the rest.
  auto at = [s](ui::Control& c, double x, double y, double w, double h, double font = 1.0) {
    c.place(ui::AnchorPreset::TOP_LEFT, Vec2{w, h} * s, Vec2{x, y} * s);
    c.set_font_scale(s * font);
  };
  const double width = PANEL_SIZE.x - 2 * SIDE;
  at(*lbl_hint_, SIDE, 12, width, 30);
  at(*lbl_code_, SIDE, 44, width - 150, 96, CODE_SCALE);
  at(*btn_copy_, PANEL_SIZE.x - SIDE - 130, 69, 130, 46);
  at(*lbl_players_, SIDE, 150, width, 30);
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const double y = ROW_TOP + static_cast<double>(i) * ROW_HEIGHT;
    at(*rows_[i].face, SIDE, y, FACE_SIDE_SHOWN, FACE_SIDE_SHOWN);
    at(*rows_[i].name, SIDE + FACE_SIDE_SHOWN + 16, y, width - FACE_SIDE_SHOWN - 16,
       FACE_SIDE_SHOWN);
  }
  // Placed below all four rows, at 188 + 200 + 2 = 390, so the text does not move as players come
  // and go.
  at(*lbl_status_, SIDE, ROW_TOP + 4 * ROW_HEIGHT + 2, width, 58);
  btn_leave_->place(ui::AnchorPreset::BOTTOM_LEFT, BUTTON_SIZE * s, Vec2{SIDE, 18} * s);
  btn_leave_->set_font_scale(s);
  btn_start_->place(ui::AnchorPreset::BOTTOM_RIGHT, BUTTON_SIZE * s, Vec2{SIDE, 18} * s);
  btn_start_->set_font_scale(s);
}

void PrivateTablePanel::process(double /*dt*/) {
  if (visible()) fit(get_tree().viewport_size());
}

void PrivateTablePanel::input(InputEvent& event) {
  const auto* key = event.as<KeyEvent>();
  // Echoes are the repeats of a held key; only the first press leaves.
  if (!visible() || !key || !key->pressed || key->echo || key->key_name != "Escape") return;
  event.set_handled();
  leave();
}

void PrivateTablePanel::leave() {
  // Listeners hear of it while the table is still joined. The table's own leave() then redraws the
  // panel once more before close() disconnects it.
  leave_pressed.emit();
  if (table_) table_->leave();
  close();
}

}  // namespace vorlin
