// Test entry point: quiet logs, and a fresh process-wide state for every test binary.
#include <gtest/gtest.h>

#include "engine/core/log.hpp"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    engine::Log::SetConsoleEnabled(std::getenv("HUNT_TEST_LOG") != nullptr);
    return RUN_ALL_TESTS();
}
