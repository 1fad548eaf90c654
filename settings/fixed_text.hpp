#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace varnel::settings {

// A text field of a fixed width: storing cuts the text to the width or pads it
// with blanks; the trailing blanks are dropped whenever the text is used
// (written, joined into a name or a line, compared).
template <std::size_t Width> class FixedText {
public:
    static constexpr std::size_t width = Width;

    FixedText() { m_chars.fill(' '); }
    FixedText(std::string_view text) { store(text); } // NOLINT: stored like an assignment

    void store(std::string_view text)
    {
        std::size_t n = std::min(text.size(), Width);
        std::copy_n(text.begin(), n, m_chars.begin());
        std::fill(m_chars.begin() + static_cast<std::ptrdiff_t>(n), m_chars.end(), ' ');
        while (n > 0 && m_chars[n - 1] == ' ')
            --n;
        m_length = n;
    }

    // The text without its trailing blanks, as measured when it was stored:
    // a run asks for a name's text a dozen times.
    [[nodiscard]] std::string_view unpadded() const { return {m_chars.data(), m_length}; }

    [[nodiscard]] std::string str() const { return std::string(unpadded()); }
    [[nodiscard]] bool isBlank() const { return unpadded().empty(); }

    friend bool operator==(const FixedText& a, const FixedText& b) { return a.unpadded() == b.unpadded(); }
    friend bool operator==(const FixedText& a, std::string_view b)
    {
        std::size_t n = b.size();
        while (n > 0 && b[n - 1] == ' ')
            --n;
        return a.unpadded() == b.substr(0, n);
    }

private:
    std::array<char, Width> m_chars;
    std::size_t m_length = 0; // up to the last character that is not a blank
};

} // namespace varnel::settings
