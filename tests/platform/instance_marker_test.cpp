/*
 * Takes one marker name twice within a process: the second try gets -1 while the first descriptor
 * is open, and closing it frees the name.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "instance_marker.h"

namespace dorvale {
namespace {

TEST(InstanceMarker, TheNameIsHeldUntilItsHolderLetsGo) {
    // The process id keeps test runs side by side from holding each other's name.
    const std::string name = "DorvaleMutex-test-" + std::to_string(::getpid());
    const int first = HoldInstanceMarker(name);
    ASSERT_GE(first, 0);
    EXPECT_EQ(HoldInstanceMarker(name), -1);
    ::close(first);
    const int again = HoldInstanceMarker(name);
    EXPECT_GE(again, 0);
    ::close(again);
}

}  // namespace
}  // namespace dorvale
