/*
 * Draws 16 bytes from the system's random source, overwrites the six bits that a version 4 UUID
 * fixes, leaving 122 random, and prints them as hex.
 */
#include "Uuid.h"

#include <array>
#include <cstdint>
#include <random>

std::string randomUuid() {
    std::random_device entropy;
    std::array<std::uint8_t, 16> bytes{};
    for (auto& b : bytes) b = static_cast<std::uint8_t>(entropy());
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant

    static constexpr char hex[] = "0123456789abcdef";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Hyphens before these bytes split the digits 8-4-4-4-12: 32 digits and 4 hyphens fill the
        // reserved 36.
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        text += hex[bytes[i] >> 4];
        text += hex[bytes[i] & 0x0F];
    }
    return text;
}
