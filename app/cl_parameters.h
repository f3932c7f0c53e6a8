// The command line: switches ("--name" or "--name=value") and plain arguments (everything
// else, "-setlanguage" included). Pure functions over the argument vector; argument 0 is the
// program itself and is never looked at.
#pragma once
#include <string>
#include <vector>

namespace dorvale {

using TArguments = std::vector<std::string>;

bool IsSwitch(const std::string& argument);
// The value of the first switch called `name` (ASCII case ignored): "1" for a bare switch,
// the text after "=" otherwise; `fallback` when no switch has that name.
std::string GetSwitchValue(const TArguments& args, const std::string& name,
                           const std::string& fallback);
// The n-th plain argument, counting from 1; empty when there are fewer.
std::string GetPlainArgument(const TArguments& args, int n);
// Every switch of the command line, in order, as it was given.
TArguments GetRelaunchSwitches(const TArguments& args);

}  // namespace dorvale
