// Small value types shared by every engine layer: vectors, colours, rotations.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kes {

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    Vec2& operator+=(Vec2 o) { x += o.x; y += o.y; return *this; }
    Vec2& operator-=(Vec2 o) { x -= o.x; y -= o.y; return *this; }
    Vec2& operator*=(float s) { x *= s; y *= s; return *this; }
    // Exact comparison of the components with no tolerance, so results of different float
    // calculations may differ in the last bit and compare unequal.
    constexpr bool operator==(const Vec2&) const = default;
    float length() const { return std::sqrt(x * x + y * y); }
    float dot(Vec2 o) const { return x * o.x + y * o.y; }
    // The z component of the 3D cross product. Its sign gives the side: (1,0) cross (0,1) is 1,
    // and swapping the two gives -1.
    float cross(Vec2 o) const { return x * o.y - y * o.x; }
    // A vector too short to have a usable direction becomes zero instead of being divided by
    // almost nothing. Callers must expect a zero result, not always length 1.
    Vec2 normalized() const { float l = length(); return l > 1e-9f ? *this / l : Vec2{}; }
    bool finite() const { return std::isfinite(x) && std::isfinite(y); }
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
    // Not explicit, so a Vec2 can be passed wherever a Vec3 is expected and lands at z = 0.
    constexpr Vec3(Vec2 v, float z_ = 0) : x(v.x), y(v.y), z(z_) {}
    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vec3& operator+=(Vec3 o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vec3& operator-=(Vec3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    constexpr bool operator==(const Vec3&) const = default;
    constexpr Vec2 xy() const { return {x, y}; }
    float length() const { return std::sqrt(x * x + y * y + z * z); }
    float dot(Vec3 o) const { return x * o.x + y * o.y + z * o.z; }
    Vec3 cross(Vec3 o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
    Vec3 normalized() const { float l = length(); return l > 1e-9f ? *this / l : Vec3{}; }
    Vec3 scaled(Vec3 o) const { return {x * o.x, y * o.y, z * o.z}; }
    bool finite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }
};

/// RGBA colour with components 0..1.
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    /// From 0..255 byte components.
    static constexpr Color bytes(int r, int g, int b, int a = 255) {
        return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
    }
    static constexpr Color hex(uint32_t rgb, float a = 1) {
        // Takes the colour as 0xRRGGBB and ignores higher bits, so alpha comes from its own
        // argument: 0xFF8000 gives r 1, g 128/255 and b 0.
        return {((rgb >> 16) & 255) / 255.0f, ((rgb >> 8) & 255) / 255.0f, (rgb & 255) / 255.0f, a};
    }
    constexpr bool operator==(const Color&) const = default;
    Color withAlpha(float na) const { return {r, g, b, na}; }
    Color operator*(Color o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    // t is not clamped, so values outside 0 to 1 run past the end colours.
    static Color lerp(Color a, Color b, float t) {
        return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
    }
    // Products and blends may leave 0..1, so the value is clamped before the cast. Adding 0.5
    // makes the truncating cast round to nearest: 0.5 becomes 127.5 + 0.5 = 128.
    uint8_t r8() const { return uint8_t(std::clamp(r, 0.f, 1.f) * 255.f + 0.5f); }
    uint8_t g8() const { return uint8_t(std::clamp(g, 0.f, 1.f) * 255.f + 0.5f); }
    uint8_t b8() const { return uint8_t(std::clamp(b, 0.f, 1.f) * 255.f + 0.5f); }
    uint8_t a8() const { return uint8_t(std::clamp(a, 0.f, 1.f) * 255.f + 0.5f); }
};

/// Unit quaternion for 3D orientation; the 2D game only ever turns about z.
struct Quat {
    float x = 0, y = 0, z = 0, w = 1;
    // The order matters: a * b turns by b first and then by a.
    Quat operator*(const Quat& q) const {
        return {w * q.x + x * q.w + y * q.z - z * q.y, w * q.y - x * q.z + y * q.w + z * q.x,
                w * q.z + x * q.y - y * q.x + z * q.w, w * q.w - x * q.x - y * q.y - z * q.z};
    }
    // Equals the inverse rotation only while the quaternion has unit length.
    Quat conjugate() const { return {-x, -y, -z, w}; }
    // Rotates without building a matrix and needs unit length. For 90 degrees about z, u is
    // (0,0,0.707) and w is 0.707; v = (1,0,0) gives t = (0,1.414,0), and the sum (1,0,0) + (0,1,0)
    // + (-1,0,0) is (0,1,0).
    Vec3 rotate(Vec3 v) const {
        Vec3 u{x, y, z};
        Vec3 t = u.cross(v) * 2.0f;
        return v + t * w + u.cross(t);
    }
    static Quat axisAngle(Vec3 axis, float degrees) {
        // A quaternion holds the sine and cosine of half the angle, so a 90 degree turn is stored
        // with those of 45.
        float h = degrees * kDeg2Rad * 0.5f, s = std::sin(h);
        Vec3 a = axis.normalized();
        return {a.x * s, a.y * s, a.z * s, std::cos(h)};
    }
    /// Euler angles in degrees, applied z, then x, then y (the usual game-editor order).
    static Quat euler(Vec3 deg) {
        // The rightmost factor acts first, so z stands last. Quat::toEuler relies on this exact
        // order.
        return axisAngle({0, 1, 0}, deg.y) * axisAngle({1, 0, 0}, deg.x) * axisAngle({0, 0, 1}, deg.z);
    }
    /// Inverse of euler(); each angle read as 0 up to 360.
    Vec3 toEuler() const;
    Quat normalized() const {
        float l = std::sqrt(x * x + y * y + z * z + w * w);
        // A quaternion of almost zero length falls back to the identity rotation.
        return l > 1e-12f ? Quat{x / l, y / l, z / l, w / l} : Quat{};
    }
};

/// The signed shortest turn from angle `from` to angle `to`, degrees in [-180, 180].
inline float shortestTurn(float from, float to) {
    // fmod keeps the sign of the difference and leaves it between -360 and 360, so one correction
    // is enough. From 350 to 10 the difference is -340, which becomes a turn of 20.
    float d = std::fmod(to - from, 360.0f);
    if (d > 180) d -= 360;
    if (d < -180) d += 360;
    return d;
}

/// Blends angle `a` toward `b` the short way round by `t` (not wrapped).
inline float lerpAngle(float a, float b, float t) { return a + shortestTurn(a, b) * t; }

/// Wraps an angle in degrees into [0, 360).
inline float wrapDegrees(float a) {
    a = std::fmod(a, 360.0f);
    if (a < 0) a += 360.0f;
    // A tiny negative angle plus 360 can round to exactly 360, which must read as 0 to keep the
    // upper bound exclusive.
    if (a >= 360.0f) a -= 360.0f;
    return a;
}

// Same sense as a Quat turn about z: (1,0) by 90 degrees gives (0,1), up to rounding.
inline Vec2 rotate2(Vec2 v, float degrees) {
    float c = std::cos(degrees * kDeg2Rad), s = std::sin(degrees * kDeg2Rad);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

inline float lerp(float a, float b, float t) { return a + (b - a) * t; }
inline float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

}  // namespace kes
