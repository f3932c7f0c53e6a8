// The language table: each row a code, one blank and the English name of the language; beside
// it the names of some languages in their own language.
// The first row is empty and matches no code. Constant data; any thread.
#pragma once
#include <array>
#include <string>
#include <string_view>

namespace dorvale {

extern const std::array<std::string_view, 198> kLanguageTable;

// The name of the row whose text begins with `code` and a blank (case-sensitive); empty when
// there is none.
std::string GetLanguageName(const std::string& code);

// The language's name as its speakers write it where that is known, else the table's name.
std::string NativeLanguageName(const std::string& code);

}  // namespace dorvale
