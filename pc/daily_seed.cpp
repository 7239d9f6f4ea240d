// The deal of the day (pc/daily_seed.h).
#include "pc/daily_seed.h"

namespace {

constexpr int64_t DAILY_MULTIPLIER = 40503;
constexpr int64_t SEEDS = 65536;

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar (the
// civil-from-days inverse of H. Hinnant's date algorithms).
int64_t days_from_epoch(int64_t year, int month, int day)
{
    year -= month <= 2 ? 1 : 0;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t year_of_era = year - era * 400;
    const int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + day_of_era - 719468;
}

}  // namespace

uint16_t daily_seed(int year, int month, int day)
{
    const int64_t days = days_from_epoch(year, month, day);
    const int64_t seed = (days * DAILY_MULTIPLIER) % SEEDS;
    return static_cast<uint16_t>(seed < 0 ? seed + SEEDS : seed);
}

uint16_t daily_seed_at(std::time_t now)
{
    std::tm utc{};
    gmtime_r(&now, &utc);
    return daily_seed(utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday);
}
