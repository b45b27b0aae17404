#pragma once

#include <algorithm>

namespace Kr {

/// A colour with red, green, blue and alpha in [0, 1]. Components outside that range are kept:
/// the value -1 in red, green and blue means "no colour chosen" to the inputs that use it.
class Color {
public:
    constexpr Color() = default;
    constexpr Color(float red, float green, float blue, float alpha = 1.0f)
        : m_red(red)
        , m_green(green)
        , m_blue(blue)
        , m_alpha(alpha)
    {
    }

    constexpr float red() const { return m_red; }
    constexpr float green() const { return m_green; }
    constexpr float blue() const { return m_blue; }
    constexpr float alpha() const { return m_alpha; }
    void red(float value) { m_red = value; }
    void green(float value) { m_green = value; }
    void blue(float value) { m_blue = value; }
    void alpha(float value) { m_alpha = value; }

    friend constexpr bool operator==(const Color&, const Color&) = default;

private:
    float m_red = 0.0f;
    float m_green = 0.0f;
    float m_blue = 0.0f;
    float m_alpha = 1.0f;
};

/// A position on the screen in pixels.
struct Point2 {
    int x = 0;
    int y = 0;
    friend constexpr bool operator==(const Point2&, const Point2&) = default;
};

/// An extent on the screen in pixels.
struct Size2 {
    int width = 0;
    int height = 0;
    constexpr bool isEmpty() const { return width <= 0 || height <= 0; }
    friend constexpr bool operator==(const Size2&, const Size2&) = default;
};

/// A rectangle on the screen in pixels: its top-left corner and its size. Right and bottom are
/// one past the last pixel inside.
struct Rect2 {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    constexpr Size2 size() const { return {width, height}; }
    constexpr int right() const { return left + width; }
    constexpr int bottom() const { return top + height; }
    constexpr bool isEmpty() const { return width <= 0 || height <= 0; }
    constexpr bool contains(Point2 point) const
    {
        return point.x >= left && point.x < right() && point.y >= top && point.y < bottom();
    }
    friend constexpr bool operator==(const Rect2&, const Rect2&) = default;
};

/// An axis-aligned box in a plane given by its corners, such as a viewport. Default-constructed,
/// the degenerate box at the origin.
struct BRect {
    double xMin = 0.0;
    double yMin = 0.0;
    double xMax = 0.0;
    double yMax = 0.0;

    constexpr double width() const { return xMax - xMin; }
    constexpr double height() const { return yMax - yMin; }
    constexpr bool contains(double x, double y) const { return x >= xMin && x <= xMax && y >= yMin && y <= yMax; }
    /// Grows the box to hold the point.
    void extend(double x, double y)
    {
        xMin = std::min(xMin, x);
        yMin = std::min(yMin, y);
        xMax = std::max(xMax, x);
        yMax = std::max(yMax, y);
    }
    friend constexpr bool operator==(const BRect&, const BRect&) = default;
};

/// A single-precision point, the vertex type of scene meshes.
struct Point3f {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    friend constexpr bool operator==(const Point3f&, const Point3f&) = default;
};

} // namespace Kr
