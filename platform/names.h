// Linux names are bytes, records hold UTF-16. Invalid UTF-8 bytes map to lone surrogates
// U+DC80..U+DCFF and back, so every name returns to its exact bytes. Pure functions.
#pragma once
#include <string>
#include <string_view>

namespace dorvale {

std::u16string BytesToUtf16(std::string_view bytes);
// Lone surrogates U+DC80..U+DCFF become their byte again; other lone surrogates become U+FFFD.
std::string Utf16ToBytes(std::u16string_view text);

}  // namespace dorvale
