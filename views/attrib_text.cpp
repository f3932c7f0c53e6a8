/*
 * Tests the word against a fixed table whose order sets the letters' order, so 0x21 gives "RA";
 * other bits add nothing.
 */
#include "attrib_text.h"

namespace dorvale {

std::string AttribToStr(uint32_t attributes) {
    static const struct {
        uint32_t Bit;
        char Letter;
    } kLetters[] = {{0x1, 'R'}, {0x2, 'H'}, {0x4, 'S'}, {0x20, 'A'}, {0x40, 'D'}, {0x800, 'C'}};
    std::string text;
    for (const auto& l : kLetters)
        if (attributes & l.Bit) text.push_back(l.Letter);
    return text;
}

}  // namespace dorvale
