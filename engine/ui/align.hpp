// How text and children sit inside a control's rect.
#pragma once

namespace vorlin::ui {

enum class HAlign { LEFT, CENTER, RIGHT };
enum class VAlign { TOP, CENTER, BOTTOM };

}  // namespace vorlin::ui
