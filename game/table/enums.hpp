// The kinds of pile and of move live with the table's plain model.
#pragma once

#include "game/model/enums.hpp"
