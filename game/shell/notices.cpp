/*
 * Keeps a short queue of messages for the player and draws it as labels over the current scene.
 * notify_player() logs and posts; Notices ages the queue each frame and gives a scene its
 * NoticeBar. The bar compares the queue's length and first text with what it last drew to decide
 * whether to rebuild its labels. Clicks go the other way: a label's place among the live labels
 * becomes the index passed to dismiss().
 */
#include "game/shell/notices.hpp"

#include "engine/core/input_event.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/io/log.hpp"
#include "engine/io/translate.hpp"
#include "engine/ui/label.hpp"

namespace vorlin {

namespace {
constexpr double LINE_HEIGHT = 44.0;
constexpr double LINE_GAP = 8.0;
constexpr double MAX_WIDTH = 760.0;
constexpr double BOTTOM_MARGIN = 54.0;
}  // namespace

Notices::Notices(std::string name) : Node(std::move(name)) {
  set_process_mode(ProcessMode::ALWAYS);
}

void Notices::ready() {
  set_process(true);
  get_tree().scene_changed.connect(*this, [this] { attach_bar(); });
  // The signal covers later scenes; this call covers one that is current already.
  attach_bar();
}

void Notices::attach_bar() {
  Node* scene = get_tree().current_scene();
  // Found by the bar's default name, so a repeated call for the same scene adds no second bar.
  if (!scene || scene->get_node("NoticeBar")) return;
  scene->add<NoticeBar>();
}

void Notices::post(std::string text) {
  if (shown_.size() >= MAX_SHOWN) shown_.pop_front();
  shown_.push_back({std::move(text), 0.0});
  // A scene that added controls since keeps the bar above them.
  if (is_inside_tree())
    if (Node* scene = get_tree().current_scene())
      if (Node* bar = scene->get_node("NoticeBar"))
        scene->move_child(*bar, scene->children().size() - 1);
}

void Notices::dismiss(size_t index) {
  // The bar can still show lines that have expired since it last drew, so an index past the end is
  // ignored.
  if (index < shown_.size()) shown_.erase(shown_.begin() + static_cast<std::ptrdiff_t>(index));
}

void Notices::process(double dt) {
  // Entries stand in posting order and age by the same steps, so the front is the oldest and
  // testing it alone is enough.
  for (Notice& notice : shown_) notice.age += dt;
  while (!shown_.empty() && shown_.front().age >= SHOW_SECONDS) shown_.pop_front();
}

NoticeBar::NoticeBar(std::string name) : Control(std::move(name)) {
  place(ui::AnchorPreset::FULL_RECT);
  // Lets messages appear and be clicked away while the game is paused.
  set_process_mode(ProcessMode::ALWAYS);
  set_process(true);
  set_process_input(true);
}

void NoticeBar::process(double) {
  const Notices* notices = get_tree().find_singleton<Notices>();
  if (!notices) return;
  const auto& shown = notices->shown();
  const std::string first = shown.empty() ? std::string{} : shown.front().text;
  if (shown.size() != shown_count_ || first != shown_first_) rebuild(*notices);
}

void NoticeBar::rebuild(const Notices& notices) {
  // Removed at once, so that the new lines keep their names.
  while (!children().empty()) remove_child(*children().back());
  const auto& shown = notices.shown();
  shown_count_ = shown.size();
  shown_first_ = shown.empty() ? std::string{} : shown.front().text;
  // Leaves 20 pixels on each side of a narrow window: 600 wide gives 560, and from 800 on it stays
  // 760.
  const double width = std::min(MAX_WIDTH, get_tree().viewport_size().x - 40.0);
  for (size_t i = 0; i < shown.size(); ++i) {
    // The newest line is the lowest. With three shown, the first starts 54 + 2 * 52 = 158 above
    // the bottom and the last 54.
    const double from_bottom = BOTTOM_MARGIN + (shown.size() - 1 - i) * (LINE_HEIGHT + LINE_GAP);
    auto& line = add<ui::Label>("Notice" + std::to_string(i + 1), shown[i].text);
    line.set_anchors(0.5, 1, 0.5, 1);
    line.set_offsets(-width / 2, -from_bottom - LINE_HEIGHT, width / 2, -from_bottom);
    line.set_align(ui::HAlign::CENTER, ui::VAlign::CENTER);
    line.set_autowrap(true);
    line.set_background(Color{0.45, 0.12, 0.10, 0.92});
    line.set_tooltip(tr("Click to dismiss"));
    line.set_mouse_filter(ui::MouseFilter::STOP);
  }
}

void NoticeBar::input(InputEvent& event) {
  if (!event.is_pointer_press()) return;
  const auto at = event.pointer_position();
  Notices* notices = get_tree().find_singleton<Notices>();
  if (!at || !notices) return;
  // The lines being replaced stay children until the end of the frame.
  size_t index = 0;
  for (const auto& child : children()) {
    const auto* line = dynamic_cast<const ui::Label*>(child.get());
    if (!line || line->is_queued_for_deletion()) continue;
    if (line->global_rect().contains(*at)) {
      event.set_handled();
      notices->dismiss(index);
      return;
    }
    // Counts live labels only; rebuild() adds them in queue order, so the count is the queue index
    // as last drawn.
    ++index;
  }
}

double notice_band_height(const SceneTree& tree) {
  const Notices* notices = tree.find_singleton<Notices>();
  const size_t count = notices ? notices->shown().size() : 0;
  // Leaves before count - 1 could wrap round, as size_t is unsigned.
  if (count == 0) return 0.0;
  // Three lines reach 54 + 3 * 44 + 2 * 8 = 202, the top edge of the highest label in rebuild().
  return BOTTOM_MARGIN + static_cast<double>(count) * LINE_HEIGHT +
         static_cast<double>(count - 1) * LINE_GAP;
}

void notify_player(SceneTree& tree, const std::string& text) {
  log_error(text);
  if (Notices* notices = tree.find_singleton<Notices>()) notices->post(text);
}

}  // namespace vorlin
