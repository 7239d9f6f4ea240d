// The deal of the day: the seed of a UTC date, the documented function.
#include "pc/daily_seed.h"

#include <gtest/gtest.h>

#include <ctime>
#include <set>
#include <string>

#include "tests/support/exe_runner.h"

namespace {

// D = days since 1970-01-01, seed = D x 40503 mod 65536, worked out by hand.
TEST(DailySeed, ADatesSeedIsItsDaysSince1970Times40503Modulo65536)
{
    const struct {
        int year, month, day;
        uint16_t seed;
    } dates[] = {
        {1970, 1, 1, 0},        // D 0
        {1969, 12, 31, 25033},  // D -1: 65536 - 40503
        {2000, 2, 29, 11960},   // D 11016, a leap day
        {2024, 12, 31, 60360},  // D 20088
        {2027, 1, 3, 61251},    // D 20821
        {2100, 3, 1, 39907},    // D 47541, after a century's February without 29
    };
    for (const auto& d : dates) {
        SCOPED_TRACE(std::to_string(d.year) + "-" + std::to_string(d.month) + "-" + std::to_string(d.day));
        EXPECT_EQ(daily_seed(d.year, d.month, d.day), d.seed);
    }
}

TEST(DailySeed, TheDayChangesAtMidnightUtcAndNoTwoDaysOfAnAgeShareASeed)
{
    constexpr std::time_t JAN_3_2027 = 1798934400;  // 00:00:00 UTC
    EXPECT_EQ(daily_seed_at(JAN_3_2027), 61251);
    EXPECT_EQ(daily_seed_at(JAN_3_2027 + 86399), 61251);
    EXPECT_EQ(daily_seed_at(JAN_3_2027 - 1), daily_seed(2027, 1, 2));
    EXPECT_EQ(daily_seed_at(JAN_3_2027 + 86400), daily_seed(2027, 1, 4));
    std::set<uint16_t> seen;
    for (std::time_t day = 0; day < 65536; ++day)
        EXPECT_TRUE(seen.insert(daily_seed_at(day * 86400)).second) << "day " << day;
}

// --daily deals today's first board, the one --seed with today's seed deals.
TEST(DailySeed, TheDealOfTheDayIsTheDealOfTodaysSeed)
{
    const auto dir = test_directory();
    for (int attempt = 0; attempt < 2; ++attempt) {  // once more if midnight passed in between
        const uint16_t before = daily_seed_at(std::time(nullptr));
        const ExeResult daily = run_dorvane(dir, "--daily --dump-boards");
        const ExeResult seeded = run_dorvane(dir, "--seed " + std::to_string(before) + " --dump-boards");
        if (daily_seed_at(std::time(nullptr)) != before)
            continue;
        ASSERT_EQ(daily.exit_code, 0) << daily.err;
        EXPECT_FALSE(daily.out.empty());
        EXPECT_EQ(daily.out, seeded.out);
        return;
    }
}

}  // namespace
