#pragma once
// CP932 (Shift_JIS) <-> UTF-8. Text on disk and in records stays CP932; the window shows UTF-8.

#include <optional>
#include <string>
#include <string_view>

namespace solvane {

// nullopt when the input holds a byte sequence that is not valid CP932.
std::optional<std::string> cp932ToUtf8(std::string_view cp932);
// nullopt when the text holds a character that CP932 cannot represent (never half-converted).
std::optional<std::string> utf8ToCp932(std::string_view utf8);

// Lossy forms for display: invalid sequences become '?'.
std::string cp932ToUtf8Lossy(std::string_view cp932);

// Cuts CP932 text to at most maxBytes without splitting a two-byte character; a lone lead
// byte at the end is dropped.
std::string cutCp932(std::string_view text, size_t maxBytes);

// True when byte b starts a two-byte CP932 character.
inline bool isCp932LeadByte(unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

} // namespace solvane
