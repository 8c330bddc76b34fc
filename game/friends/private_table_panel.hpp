// The waiting room of a private table: "Create a private table" for its creator, the same room
// for a friend who joined by code. The code shown big with a button that copies it, who has
// come (name and face), Start for the creator once two to four players are there (the computer
// takes the other seats), and Leave. It shows what PrivateTable knows; names and faces come
// from PlayerFaces when one is given.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/signal.hpp"
#include "engine/ui/panel.hpp"
#include "game/friends/private_table.hpp"

namespace vorlin {

class PlayerFaces;
class Texture;

namespace ui {
class Button;
class Label;
class TextureRect;
}  // namespace ui

class PrivateTablePanel : public ui::Panel {
 public:
  explicit PrivateTablePanel(std::string name = "PrivateTablePanel");

  // Shows the table and follows it; `faces` (may be null) names the players and shows their
  // faces. Both must outlive the panel's use of them (until close()). Start and Leave act on
  // the table.
  void open(PrivateTable& table, PlayerFaces* faces);
  // Shows a table as it stands (what open() does at each change).
  void show_view(const PrivateTableView& view);
  // Leaves the table (Leave, or Escape) and closes.
  void leave();
  // Hides the panel and raises `closed`.
  void close();

  Signal<> start_pressed;
  Signal<> leave_pressed;
  Signal<> closed;

  ui::Label& lbl_code() const { return *lbl_code_; }
  ui::Label& lbl_status() const { return *lbl_status_; }
  ui::Label& lbl_players() const { return *lbl_players_; }
  ui::Button& btn_copy() const { return *btn_copy_; }
  ui::Button& btn_start() const { return *btn_start_; }
  ui::Button& btn_leave() const { return *btn_leave_; }
  const std::string& player_name(std::size_t row) const;

  void input(InputEvent& event) override;
  void process(double dt) override;

 private:
  struct Row {
    ui::TextureRect* face = nullptr;
    ui::Label* name = nullptr;
    std::string user_id;
    std::string face_of;  // whose face the texture shows
    bool default_face = true;
  };

  void build();
  void show_face(Row& row);
  std::vector<std::string> shown_names(const std::vector<std::string>& ids,
                                       const std::vector<std::string>& usernames) const;
  void fit(Vec2 viewport);

  PrivateTable* table_ = nullptr;
  PlayerFaces* faces_ = nullptr;
  // The connections to the table and the faces, dropped on close.
  std::unique_ptr<Lifetime> watching_;
  PrivateTableView view_;
  std::shared_ptr<Texture> default_face_;
  ui::Label* lbl_hint_ = nullptr;
  ui::Label* lbl_code_ = nullptr;
  ui::Label* lbl_players_ = nullptr;
  ui::Label* lbl_status_ = nullptr;
  ui::Button* btn_copy_ = nullptr;
  ui::Button* btn_start_ = nullptr;
  ui::Button* btn_leave_ = nullptr;
  std::array<Row, PrivateTable::MOST_PLAYERS> rows_{};
  Vec2 fitted_viewport_{0.0};
};

// What the room says below the players, for the table as it stands.
std::string private_table_status(const PrivateTableView& view);

}  // namespace vorlin
