// SHA-256 of a byte string, for the generator's checksum list.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The digest as 64 lower-case hex digits.
std::string sha256Hex(const std::vector<uint8_t>& data);
