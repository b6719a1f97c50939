#include "engine/app/child_process.h"

#include <gtest/gtest.h>

namespace kes {
namespace {

// The child is this test program again, asked only to list its tests.
TEST(ChildProcess, RunsThisProgramAgainAndReadsWhatItPrintsWithoutBlocking) {
    ChildProcess child;
    std::string error;
    ASSERT_TRUE(child.start({"--gtest_list_tests", "--gtest_filter=ChildProcess.*"}, error)) << error;
    EXPECT_TRUE(child.running());
    child.wait();
    EXPECT_FALSE(child.running());
    EXPECT_EQ(child.status(), 0);
    EXPECT_NE(child.output().find("RunsThisProgramAgain"), std::string::npos) << child.output();
}

}  // namespace
}  // namespace kes
