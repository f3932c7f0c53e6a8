// Attribute letters of a Windows attribute word: R H S A D C, in that order.
#pragma once
#include <cstdint>
#include <string>

namespace dorvale {

std::string AttribToStr(uint32_t attributes);

}  // namespace dorvale
