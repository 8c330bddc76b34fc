// "Join by code": a field for the code a friend gave, Join, and what went wrong in plain words
// (not a code, no such table, the table full or started, the server out of reach). Once the
// table lets the player in, `joined` is raised and the waiting room takes over.
#pragma once

#include <memory>
#include <string>

#include "engine/core/signal.hpp"
#include "engine/ui/panel.hpp"
#include "game/friends/private_table.hpp"

namespace vorlin {

namespace ui {
class Button;
class Label;
class LineEdit;
}  // namespace ui

class JoinByCodePanel : public ui::Panel {
 public:
  explicit JoinByCodePanel(std::string name = "JoinByCodePanel");

  // Shows the panel, empty, for joining through `table` (which must outlive its use: until
  // close()).
  void open(PrivateTable& table);
  // Hides the panel and raises `closed`.
  void close();

  Signal<> joined;
  Signal<> closed;

  ui::LineEdit& edit_code() const { return *edit_code_; }
  ui::Button& btn_join() const { return *btn_join_; }
  ui::Button& btn_paste() const { return *btn_paste_; }
  ui::Button& btn_back() const { return *btn_back_; }
  ui::Label& lbl_error() const { return *lbl_error_; }

  // Shows a table as it stands: asking, or what went wrong.
  void show_view(const PrivateTableView& view);

  void input(InputEvent& event) override;
  void process(double dt) override;

 private:
  void build();
  void join();
  void update_join_button();
  void fit(Vec2 viewport);

  PrivateTable* table_ = nullptr;
  std::unique_ptr<Lifetime> watching_;
  ui::Label* lbl_hint_ = nullptr;
  ui::LineEdit* edit_code_ = nullptr;
  ui::Button* btn_paste_ = nullptr;
  ui::Label* lbl_error_ = nullptr;
  ui::Button* btn_join_ = nullptr;
  ui::Button* btn_back_ = nullptr;
  bool asking_ = false;
  Vec2 fitted_viewport_{0.0};
};

}  // namespace vorlin
