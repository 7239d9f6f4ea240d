// Raw deflate (RFC 1951) for the replay link (pc/replay_link.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// False where this build has no deflate (the web build, pc/browser/page_deflate.cpp).
bool replay_deflate_available();
bool replay_deflate(const std::vector<uint8_t>& in, std::vector<uint8_t>& out);
// At most max_bytes come out (false beyond them): a small link cannot fill the memory.
bool replay_inflate(const std::vector<uint8_t>& in, size_t max_bytes, std::vector<uint8_t>& out);
