// Text from another peer or the server, made fit for one log line: short, and without control
// characters that could forge further lines.
#pragma once

#include <string>
#include <string_view>

namespace vorlin {

inline std::string shown(std::string_view text, std::size_t longest = 160) {
  std::string out;
  for (char c : text.substr(0, longest))
    out += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c;
  if (text.size() > longest) out += "...";
  return out;
}

}  // namespace vorlin
