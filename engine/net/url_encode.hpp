// Percent-encoding of text placed in a URL's query, so that user input can never add or change
// a parameter.
#pragma once

#include <string>
#include <string_view>

namespace vorlin {

// Every byte but the unreserved ones (letters, digits, "-._~") becomes %XX.
std::string url_encode_component(std::string_view text);

}  // namespace vorlin
