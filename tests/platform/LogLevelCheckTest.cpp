// Whether a level would be logged at all, asked before costly arguments are made.
#include <gtest/gtest.h>

#include <memory>

#include "platform/Log.h"

namespace {

class SilentAppender : public CLogAppender {
public:
    explicit SilentAppender(int threshold) : CLogAppender(threshold, "%l") {}
    bool Append(int, std::string_view, std::string_view) override { return true; }
};

TEST(LogLevelCheck, FollowsTheLowestThresholdOfTheAppenders) {
    Log::Destroy();
    EXPECT_FALSE(Log::IsEnabled(500));  // no logger
    Log::Instance();
    EXPECT_FALSE(Log::IsEnabled(500));  // no appender
    Log::Instance().AddAppender(std::make_unique<SilentAppender>(400));
    Log::Instance().AddAppender(std::make_unique<SilentAppender>(300));
    EXPECT_FALSE(Log::IsEnabled(100));
    EXPECT_FALSE(Log::IsEnabled(299));
    EXPECT_TRUE(Log::IsEnabled(300));
    EXPECT_TRUE(Log::IsEnabled(500));
    Log::Instance().RemoveAllAppenders();
    EXPECT_FALSE(Log::IsEnabled(500));
    Log::Destroy();
}

}  // namespace
