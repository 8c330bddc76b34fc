// The move record's dictionary form as peers send it: any JSON gives a record or a refusal, and a
// record that is read travels again as a dictionary that reads back to the same record.
#include "engine/io/json.hpp"
#include "game/table/move_stamp.hpp"
#include "tests/fuzz/fuzz_support.hpp"

using namespace vorlin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::QuietLog quiet;
  const auto dict = parse_json(fuzz::as_text(data, size));
  if (!dict) return 0;
  const MoveStampRef stamp = MoveStamp::from_dict(*dict);
  if (!stamp) return 0;
  const nlohmann::json sent = stamp->to_dict();
  const auto text = sent.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  const auto received = parse_json(text);
  fuzz::require(received.has_value(),
                "a record's dictionary is written as text that does not parse");
  const MoveStampRef again = MoveStamp::from_dict(*received);
  fuzz::require(again != nullptr, "a record's own dictionary is refused");
  // Text fields that are not valid UTF-8 come back with replacement characters; the dictionary
  // they come back in must then read back to itself.
  const MoveStampRef third = MoveStamp::from_dict(again->to_dict());
  fuzz::require(third && *third == *again, "a record does not survive the trip");
  if (sent == *received) fuzz::require(*again == *stamp, "a record changes on the trip");
  return 0;
}
