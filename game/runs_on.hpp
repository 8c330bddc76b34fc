// Starting a coroutine that nobody waits for. Its frame belongs to the node that runs it and ends
// with it, so the handle that started it need not be kept: the call says so where a named local
// that nothing reads would only leave the reader wondering who waits for it.
#pragma once

#include <utility>

#include "engine/time/task.hpp"

namespace vorlin {

template <class T>
void runs_on_by_itself(TaskOf<T>&& started) {
  [[maybe_unused]] TaskOf<T> handle = std::move(started);
}

}  // namespace vorlin
