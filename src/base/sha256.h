// SHA-256 of a byte string: the generator's checksum list and the web page's frame hashes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The digest as 64 lower-case hex digits.
std::string sha256Hex(const std::vector<uint8_t>& data);
