/*
 * Builds interface elements as objects on the interface layer: a Place is copied into a
 * RectTransform, a drawing or control component is added and styled, and a reference to it goes
 * back to the caller for further changes. The panel and icon builders refine what image makes, and
 * button puts a label inside itself. A parent must exist first, because a new element takes its
 * engine from it.
 */
#include "engine/ui/ui_builder.h"

#include "engine/core/object.h"

namespace kes::ui {

GameObject& canvas(Engine& e, const std::string& name, int sortingOrder) {
    GameObject& o = e.createObject(name);
    o.layer = layers::kInterface;
    auto& c = o.addComponent<Canvas>();
    c.sortingOrder = sortingOrder;
    c.fitInside = true;  // every control stays on screen from 4:3 to portrait
    return o;
}

GameObject& element(GameObject& parent, const std::string& name, const Place& at) {
    GameObject& o = parent.engine().createObject(name, &parent);
    o.layer = layers::kInterface;
    auto& rt = o.addComponent<RectTransform>();
    rt.setAnchor(at.anchor);
    rt.offset = at.offset;
    rt.size = at.size;
    rt.pivot = at.pivot;
    return o;
}

Image& panel(GameObject& parent, const std::string& name, const Place& at, Color color, float radius) {
    Image& img = image(parent, name, at, color, radius);
    img.outlineWidth = 3;
    img.outlineColor = Color{1, 1, 1, 0.18f};
    img.shadowOffset = {0, 6};
    img.shadowColor = Color{0, 0, 0, 0.25f};
    return img;
}

// With an empty name `at` is ignored, as the parent keeps its own placement; panel and icon pass
// the name on, so they can decorate a parent too.
Image& image(GameObject& parent, const std::string& name, const Place& at, Color color, float radius) {
    // An empty name decorates `parent` itself.
    GameObject& o = name.empty() ? parent : element(parent, name, at);
    auto& im = o.addComponent<Image>();
    im.color = color;
    im.cornerRadius = radius;
    return im;
}

Image& icon(GameObject& parent, const std::string& name, const Place& at, std::vector<Vec2> points, Color color) {
    Image& im = image(parent, name, at, color);
    im.shape = ImageShape::Polygon;
    im.polygon = std::move(points);
    // A press on the icon goes to what lies beneath it, and an icon alone does not stop pointers.
    im.raycastTarget = false;
    return im;
}

Text& label(GameObject& parent, const std::string& name, const std::string& text, const Place& at, float fontSize,
            Color color, TextAlign align) {
    GameObject& o = element(parent, name, at);
    auto& t = o.addComponent<Text>();
    t.text = text;
    t.fontSize = fontSize;
    t.color = color;
    t.alignment = align;
    t.bold = true;
    // Seven percent of the font size, but at least 1.5: size 32 gives 2.24, while size 20 would
    // give 1.4 and gets 1.5.
    t.outlineWidth = std::max(1.5f, fontSize * 0.07f);
    t.outlineColor = Color{0.05f, 0.07f, 0.12f, 0.75f};
    t.shadowOffset = {0, std::max(1.5f, fontSize * 0.06f)};
    return t;
}

Button& button(GameObject& parent, const std::string& name, const std::string& text, const Place& at, Color color,
               float fontSize) {
    GameObject& o = element(parent, name, at);
    auto& im = o.addComponent<Image>();
    im.color = color;
    im.bottomTint = Color{0.78f, 0.78f, 0.78f, 1};
    // A button 60 high gets radius 19.2; from 87.5 high upwards the radius stays at 28.
    im.cornerRadius = std::min(at.size.y * 0.32f, 28.0f);
    im.outlineWidth = 4;
    im.outlineColor = Color{0.08f, 0.1f, 0.16f, 0.8f};
    im.shadowOffset = {0, 7};
    im.shadowColor = Color{0, 0, 0, 0.3f};
    auto& b = o.addComponent<Button>();
    if (!text.empty()) {
        Text& t = label(o, "Text", text, {}, fontSize);
        // Replaces the default 100x100 placement, so the label follows the button's size with 6
        // reference pixels free on each side.
        t.gameObject().getComponent<RectTransform>()->stretch(6);
    }
    return b;
}

Slider& slider(GameObject& parent, const std::string& name, const Place& at, Color fill) {
    GameObject& o = element(parent, name, at);
    // A Slider starts as a gauge with interactable off; a caller who wants it dragged has to
    // switch that on.
    auto& s = o.addComponent<Slider>();
    s.fillColor = fill;
    s.backgroundColor = Color{0.05f, 0.07f, 0.12f, 0.55f};
    return s;
}

std::vector<Vec2> playIcon() { return {{0.22f, 0.12f}, {0.86f, 0.5f}, {0.22f, 0.88f}}; }
std::vector<Vec2> pauseIcon() {
    // One outline around both bars, joined by a sliver along the bottom edge.
    return {{0.2f, 0.12f}, {0.42f, 0.12f}, {0.42f, 0.86f}, {0.58f, 0.86f}, {0.58f, 0.12f}, {0.8f, 0.12f},
            {0.8f, 0.88f}, {0.2f, 0.88f}};
}
std::vector<Vec2> arrowIcon(bool right) {
    std::vector<Vec2> p{{0.15f, 0.38f}, {0.55f, 0.38f}, {0.55f, 0.15f}, {0.9f, 0.5f}, {0.55f, 0.85f}, {0.55f, 0.62f}, {0.15f, 0.62f}};
    // Mirrors about the middle, so the tip at x = 0.9 moves to 0.1.
    if (!right)
        for (auto& q : p) q.x = 1 - q.x;
    return p;
}

}  // namespace kes::ui
