/*
 * Checks how the command line is split into switches, which start with two dashes, and plain
 * arguments, which are the rest after the program's own name at index 0.
 */
#include <gtest/gtest.h>

#include "cl_parameters.h"

namespace dorvale {
namespace {

struct TSwitchCase {
    TArguments Args;
    const char* Name;
    std::string Expected;
};

TEST(SwitchValue, NamesIgnoreCaseAndTheFirstSwitchWins) {
    // A switch without a value reads as "1", one with an empty value as "", and only an absent one
    // gives the default. The value starts after the first equals sign, so --name=a=b gives a=b.
    const std::vector<TSwitchCase> cases = {
        {{"dorvale", "--ADMIN"}, "admin", "1"},
        {{"dorvale", "--Admin=1"}, "admin", "1"},
        {{"dorvale", "--admin=yes"}, "admin", "yes"},
        {{"dorvale", "--admin="}, "admin", ""},
        {{"dorvale", "--admin=0", "--admin=1"}, "admin", "0"},
        {{"dorvale", "--name=a=b"}, "name", "a=b"},
        {{"dorvale", "--=x"}, "", "x"},
        {{"dorvale", "/admin", "-admin"}, "admin", "default"},
        {{"--admin"}, "admin", "default"},  // argument 0 is the program itself
    };
    for (const auto& c : cases) EXPECT_EQ(GetSwitchValue(c.Args, c.Name, "default"), c.Expected) << c.Args.back();
}

TEST(PlainArgument, CountsOnlyPlainArguments) {
    const TArguments args = {"dorvale", "--x=1", "/home/ann/Photos", "--runningas", "-setlanguage", "de"};
    // Plain arguments are numbered from 1 with switches left out; a single dash makes no switch,
    // and a number past the end gives an empty string.
    EXPECT_EQ(GetPlainArgument(args, 1), "/home/ann/Photos");
    EXPECT_EQ(GetPlainArgument(args, 2), "-setlanguage");
    EXPECT_EQ(GetPlainArgument(args, 3), "de");
    EXPECT_EQ(GetPlainArgument(args, 4), "");
    EXPECT_EQ(GetPlainArgument({"dorvale"}, 1), "");
}

TEST(RelaunchSwitches, KeepsEverySwitchInOrder) {
    const TArguments args = {"dorvale", "/data", "--x=1", "plain", "--admin"};
    EXPECT_EQ(GetRelaunchSwitches(args), (TArguments{"--x=1", "--admin"}));
    EXPECT_TRUE(GetRelaunchSwitches({"dorvale", "/data"}).empty());
}

}  // namespace
}  // namespace dorvale
