// The table's piles, cards and mat follow its model: every change the model announces is shown
// here, each card listed and flown to where the model now lists it. Nothing here judges a move;
// the model took it before anyone hears of it.
#pragma once

#include <functional>

#include "game/model/table_model.hpp"

namespace vorlin {

class CenterPlayMat;
class RecordDoor;

class TableFollower {
 public:
  // `door` knows the scene's card and pile of every number the model names; `mat` finds the
  // table's centre mat (none on a table without one).
  TableFollower(const RecordDoor& door, std::function<CenterPlayMat*()> mat);

  void follow(const model::TableChange& change);

 private:
  void forward(const model::TableMove& move);
  void reverse(const model::TableMove& move);
  void opening(const model::TableMove& move);
  void laid_out(const model::TableMove& move);
  void refresh_every_pile();

  const RecordDoor& door_;
  std::function<CenterPlayMat*()> mat_;
};

}  // namespace vorlin
