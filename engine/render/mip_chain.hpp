// The smaller copies of a picture that mipmapped sampling reads, made on the CPU.
#pragma once

#include <vector>

#include "engine/io/image.hpp"

namespace vorlin {

// The levels below `base`: each max(1, size / 2) wide and high, down to 1 x 1, every texel the
// rounded mean of the (up to) four texels it covers, as glGenerateMipmap makes them.
std::vector<Image> mip_chain(const Image& base);

}  // namespace vorlin
