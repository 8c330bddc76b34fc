// Input events delivered to the tree: pointer, keyboard, touch and named actions.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "engine/core/math.hpp"

namespace vorlin {

enum class MouseButton { LEFT = 1, RIGHT = 2, MIDDLE = 3, WHEEL_UP = 4, WHEEL_DOWN = 5 };

struct MouseButtonEvent {
  MouseButton button = MouseButton::LEFT;
  bool pressed = true;
  Vec2 position{0.0};  // window pixels, origin top left
};

struct MouseMotionEvent {
  Vec2 position{0.0};
  Vec2 relative{0.0};
};

// The keycodes (SDL's) of the keys the engine and the screens act on.
namespace keys {
inline constexpr int RETURN = '\r';
inline constexpr int ESCAPE = 27;
inline constexpr int TAB = '\t';
inline constexpr int SPACE = ' ';
inline constexpr int RIGHT = 0x4000004F;
inline constexpr int LEFT = 0x40000050;
inline constexpr int DOWN = 0x40000051;
inline constexpr int UP = 0x40000052;
inline constexpr int KEYPAD_ENTER = 0x40000058;
}  // namespace keys

struct KeyEvent {
  int keycode = 0;       // SDL keycode
  std::string key_name;  // "Escape", "Space", "A", ...
  bool pressed = true;
  bool echo = false;
  bool shift = false;  // a Shift key was held
};

struct ScreenTouchEvent {
  int index = 0;
  bool pressed = true;
  Vec2 position{0.0};
};

struct ScreenDragEvent {
  int index = 0;
  Vec2 position{0.0};
  Vec2 relative{0.0};
};

// A named action such as "ui_cancel", sent by code or mapped from keys.
struct ActionEvent {
  std::string action;
  bool pressed = true;
};

// A short straight stroke on a touch screen, made by a swipe detector: `direction` is one of
// (-1, 0), (1, 0), (0, -1), (0, 1), or (0, 0) when not set.
struct InputEventSwipe {
  Vec2 direction{0.0};
};

using InputData = std::variant<MouseButtonEvent, MouseMotionEvent, KeyEvent, ScreenTouchEvent,
                               ScreenDragEvent, ActionEvent, InputEventSwipe>;

class InputEvent {
 public:
  explicit InputEvent(InputData data) : data_(std::move(data)) {}

  template <class T>
  const T* as() const {
    return std::get_if<T>(&data_);
  }
  const InputData& data() const { return data_; }

  // True for a left-button press or a first-finger touch.
  bool is_pointer_press() const;
  bool is_pointer_release() const;
  // The pointer position for pointer-like events.
  std::optional<Vec2> pointer_position() const;
  bool is_action_pressed(std::string_view action) const;

  void set_handled() { handled_ = true; }
  bool is_handled() const { return handled_; }

 private:
  InputData data_;
  bool handled_ = false;
};

}  // namespace vorlin
