// The link between a table the game server orders and the coordinator: this peer's records go to
// the server, and the server's order of the deal comes back to the table's MoveManager, record by
// record in its places, with the server's refusals of this peer's records. The coordinator keeps
// the order, so nothing the server sent before the table opened (or while it was away) is lost:
// the feed hands on whatever the table has not had yet.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/node.hpp"

namespace vorlin {

class MoveManager;
class OnlineMatch;

class ServerTableFeed : public Node {
 public:
  ServerTableFeed(OnlineMatch& match, MoveManager& manager);

  // How many of the deal's ordered records the table has been given.
  std::size_t fed() const { return fed_; }

  void ready() override;
  void process(double dt) override;

 private:
  OnlineMatch& match_;
  MoveManager& manager_;
  std::int64_t fed_table_ = 0;
  std::size_t fed_ = 0;
};

}  // namespace vorlin
