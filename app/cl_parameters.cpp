/*
 * Splits the command line by one test, IsSwitch: what passes it is a switch, the rest is plain.
 * Each lookup walks the vector again from index 1 and keeps nothing between calls.
 */
#include "cl_parameters.h"

#include <strings.h>

namespace dorvale {

namespace {

// Sizes are compared first; strncasecmp over a's length alone would let "lang" match "language".
bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

bool IsSwitch(const std::string& argument) { return argument.rfind("--", 0) == 0; }

std::string GetSwitchValue(const TArguments& args, const std::string& name,
                           const std::string& fallback) {
    for (size_t i = 1; i < args.size(); ++i) {
        if (!IsSwitch(args[i])) continue;
        const std::string body = args[i].substr(2);
        const auto eq = body.find('=');
        const std::string switchName = eq == std::string::npos ? body : body.substr(0, eq);
        // Only the first "=" splits: "--a=b=c" gives "b=c", and "--a=" gives an empty value, not
        // the fallback.
        if (SameName(switchName, name)) return eq == std::string::npos ? "1" : body.substr(eq + 1);
    }
    return fallback;
}

std::string GetPlainArgument(const TArguments& args, int n) {
    int count = 0;
    // The count rises only at plain arguments and starts at 1, so an n of 0 or less finds nothing.
    for (size_t i = 1; i < args.size(); ++i)
        if (!IsSwitch(args[i]) && ++count == n) return args[i];
    return {};
}

TArguments GetRelaunchSwitches(const TArguments& args) {
    TArguments switches;
    for (size_t i = 1; i < args.size(); ++i)
        if (IsSwitch(args[i])) switches.push_back(args[i]);
    return switches;
}

}  // namespace dorvale
