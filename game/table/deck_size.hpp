// The deck's size lives with the table's plain model.
#pragma once

#include "game/model/deck_size.hpp"
