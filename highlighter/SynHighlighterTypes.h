// Value types shared by highlighter attributes and their users: colours, font styles,
// frame styles and frame edges, with the member names used when they are written as text.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string_view>

// A colour: 0x00BBGGRR (red in the low byte), or one of the named colours below.
using TColor = std::int32_t;

// No colour of its own: the part's default colour shows.
inline constexpr TColor clNone = 0x1FFFFFFF;
// System colours have the top bit set; the low byte picks the system colour.
inline constexpr TColor clBtnFace = static_cast<TColor>(0x8000000F);
inline constexpr TColor clHighlight = static_cast<TColor>(0x8000000D);
// Fixed colours.
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clRed = 0x0000FF;

enum FontStyle : std::uint8_t { fsBold, fsItalic, fsUnderline, fsStrikeOut };
inline constexpr std::array<std::string_view, 4> fontStyleNames{"fsBold", "fsItalic", "fsUnderline",
                                                                "fsStrikeOut"};

// A set of font styles; bit i holds the member with ordinal i.
class FontStyles {
public:
    constexpr FontStyles() = default;
    constexpr FontStyles(std::initializer_list<FontStyle> members) {
        for (FontStyle m : members)
            include(m);
    }

    constexpr bool contains(FontStyle m) const { return (bits_ >> m) & 1u; }
    constexpr FontStyles& include(FontStyle m) {
        bits_ = static_cast<std::uint8_t>(bits_ | (1u << m));
        return *this;
    }
    constexpr FontStyles& exclude(FontStyle m) {
        bits_ = static_cast<std::uint8_t>(bits_ & ~(1u << m));
        return *this;
    }
    constexpr bool empty() const { return bits_ == 0; }
    constexpr std::uint8_t bits() const { return bits_; }
    // Only the four member bits of `bits` are kept.
    static constexpr FontStyles fromBits(std::uint8_t bits) {
        FontStyles s;
        s.bits_ = bits & 0x0F;
        return s;
    }

    friend constexpr bool operator==(FontStyles, FontStyles) = default;

private:
    std::uint8_t bits_ = 0;
};

enum LineStyle : std::uint8_t { slsSolid, slsDashed, slsDotted, slsWaved };
inline constexpr std::array<std::string_view, 4> lineStyleNames{"slsSolid", "slsDashed",
                                                                "slsDotted", "slsWaved"};

enum FrameSides : std::uint8_t { sfeNone, sfeAround, sfeBottom, sfeLeft };
inline constexpr std::array<std::string_view, 4> frameEdgeNames{"sfeNone", "sfeAround", "sfeBottom",
                                                                "sfeLeft"};
