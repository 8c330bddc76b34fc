// Temporary: replaced by the real tween implementation.
#include "engine/time/tween.hpp"
namespace vorlin {
Tween::Tween(const Node* bound) : bound_(bound), has_bound_(bound != nullptr) {}
Tween::~Tween() = default;
bool Tween::tree_tick(double, bool, bool) { return false; }
}  // namespace vorlin
