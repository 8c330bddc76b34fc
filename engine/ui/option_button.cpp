/*
 * Keeps a list of texts and the index of the selected one, and shows them as an ImGui combo box.
 * Every change leaves selected_ at -1 or at a valid index. A pick from the open list is noted
 * during the loop and applied after it, with its signal queued until drawing is done; choose()
 * emits at once.
 */
#include "engine/ui/option_button.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "engine/io/log.hpp"
#include "engine/ui/draw_context.hpp"
#include "engine/ui/frame_notes.hpp"
#include "engine/ui/imgui_convert.hpp"

namespace vorlin::ui {

namespace {
// item_text() returns a reference, so an index out of range needs a string that outlives the call.
const std::string EMPTY;
}  // namespace

OptionButton::OptionButton(std::string name) : Control(std::move(name)) {
  set_mouse_filter(MouseFilter::STOP);
}

void OptionButton::add_item(std::string text) {
  items_.push_back(std::move(text));
  // Also applies after select(-1): the next entry added then selects entry 0, not the new one.
  if (selected_ < 0) selected_ = 0;
}

void OptionButton::clear() {
  items_.clear();
  selected_ = -1;
}

const std::string& OptionButton::item_text(int index) const {
  if (index < 0 || index >= item_count()) return EMPTY;
  return items_[static_cast<size_t>(index)];
}

bool OptionButton::select(int index) {
  if (index < -1 || index >= item_count()) {
    log_error(get_path(), ": no entry ", index, " to select (", item_count(), " entries)");
    return false;
  }
  selected_ = index;
  return true;
}

bool OptionButton::choose(int index) {
  if (!accepts_user_input() || index < 0 || index >= item_count()) return false;
  // Set before the signal, so a listener that reads selected() sees the new entry.
  selected_ = index;
  item_selected.emit(index);
  return true;
}

void OptionButton::draw(DrawContext& ctx, const Rect2& rect) {
  const ImGuiStyle& style = ImGui::GetStyle();
  const float pad_y =
      std::max(0.0f, (static_cast<float>(rect.size.y) - ImGui::GetFontSize()) * 0.5f);
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(style.FramePadding.x, std::floor(pad_y)));
  ImGui::SetCursorScreenPos(to_im(rect.position));
  ImGui::SetNextItemWidth(static_cast<float>(rect.size.x));
  int picked = -1;
  for (const std::string& item : items_) note_text(item);
  if (ImGui::BeginCombo("##options", selected_text().c_str(), ImGuiComboFlags_HeightLarge)) {
    // The taller padding is meant for the closed box only, so it is popped before the entries are
    // drawn. Each branch pops exactly once.
    ImGui::PopStyleVar();
    for (int i = 0; i < item_count(); ++i) {
      // The index as ID keeps two entries with the same text apart.
      ImGui::PushID(i);
      if (ImGui::Selectable(items_[static_cast<size_t>(i)].c_str(), i == selected_)) picked = i;
      if (i == selected_) ImGui::SetItemDefaultFocus();
      ImGui::PopID();
    }
    ImGui::EndCombo();
  } else {
    ImGui::PopStyleVar();
  }
  if (picked >= 0) {
    selected_ = picked;
    ctx.after_draw(*this, [this, picked] { item_selected.emit(picked); });
  }
}

}  // namespace vorlin::ui
