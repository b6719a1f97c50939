/*
 * Renders strings with SDL_ttf and keeps them as white textures, together with their alpha as
 * plain bytes. get() checks that fonts work, rounds the size, looks up the entry and renders it
 * only on a miss. Each hit stamps the entry with the current frame, and endFrame() uses those
 * stamps to drop what has gone unused, so it has to be called once per frame.
 */
#include "engine/render/text_cache.h"

#include <SDL_ttf.h>

#include <cmath>

#include "engine/core/engine.h"

namespace kes {

namespace {
std::string gRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
std::string gBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

void logError(const std::string& s) {
    if (Engine::exists())
        debugLog().error(s);
    else
        SDL_Log("%s", s.c_str());
}
}  // namespace

// Call before any text is drawn: available() keeps its first answer and opened fonts stay cached,
// so later paths reach only sizes not yet opened.
void TextCache::setFontPaths(std::string regular, std::string bold) {
    gRegular = std::move(regular);
    gBold = std::move(bold);
}

TextCache::TextCache(SDL_Renderer* renderer) : renderer_(renderer) {}

// Has to run while the SDL renderer still exists, because destroying a renderer frees its textures
// too.
TextCache::~TextCache() {
    for (auto& [k, e] : entries_) SDL_DestroyTexture(e.texture);
    for (auto& [k, f] : fonts_)
        if (f) TTF_CloseFont(f);
}

bool TextCache::available() {
    if (tried_) return ok_;
    // Set before trying, so a failure is remembered and logged once instead of on every text.
    tried_ = true;
    if (!TTF_WasInit() && TTF_Init() != 0) {
        logError(std::string("text disabled: SDL_ttf failed to start: ") + TTF_GetError());
        return ok_ = false;
    }
    TTF_Font* probe = TTF_OpenFont(gRegular.c_str(), 16);
    if (!probe) {
        logError("text disabled: cannot open font " + gRegular + ": " + TTF_GetError());
        return ok_ = false;
    }
    TTF_CloseFont(probe);
    return ok_ = true;
}

TTF_Font* TextCache::font(int px, bool bold, int outline) {
    auto key = std::make_tuple(px, bold, outline);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second;
    TTF_Font* f = TTF_OpenFont((bold ? gBold : gRegular).c_str(), px);
    if (!f && bold) f = TTF_OpenFont(gRegular.c_str(), px);  // bold face missing: plain text beats none
    if (f) {
        TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
        if (outline > 0) TTF_SetFontOutline(f, outline);
    } else {
        logError("cannot open font at size " + std::to_string(px) + ": " + TTF_GetError());
    }
    // A failed open is stored as null as well, so that size is neither retried nor logged again.
    fonts_[key] = f;
    return f;
}

float TextCache::quantize(float size) {
    // Written as a negation so that NaN also gives 0.
    if (!(size > 0)) return 0;
    size = std::min(size, 512.0f);
    if (size <= 28) return std::max(4.0f, std::round(size));
    // Steps of about 4 percent: a zoom reuses a handful of textures.
    const float step = std::log(1.04f);
    // Sizes 31 and 32 both land on 32, and anything from 512 up ends at 511.
    return std::round(std::exp(std::round(std::log(size) / step) * step));
}

const TextCache::Entry* TextCache::get(const std::string& text, float size, bool bold, int outline, int wrapWidth,
                                       int align) {
    if (text.empty() || !available()) return nullptr;
    int px = int(quantize(size));
    if (px <= 0) return nullptr;
    bool multi = wrapWidth > 0 || text.find('\n') != std::string::npos;
    // Alignment has no effect on a single line, so it is zeroed to let such requests share one
    // entry.
    Key key{text, px, outline, wrapWidth, multi ? align : 0, bold};
    auto it = entries_.find(key);
    if (it != entries_.end()) {
        it->second.lastUsed = frame_;
        return &it->second;
    }
    TTF_Font* f = font(px, bold, outline);
    if (!f) return nullptr;
    SDL_Surface* s = nullptr;
    if (multi) {
        // Alignment is a state of the font handle, which other texts share, so it is set before
        // each wrapped rendering.
        TTF_SetFontWrappedAlign(f, align == 1 ? TTF_WRAPPED_ALIGN_CENTER
                                               : align == 2 ? TTF_WRAPPED_ALIGN_RIGHT : TTF_WRAPPED_ALIGN_LEFT);
        s = TTF_RenderUTF8_Blended_Wrapped(f, text.c_str(), SDL_Color{255, 255, 255, 255}, Uint32(std::max(0, wrapWidth)));
    } else {
        s = TTF_RenderUTF8_Blended(f, text.c_str(), SDL_Color{255, 255, 255, 255});
    }
    if (!s) return nullptr;
    SDL_Texture* t = SDL_CreateTextureFromSurface(renderer_, s);
    Entry e{t, s->w, s->h, float(px), frame_, {}};
    // The glyphs are white: their alpha is all a direct blit needs.
    if (SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0)) {
        e.coverage.resize(size_t(argb->w) * size_t(argb->h));
        SDL_LockSurface(argb);
        for (int y = 0; y < argb->h; ++y) {
            // Rows are found by pitch, since a surface may pad them beyond four bytes a pixel.
            const auto* row = reinterpret_cast<const Uint32*>(static_cast<const uint8_t*>(argb->pixels) + size_t(y) * argb->pitch);
            for (int x = 0; x < argb->w; ++x) e.coverage[size_t(y) * size_t(argb->w) + size_t(x)] = uint8_t(row[x] >> 24);
        }
        SDL_UnlockSurface(argb);
        SDL_FreeSurface(argb);
    }
    SDL_FreeSurface(s);
    if (!t) return nullptr;
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    // Inserting more texts does not move map elements, so the pointer holds until endFrame()
    // erases the entry.
    return &(entries_[key] = e);
}

Vec2 TextCache::measure(const std::string& text, float size, bool bold) {
    if (text.empty() || !available()) return {};
    int px = int(quantize(size));
    TTF_Font* f = px > 0 ? font(px, bold, 0) : nullptr;
    if (!f) return {};
    int w = 0, h = 0;
    TTF_SizeUTF8(f, text.c_str(), &w, &h);
    // Scales the result from the rounded size back to the wanted one: a width of 64 measured at 32
    // is reported as 62 for size 31.
    float k = size / float(px);
    return {w * k, h * k};
}

void TextCache::endFrame() {
    ++frame_;
    // Below 256 entries the sweep runs every 60th frame, from there on every frame.
    if (entries_.size() < 256 && frame_ % 60 != 0) return;
    // Texts change every frame (timers, scores): keep only what was drawn lately.
    uint64_t keep = entries_.size() > 1024 ? 2 : 120;
    for (auto it = entries_.begin(); it != entries_.end();) {
        // Something drawn in the frame just ended is 1 old here, so it survives even the short
        // limit of 2.
        if (frame_ - it->second.lastUsed > keep) {
            SDL_DestroyTexture(it->second.texture);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace kes
