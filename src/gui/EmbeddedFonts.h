#pragma once

#include <BinaryData.h>

// The seven faces the drawing code asks for, by role. One family (Lato) serves all of them; the
// regular weight is embedded once and serves both the small interface face and the display "Book".
namespace BinaryData
{
inline const char* const& small_ttf = LatoRegular_ttf;
inline constexpr int small_ttfSize = LatoRegular_ttfSize;
inline const char* const& medium_ttf = LatoMedium_ttf;
inline constexpr int medium_ttfSize = LatoMedium_ttfSize;
inline const char* const& large_ttf = LatoSemibold_ttf;
inline constexpr int large_ttfSize = LatoSemibold_ttfSize;
inline const char* const& book_ttf = LatoRegular_ttf;
inline constexpr int book_ttfSize = LatoRegular_ttfSize;
inline const char* const& light_ttf = LatoLight_ttf;
inline constexpr int light_ttfSize = LatoLight_ttfSize;
inline const char* const& thin_ttf = LatoThin_ttf;
inline constexpr int thin_ttfSize = LatoThin_ttfSize;
inline const char* const& hairline_ttf = LatoHairline_ttf;
inline constexpr int hairline_ttfSize = LatoHairline_ttfSize;
} // namespace BinaryData
