#include "platform/characters.hpp"

namespace varnel::platform {

namespace {

struct Sequence {
    std::size_t length;
    unsigned char secondLow; // the range of the byte after the first
    unsigned char secondHigh;
};

// The length of a well-formed sequence that begins with `first`, and the
// bytes that may follow it (no overlong forms, no surrogates, nothing
// beyond U+10FFFF); a length of 1 for a byte that begins none.
Sequence sequenceOf(unsigned char first)
{
    if (first >= 0xC2 && first <= 0xDF)
        return {2, 0x80, 0xBF};
    if (first == 0xE0)
        return {3, 0xA0, 0xBF};
    if (first == 0xED)
        return {3, 0x80, 0x9F};
    if (first >= 0xE1 && first <= 0xEF)
        return {3, 0x80, 0xBF};
    if (first == 0xF0)
        return {4, 0x90, 0xBF};
    if (first >= 0xF1 && first <= 0xF3)
        return {4, 0x80, 0xBF};
    if (first == 0xF4)
        return {4, 0x80, 0x8F};
    return {1, 0, 0};
}

} // namespace

std::size_t utf8CharacterLength(std::string_view text)
{
    const Sequence sequence = sequenceOf(static_cast<unsigned char>(text.front()));
    for (std::size_t i = 1; i < sequence.length; ++i) {
        if (i == text.size())
            return sequence.length; // cut off
        const auto c = static_cast<unsigned char>(text[i]);
        const unsigned char low = i == 1 ? sequence.secondLow : 0x80;
        const unsigned char high = i == 1 ? sequence.secondHigh : 0xBF;
        if (c < low || c > high)
            return 1;
    }
    return sequence.length;
}

std::size_t wholeCharacters(std::string_view text, std::size_t count, std::size_t bytes, CharacterLength length)
{
    std::size_t taken = 0;
    for (std::size_t characters = 0; characters < count && taken < text.size(); ++characters) {
        const std::size_t next = length(text.substr(taken));
        if (next > text.size() - taken || next > bytes - taken)
            break;
        taken += next;
    }
    return taken;
}

} // namespace varnel::platform
