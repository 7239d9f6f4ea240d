// The deal of the day: one seed for everyone on a UTC date.
#pragma once

#include <cstdint>
#include <ctime>

// The seed of the date (year, month 1..12, day 1..31, in UTC):
//   D    = the days from 1970-01-01 to the date (negative before it)
//   seed = D x 40503 mod 65536
// 40503 is odd, so no two days within 65536 days (179 years) share a seed,
// and neighbouring days' seeds lie far apart.
uint16_t daily_seed(int year, int month, int day);
// The seed of the UTC date at the moment `now`.
uint16_t daily_seed_at(std::time_t now);
