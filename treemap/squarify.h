// The squarified layout: a rectangle divided among sized items in strips whose items come as
// close to squares as the strip allows. Pure; singles with double intermediates.
#pragma once
#include <cstdint>
#include <span>

#include "node_data.h"

namespace dorvale {

// Gives every item its rectangle within r, in list order. Sizes are positive. Items after a
// rest of 0.25 pixels or less get a zero-size block at the rest's corner.
void LayoutChildren(TMapRect r, std::span<const uint64_t> sizes, std::span<TMapRect> out);

}  // namespace dorvale
