// A drop-down list of texts with one selected entry. select() sets the entry quietly (code
// restoring a saved choice); choose() is the user's pick and reports it through item_selected.
#pragma once

#include <string>
#include <vector>

#include "engine/core/signal.hpp"
#include "engine/ui/control.hpp"

namespace vorlin::ui {

class OptionButton : public Control {
 public:
  explicit OptionButton(std::string name = "OptionButton");

  // Appends an entry; the first entry added becomes the selected one.
  void add_item(std::string text);
  void clear();
  int item_count() const { return static_cast<int>(items_.size()); }
  // The entry's text, or "" for an index out of range.
  const std::string& item_text(int index) const;
  // -1 when the list is empty.
  int selected() const { return selected_; }
  const std::string& selected_text() const { return item_text(selected_); }

  // Selects without a signal; -1 clears the selection. An index out of range is refused with a
  // line on standard error and changes nothing.
  bool select(int index);
  // The user picks an entry: it becomes selected and item_selected reports it (also when it was
  // selected already). False when the list takes no user input or the index is out of range.
  bool choose(int index);

  Signal<int> item_selected;

  // From the keyboard: Return or Space picks the next entry (after the last, the first again).
  bool click() override { return item_count() > 0 && choose((selected_ + 1) % item_count()); }
  bool focusable() const override { return true; }

  bool draws() const override { return true; }
  void draw(DrawContext& ctx, const Rect2& rect) override;

 private:
  std::vector<std::string> items_;
  int selected_ = -1;
};

}  // namespace vorlin::ui
