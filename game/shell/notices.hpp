// Messages for the player on screen, beside the line on standard error: a snapshot that could
// not be saved, a preferences file set aside as damaged, a picture that could not be read.
// The `Notices` singleton keeps the messages for a while; every scene gets a `NoticeBar` at its
// end that shows them at the bottom of the window, above the scene's own controls.
#pragma once

#include <deque>
#include <string>

#include "engine/core/node.hpp"
#include "engine/ui/control.hpp"

namespace vorlin {

class SceneTree;

class Notices : public Node {
 public:
  // How long a message stays, and how many show at once (the oldest gives way).
  static constexpr double SHOW_SECONDS = 9.0;
  static constexpr size_t MAX_SHOWN = 3;

  struct Notice {
    std::string text;
    double age = 0.0;
  };

  explicit Notices(std::string name = "Notices");

  void post(std::string text);
  const std::deque<Notice>& shown() const { return shown_; }
  // The player clicked a message away.
  void dismiss(size_t index);

  void ready() override;
  // Ages the messages in real time, paused or not.
  void process(double dt) override;

 private:
  void attach_bar();

  std::deque<Notice> shown_;
};

// Shows the messages of the tree's `Notices`; a click on one dismisses it.
class NoticeBar : public ui::Control {
 public:
  explicit NoticeBar(std::string name = "NoticeBar");
  void process(double dt) override;
  void input(InputEvent& event) override;

 private:
  void rebuild(const Notices& notices);
  size_t shown_count_ = 0;
  std::string shown_first_;
};

// How far up from the window's bottom the shown messages reach (0 when none shows), so that a
// screen can keep its own bottom controls clear of them.
double notice_band_height(const SceneTree& tree);

// Writes `text` to standard error and shows it on screen when the tree has a `Notices`.
void notify_player(SceneTree& tree, const std::string& text);

}  // namespace vorlin
