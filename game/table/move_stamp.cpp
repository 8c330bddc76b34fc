#include "game/table/move_stamp.hpp"

#include <cmath>
#include <optional>

#include "engine/io/json.hpp"
#include "engine/io/log.hpp"
#include "game/table/deck_size.hpp"

namespace vorlin {

namespace {

using nlohmann::json;

// Counters, table numbers and stamps stay well inside what a JSON number carries exactly. A stamp
// is only shown, never compared, and a clock that is not the time of day (a simulated one) runs
// past a day's 86400 seconds, so any such whole number is a stamp.
constexpr std::int64_t LARGEST_COUNT = (std::int64_t{1} << 53) - 1;

// Reads the fields of a dictionary that came from another peer, keeping the first reason for
// refusing it. Every read after a failure answers none, so callers check failed() once.
class DictReader {
 public:
  explicit DictReader(const json& dict) : dict_(dict) {}

  bool failed() const { return !reason_.empty(); }
  const std::string& reason() const { return reason_; }

  std::optional<std::string> text(const char* key) {
    const json* value = find(key);
    if (!value) return std::nullopt;
    if (!value->is_string()) return refuse(key, *value, "a string");
    return value->get<std::string>();
  }

  std::optional<bool> flag(const char* key) {
    const json* value = find(key);
    if (!value) return std::nullopt;
    if (!value->is_boolean()) return refuse(key, *value, "true or false");
    return value->get<bool>();
  }

  std::optional<json> object(const char* key) {
    const json* value = find(key);
    if (!value) return std::nullopt;
    if (!value->is_object()) return refuse(key, *value, "an object");
    return *value;
  }

  std::optional<double> real(const char* key) {
    const json* value = find(key);
    if (!value) return std::nullopt;
    if (!value->is_number() || !std::isfinite(value->get<double>()))
      return refuse(key, *value, "a finite number");
    return value->get<double>();
  }

  // A key that older records lack: missing reads as `absent`.
  std::optional<std::int64_t> whole_or(const char* key, std::int64_t lowest, std::int64_t highest,
                                       std::int64_t absent) {
    if (!failed() && !dict_.contains(key)) return absent;
    return whole(key, lowest, highest);
  }

  // Some peers write whole numbers as reals (3.0); those are taken, fractions are not.
  std::optional<std::int64_t> whole(const char* key, std::int64_t lowest, std::int64_t highest) {
    const json* value = find(key);
    if (!value) return std::nullopt;
    std::optional<std::int64_t> number = json_integer_value(*value, lowest, highest);
    if (!number) {
      return refuse(
          key, *value,
          "a whole number from " + std::to_string(lowest) + " to " + std::to_string(highest));
    }
    return number;
  }

 private:
  const json* find(const char* key) {
    if (failed()) return nullptr;
    const auto it = dict_.find(key);
    if (it == dict_.end()) {
      reason_ = std::string("key \"") + key + "\" is missing";
      return nullptr;
    }
    return &*it;
  }

  std::nullopt_t refuse(const char* key, const json& value, const std::string& wanted) {
    reason_ = std::string("key \"") + key + "\" holds " + shown(value) + ", not " + wanted;
    return std::nullopt;
  }

  // A short, always printable rendering of a peer's value for the error line.
  static std::string shown(const json& value) {
    constexpr std::size_t LONGEST = 60;
    // JSON has no spelling for these and would show them as null.
    if (value.is_number_float() && !std::isfinite(value.get<double>()))
      return std::isnan(value.get<double>()) ? "nan" : "an infinite number";
    std::string text = value.dump(-1, ' ', false, json::error_handler_t::replace);
    if (text.size() > LONGEST) text = text.substr(0, LONGEST) + "...";
    return text;
  }

  const json& dict_;
  std::string reason_;
};

}  // namespace

json MoveStamp::to_dict() const {
  return {{"ts", timestamp},         {"c", client},         {"cp", card_path},
          {"fpp", from_pile_path},   {"tpp", to_pile_path}, {"p", properties},
          {"mt", to_int(move_type)}, {"ib", is_beginning},  {"ta", taken_amt},
          {"ir", is_reverse},        {"d", delay},          {"n", sequence},
          {"g", log_position},       {"tb", table_id}};
}

MoveStampRef MoveStamp::from_dict(const json& d) {
  if (!d.is_object()) {
    log_error("Refused a move record: it is not a dictionary");
    return nullptr;
  }
  DictReader read(d);
  const auto ts = read.whole("ts", 0, LARGEST_COUNT);
  auto c = read.text("c");
  auto cp = read.text("cp");
  auto fpp = read.text("fpp");
  auto tpp = read.text("tpp");
  auto p = read.object("p");
  const auto mt = read.whole("mt", to_int(MoveType::PILE_MOVE), to_int(MoveType::NONE));
  const auto ib = read.flag("ib");
  const auto ta = read.whole("ta", 0, CARDS_PER_DEAL);
  const auto ir = read.flag("ir");
  const auto delay = read.real("d");
  const auto n = read.whole_or("n", 0, LARGEST_COUNT, 0);
  const auto g = read.whole_or("g", 0, LARGEST_COUNT, 0);
  const auto tb = read.whole_or("tb", 0, LARGEST_COUNT, 0);
  if (read.failed()) {
    log_error("Refused a move record: ", read.reason());
    return nullptr;
  }
  return std::make_shared<MoveStamp>(MoveStamp{
      .timestamp = *ts,
      .client = std::move(*c),
      .card_path = std::move(*cp),
      .from_pile_path = std::move(*fpp),
      .to_pile_path = std::move(*tpp),
      .properties = std::move(*p),
      .move_type = *move_type_from_int(*mt),
      .is_beginning = *ib,
      .taken_amt = int(*ta),
      .is_reverse = *ir,
      .delay = *delay,
      .sequence = *n,
      .log_position = *g,
      .table_id = *tb,
  });
}

}  // namespace vorlin
