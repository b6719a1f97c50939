// Fonts and rendered text, cached as white textures that drawing tints.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>
#include <tuple>
#include <unordered_map>

#include "engine/core/math.h"

typedef struct _TTF_Font TTF_Font;

namespace kes {

class TextCache {
public:
    /// One rendered text: a white texture of w x h pixels at `renderedSize`,
    /// and its coverage (0..255 a pixel, row by row) for drawing straight into
    /// a surface.
    struct Entry {
        SDL_Texture* texture = nullptr;
        int w = 0, h = 0;
        float renderedSize = 0;
        uint64_t lastUsed = 0;
        std::vector<uint8_t> coverage;
    };

    explicit TextCache(SDL_Renderer* renderer);
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    /// True once a font file opened; a missing font was logged once.
    bool available();
    /// The text at a size near `size` (sizes are rounded so zooming text
    /// reuses textures); `outline` > 0 gives the outline-only glyphs;
    /// `wrapWidth` > 0 breaks lines; `align` is 0 left, 1 centre, 2 right for
    /// multi-line text. Null when the text is empty or no font is available.
    const Entry* get(const std::string& text, float size, bool bold, int outline = 0, int wrapWidth = 0, int align = 0);
    /// Pixel size of one line of text at exactly `size`.
    Vec2 measure(const std::string& text, float size, bool bold);
    /// The size textures are made at for a wanted size.
    static float quantize(float size);
    /// Drops textures unused for a while; call once per frame.
    void endFrame();
    size_t size() const { return entries_.size(); }

    static void setFontPaths(std::string regular, std::string bold);

private:
    TTF_Font* font(int px, bool bold, int outline);

    SDL_Renderer* renderer_;
    bool tried_ = false, ok_ = false;
    std::map<std::tuple<int, bool, int>, TTF_Font*> fonts_;
    struct Key {
        std::string text;
        int px, outline, wrap, align;
        bool bold;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const {
            return std::hash<std::string>()(k.text) ^ (size_t(k.px) * 131 + size_t(k.outline) * 7919 + size_t(k.wrap) * 31 +
                                                       size_t(k.align) * 3 + size_t(k.bold));
        }
    };
    std::unordered_map<Key, Entry, KeyHash> entries_;
    uint64_t frame_ = 0;
};

}  // namespace kes
