#pragma once
// Lengths between RTF and QTextDocument. RTF measures indents and tab stops
// in twips (1/1440 inch) and font sizes in half-points; a QTextDocument
// measures margins in pixels at 96 per inch (1 pixel = 15 twips = 3/4 point)
// and font sizes in points.

namespace qm::rtf {

inline constexpr double kTwipsPerPixel = 15.0;
// The widest indent or tab stop taken from a file: 22 inches.
inline constexpr int kMaxTwips = 31680;
// The largest font size taken from a file, in half-points.
inline constexpr int kMaxHalfPoints = 3276;

inline double twipsToPixels(int twips) { return twips / kTwipsPerPixel; }
inline int pixelsToTwips(double pixels)
{
    const double t = pixels * kTwipsPerPixel;
    const double c = t > kMaxTwips ? kMaxTwips : (t < -kMaxTwips ? -kMaxTwips : t);
    return static_cast<int>(c < 0 ? c - 0.5 : c + 0.5);
}
inline int pointsToHalfPoints(double points)
{
    const int h = static_cast<int>(points * 2.0 + 0.5);
    return h < 1 ? 1 : (h > kMaxHalfPoints ? kMaxHalfPoints : h);
}

} // namespace qm::rtf
