// Builders for good-looking interface elements in the game's house style:
// chunky rounded buttons with a gradient, an outline and a drop shadow,
// outlined bold labels, pill-shaped gauges.
#pragma once

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/ui/ui.h"

namespace kes::ui {

/// House colours.
namespace palette {
inline constexpr Color kGreen = Color::hex(0x4cc94a);
inline constexpr Color kOrange = Color::hex(0xff9f1c);
inline constexpr Color kRed = Color::hex(0xf0513c);
inline constexpr Color kBlue = Color::hex(0x2f8cf0);
inline constexpr Color kYellow = Color::hex(0xffd23f);
inline constexpr Color kPanel = Color::hex(0x1d2b44, 0.82f);
inline constexpr Color kWhite = Color{1, 1, 1, 1};
inline constexpr Color kInk = Color::hex(0x1b1f2a);
}  // namespace palette

/// Placement in the parent, in reference pixels (anchor and pivot 0..1 from the top left).
struct Place {
    Vec2 anchor{0.5f, 0.5f};
    Vec2 offset{0, 0};
    Vec2 size{100, 100};
    Vec2 pivot{0.5f, 0.5f};
};

/// A root object with a Canvas on the interface layer.
GameObject& canvas(Engine& e, const std::string& name, int sortingOrder = 0);
/// An empty element (a group or panel root) with a RectTransform.
GameObject& element(GameObject& parent, const std::string& name, const Place& at);
/// A rounded translucent panel.
Image& panel(GameObject& parent, const std::string& name, const Place& at, Color color = palette::kPanel, float radius = 22);
Image& image(GameObject& parent, const std::string& name, const Place& at, Color color, float radius = 0);
/// A polygon icon, points 0..1 across its box from the top left.
Image& icon(GameObject& parent, const std::string& name, const Place& at, std::vector<Vec2> points, Color color = palette::kWhite);
Text& label(GameObject& parent, const std::string& name, const std::string& text, const Place& at, float fontSize = 32,
            Color color = palette::kWhite, TextAlign align = TextAlign::MiddleCenter);
/// A chunky button with a centred bold label child named "Text".
Button& button(GameObject& parent, const std::string& name, const std::string& text, const Place& at,
               Color color = palette::kGreen, float fontSize = 34);
Slider& slider(GameObject& parent, const std::string& name, const Place& at, Color fill = palette::kGreen);

/// Common icon shapes.
std::vector<Vec2> playIcon();
std::vector<Vec2> pauseIcon();
std::vector<Vec2> arrowIcon(bool right);

}  // namespace kes::ui
