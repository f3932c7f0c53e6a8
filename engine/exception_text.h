// The text a caught exception gives the user: "std::bad_alloc" says nothing to anyone.
#pragma once
#include <exception>
#include <new>
#include <string>

namespace dorvale {

inline std::string ExceptionText(const std::exception& e) {
    return dynamic_cast<const std::bad_alloc*>(&e) ? "out of memory" : e.what();
}

}  // namespace dorvale
