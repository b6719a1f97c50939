// Interface controls on screen-space canvases.
//
// Layout is in reference pixels (a 1280x720 screen; y grows downwards) and
// scales with the screen height, so one layout serves 1280x720 and 2400x1080.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/render/painter.h"

namespace kes {

/// A screen-space overlay; its children are laid out and drawn over the cameras.
class Canvas : public Component {
public:
    static constexpr const char* kClassName = "Canvas";
    /// Canvases draw in increasing order (ties: creation order).
    int sortingOrder = 0;
    Vec2 referenceResolution{1280, 720};
    /// 0 scales with the screen width, 1 with its height, between blends the two.
    float matchWidthOrHeight = 1;
    /// Scale so the whole reference frame fits the screen (the smaller of the
    /// width and height factors): a 4:3 or portrait screen shrinks the layout
    /// instead of cutting it; overrides matchWidthOrHeight.
    bool fitInside = false;
    /// Pixels per reference pixel on a screen of `screen` pixels.
    float scaleFactor(Vec2 screen) const;
    void awake();
};

/// Where an element sits in its parent's rectangle, in reference pixels.
class RectTransform : public Component {
public:
    static constexpr const char* kClassName = "RectTransform";
    /// Corners of the anchor span in the parent, 0..1 from the top left.
    Vec2 anchorMin{0.5f, 0.5f}, anchorMax{0.5f, 0.5f};
    /// Point of the element (0..1 from its top left) placed at the anchor plus offset.
    Vec2 pivot{0.5f, 0.5f};
    /// Size added to the anchor span.
    Vec2 size{100, 100};
    /// From the anchor point to the pivot.
    Vec2 offset{0, 0};

    void setAnchor(Vec2 a) { anchorMin = anchorMax = a; }
    /// Fills the parent, less `inset` reference pixels on every side.
    void stretch(float inset = 0) {
        anchorMin = {0, 0}, anchorMax = {1, 1}, pivot = {0.5f, 0.5f}, size = {-2 * inset, -2 * inset}, offset = {0, 0};
    }
    /// Screen rectangle, laid out in this frame at the latest.
    RectF rect() const;

    RectF rect_;
};

/// Something drawn in an element's rectangle.
class Graphic : public Component {
public:
    Color color{};
    /// Whether pointers hit it (and stop at it).
    bool raycastTarget = true;
    /// Set by the control on the same object (pressed, greyed).
    Color stateTint{};
    /// Draws into `r` (pixels); `scale` is pixels per reference pixel.
    virtual void drawGraphic(Painter& p, const RectF& r, float scale, bool greyed) = 0;
    /// Final colour with the control's tint and the greyed look.
    Color shownColor(Color c, bool greyed) const;
};

enum class FillMethod { None, Horizontal, Vertical, Radial };
enum class ImageShape { RoundedRect, Ellipse, Polygon };

/// A coloured shape: rounded box, ellipse or polygon, with fill fraction.
class Image : public Graphic {
public:
    static constexpr const char* kClassName = "Image";
    ImageShape shape = ImageShape::RoundedRect;
    /// Corner radius in reference pixels.
    float cornerRadius = 0;
    /// Polygon points 0..1 across the rectangle from its top left (shape Polygon).
    std::vector<Vec2> polygon;
    FillMethod fillMethod = FillMethod::None;
    /// Shown fraction 0..1: from the left, from the bottom, or clockwise from the top.
    float fillAmount = 1;
    /// Colour at the bottom edge times `color`; white for a flat fill.
    Color bottomTint{1, 1, 1, 1};
    float outlineWidth = 0;  ///< reference pixels
    Color outlineColor{0, 0, 0, 0.35f};
    /// Drop shadow offset in reference pixels (zero for none).
    Vec2 shadowOffset{0, 0};
    Color shadowColor{0, 0, 0, 0.25f};

    void setFill(float f) { fillAmount = clamp01(f); }
    void drawGraphic(Painter& p, const RectF& r, float scale, bool greyed) override;
    void dumpState(nlohmann::json& j) const;

private:
    std::vector<Vec2> cutsOf_;  // the polygon `cuts_` was found for
    std::vector<bool> cuts_;    // edges of `polygon` that are a zero-width cut
};

/// A text label.
class Text : public Graphic {
public:
    static constexpr const char* kClassName = "Text";
    Text() { raycastTarget = false; }
    std::string text;
    /// Em size in reference pixels.
    float fontSize = 28;
    TextAlign alignment = TextAlign::MiddleCenter;
    bool bold = false;
    bool wrap = false;
    float outlineWidth = 0;  ///< reference pixels
    Color outlineColor{0, 0, 0, 0.6f};
    Vec2 shadowOffset{0, 0};  ///< reference pixels
    Color shadowColor{0, 0, 0, 0.35f};
    /// A whole number too wide for the box is drawn short (12.5K, 1.2M); the text itself stays whole.
    bool shortNumbers = false;
    /// A line too wide for the box is drawn smaller, down to 60 percent, rather than cut.
    bool shrinkToFit = false;

    void drawGraphic(Painter& p, const RectF& r, float scale, bool greyed) override;
    void dumpState(nlohmann::json& j) const;
};

/// 12500 -> "12.5K", 1234567 -> "1.2M", 3000000000 -> "3B"; below 10000 as it is.
std::string shortNumber(long long n);

/// A control pointers can press.
class Selectable : public Component {
public:
    bool interactable = true;
    Color normalTint{1, 1, 1, 1};
    Color pressedTint{0.82f, 0.82f, 0.86f, 1};

    /// Held by at least one pointer.
    bool pressed() const { return !holders_.empty(); }
    bool heldBy(int pointerId) const { return holders_.count(pointerId) != 0; }
    void setInteractable(bool on) { interactable = on; }

    // From the UI system.
    virtual void pointerDown(int id, Vec2 px);
    virtual void pointerDrag(int id, Vec2 px) { (void)id, (void)px; }
    virtual void pointerUp(int id, bool clicked);
    void onDisable();

protected:
    virtual void pressStarted() {}
    virtual void pressEnded() {}
    virtual void clicked() {}
    std::set<int> holders_;
};

/// A push button: click on press and release over it; press and release
/// hooks for controls held down (pedals).
class Button : public Selectable {
public:
    static constexpr const char* kClassName = "Button";
    std::vector<std::function<void()>> onClick, onPress, onRelease;

    void addClick(std::function<void()> f) { onClick.push_back(std::move(f)); }
    /// On click, runs the registered operation `op` of `target` with `args`.
    void addClickCall(Component& target, std::string op, std::vector<Json> args = {});
    void addPressCall(Component& target, std::string op);
    void addReleaseCall(Component& target, std::string op);
    /// Does what a click does (automation, keyboard).
    void click();
    void dumpState(nlohmann::json& j) const;

protected:
    void pressStarted() override;
    void pressEnded() override;
    void clicked() override { click(); }
};

/// A bar showing a value between a minimum and a maximum; draggable when interactable.
class Slider : public Selectable {
public:
    static constexpr const char* kClassName = "Slider";
    Slider() { interactable = false; }  // gauges are the common case
    float minValue = 0, maxValue = 1;
    bool wholeNumbers = false;
    /// Fills from the bottom instead of from the left.
    bool vertical = false;
    Color backgroundColor{0, 0, 0, 0.35f};
    Color fillColor = Color::hex(0x5fd35a);
    Color fillBottomTint{0.8f, 0.8f, 0.8f, 1};
    Color outlineColor{1, 1, 1, 0.9f};
    float outlineWidth = 3;  ///< reference pixels
    bool showHandle = false;
    Color handleColor{1, 1, 1, 1};
    std::vector<std::function<void(float)>> onValueChanged;

    float value() const { return value_; }
    /// Sets the value, limited to min..max (rounded for whole numbers).
    void setValue(float v);
    float normalizedValue() const;
    void setRange(float lo, float hi) {
        minValue = lo, maxValue = hi;
        setValue(value_);
    }
    void pointerDown(int id, Vec2 px) override;
    void pointerDrag(int id, Vec2 px) override;
    void draw(Painter& p, const RectF& r, float scale, bool greyed);
    void dumpState(nlohmann::json& j) const;
    RectF lastRect_;

private:
    float value_ = 0;
};

}  // namespace kes
