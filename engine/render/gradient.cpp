/*
 * Builds colour ramps and samples them. Colour and alpha are looked up separately through the same
 * key search, then joined, so their keys need not share times or counts.
 */
#include "engine/render/gradient.h"

#include <algorithm>

namespace kes {

namespace {

float lerpValue(float a, float b, float t) { return a + (b - a) * t; }
Color lerpValue(Color a, Color b, float t) { return Color::lerp(a, b, t); }

// Takes the keys by value, so sorting leaves the gradient untouched. The stable sort keeps equal
// times in list order, which makes two such keys a hard step from the first to the second.
template <class Key, class V, class Get>
V sampleKeys(std::vector<Key> keys, float t, V fallback, Get get) {
    if (keys.empty()) return fallback;
    std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.time < b.time; });
    if (t <= keys.front().time) return get(keys.front());
    if (t >= keys.back().time) return get(keys.back());
    for (size_t i = 1; i < keys.size(); ++i)
        if (t <= keys[i].time) {
            float span = keys[i].time - keys[i - 1].time;
            float f = span > 0 ? (t - keys[i - 1].time) / span : 1;
            return lerpValue(get(keys[i - 1]), get(keys[i]), f);
        }
    return get(keys.back());
}

}  // namespace

Gradient Gradient::of(std::initializer_list<Color> colors) {
    Gradient g;
    size_t n = colors.size(), i = 0;
    for (Color c : colors) {
        // Three colours land at 0, 0.5 and 1; a single one sits at 0, avoiding a division by zero.
        float t = n > 1 ? float(i) / float(n - 1) : 0;
        g.colorKeys.push_back({t, c});
        g.alphaKeys.push_back({t, c.a});
        ++i;
    }
    return g;
}

Color Gradient::evaluate(float t) const {
    t = std::clamp(t, 0.0f, 1.0f);
    Color c = sampleKeys(colorKeys, t, Color{1, 1, 1, 1}, [](const ColorKey& k) { return k.color; });
    float a = sampleKeys(alphaKeys, t, 1.0f, [](const AlphaKey& k) { return k.alpha; });
    return {c.r, c.g, c.b, a};
}

}  // namespace kes
