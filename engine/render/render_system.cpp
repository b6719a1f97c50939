/*
 * Owns the window and its drawing targets and draws one picture per engine frame. endFrame picks
 * the path: with an accelerated renderer and no live depth-tested mesh, the scene goes straight to
 * the window's renderer; otherwise it is drawn into a memory surface, copied to a streaming
 * texture and presented. Both paths share drawScene, which works camera by camera. The surface,
 * its software renderer, the texture and their text cache are replaced together when the output
 * size changes. Screenshots are saved from that surface, so a GPU frame is first read back into
 * it.
 */
#include "engine/render/render_system.h"

#include <SDL_image.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <utility>

#include "engine/render/camera.h"
#include "engine/render/mesh3d.h"
#include "engine/render/renderer.h"
#include "engine/render/text_cache.h"

namespace kes {

namespace {
// Not owned. The latest system created takes this place, and a destructor clears it only if it
// still points to itself, so destroying an older system leaves a newer one current.
RenderSystem* gCurrent = nullptr;
}

RenderSystem* RenderSystem::current() { return gCurrent; }

// On failure fills `error` and returns null. The half-built system is then destroyed, which frees
// whatever was already made, so the early returns need no clean-up of their own.
std::unique_ptr<RenderSystem> RenderSystem::create(Engine& engine, const RenderConfig& cfg, std::string& error) {
    if (cfg.width <= 0 || cfg.height <= 0 || cfg.width > 16384 || cfg.height > 16384) {
        error = "bad drawing size " + std::to_string(cfg.width) + "x" + std::to_string(cfg.height);
        return nullptr;
    }
    std::unique_ptr<RenderSystem> rs(new RenderSystem(engine));
    int w = cfg.width, h = cfg.height;
    if (!cfg.headless) {
        Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
        if (cfg.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        rs->window_ = SDL_CreateWindow(cfg.title.c_str(), cfg.x, cfg.y, w, h, flags);
        if (!rs->window_) {
            error = std::string("cannot open a window: ") + SDL_GetError();
            return nullptr;
        }
        Uint32 rflags = cfg.vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
        // Drawing in software presents in software too, so no GL library is loaded: SDL would
        // otherwise put the window's surface on a GL texture, and Mesa alone is some 110 MB.
        if (!cfg.gpu) {
            rflags = SDL_RENDERER_SOFTWARE;
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        }
        rs->windowRenderer_ = SDL_CreateRenderer(rs->window_, -1, rflags);
        if (!rs->windowRenderer_) rs->windowRenderer_ = SDL_CreateRenderer(rs->window_, -1, SDL_RENDERER_SOFTWARE);
        if (!rs->windowRenderer_) {
            error = std::string("cannot make a renderer for the window: ") + SDL_GetError();
            return nullptr;
        }
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(rs->windowRenderer_, &info);
        // The flags tell what SDL really granted, which may differ from the request, above all
        // after the software fallback. Pacing and the choice of path follow them.
        rs->vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
        rs->pace_ = cfg.pace;
        rs->gpu_ = cfg.gpu && (info.flags & SDL_RENDERER_ACCELERATED) != 0;
        if (rs->gpu_) rs->gpuText_ = std::make_unique<TextCache>(rs->windowRenderer_);
        const std::string name = info.name ? info.name : "?";
        if (rs->gpu_)
            engine.log().info("drawing on the GPU through SDL's " + name + " renderer");
        else
            engine.log().info(std::string(cfg.gpu ? "no accelerated renderer: " : "") +
                              "drawing in software, presented by SDL's " + name + " renderer");
        // On a high-DPI display the output has more pixels than the window has units: 800x600 at
        // scale 2 gives 1600x1200. The target is made in pixels.
        SDL_GetRendererOutputSize(rs->windowRenderer_, &w, &h);
    } else {
        engine.log().info("drawing in software, off-screen");
    }
    rs->screenshotPrefix_ = cfg.screenshotPrefix;
    if (!rs->makeTarget(w, h, error)) return nullptr;
    // Headless frames are drawn on demand (screenshots) unless the caller adds the system.
    if (rs->window_) engine.addSystem(rs.get());
    gCurrent = rs.get();
    return rs;
}

RenderSystem::RenderSystem(Engine& engine) : engine_(engine) {}

RenderSystem::~RenderSystem() {
    engine_.removeSystem(this);
    if (gCurrent == this) gCurrent = nullptr;
    // Order matters from here on: text textures go before the renderers that own them, the
    // software renderer before the surface it draws into, and the window last.
    text_.reset();
    gpuText_.reset();
    if (soft_) SDL_DestroyRenderer(soft_);
    if (surface_) SDL_FreeSurface(surface_);
    if (stream_) SDL_DestroyTexture(stream_);
    if (windowRenderer_) SDL_DestroyRenderer(windowRenderer_);
    if (window_) SDL_DestroyWindow(window_);
}

// Builds the new surface, renderer and texture before releasing the old ones, so on failure the
// current target stays in use unchanged. Without a window there is no streaming texture, and that
// is no error.
bool RenderSystem::makeTarget(int w, int h, std::string& error) {
    w = std::max(w, 1), h = std::max(h, 1);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGB888);
    SDL_Renderer* r = s ? SDL_CreateSoftwareRenderer(s) : nullptr;
    SDL_Texture* t = nullptr;
    if (r && windowRenderer_) t = SDL_CreateTexture(windowRenderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, w, h);
    if (!s || !r || (windowRenderer_ && !t)) {
        error = std::string("cannot make a drawing surface: ") + SDL_GetError();
        if (t) SDL_DestroyTexture(t);
        if (r) SDL_DestroyRenderer(r);
        if (s) SDL_FreeSurface(s);
        return false;
    }
    // Text textures belong to the old software renderer.
    text_.reset();
    if (soft_) SDL_DestroyRenderer(soft_);
    if (surface_) SDL_FreeSurface(surface_);
    if (stream_) SDL_DestroyTexture(stream_);
    surface_ = s, soft_ = r, stream_ = t;
    text_ = std::make_unique<TextCache>(soft_);
    width_ = w, height_ = h;
    SDL_FillRect(surface_, nullptr, SDL_MapRGB(surface_->format, 0, 0, 0));
    return true;
}

void RenderSystem::resize(int w, int h) {
    // One resize can arrive as both window events that handleEvent accepts; the second finds the
    // size already right and costs nothing.
    if (w == width_ && h == height_) return;
    std::string err;
    if (!makeTarget(w, h, err)) engine_.log().error(err);
}

void RenderSystem::drawFrame() {
    Painter p(soft_, text_.get(), width_, height_, surface_);
    // The painter writes triangles straight into the surface, so commands still queued in the
    // renderer must land first, or they would later cover the new picture.
    SDL_RenderFlush(soft_);
    drawScene(p);
    SDL_RenderPresent(soft_);  // the software renderer batches until presented
    text_->endFrame();
    ++framesDrawn_;
}

void RenderSystem::drawGpuFrame() {
    SDL_SetRenderDrawColor(windowRenderer_, 0, 0, 0, 255);
    SDL_RenderClear(windowRenderer_);
    {
        // With a null target, triangles go through SDL's renderer. The inner scope ends the
        // painter, whose destructor flushes, before the text cache's frame is closed.
        Painter p(windowRenderer_, gpuText_.get(), width_, height_, nullptr);
        drawScene(p);
    }
    gpuText_->endFrame();
    ++framesDrawn_;
}

void RenderSystem::drawScene(Painter& p) {
    // The lists are members, so their storage is reused from frame to frame; their contents are
    // rebuilt each time.
    std::vector<Camera*>& cams = cams_;
    std::vector<Renderer*>& drawables = drawables_;
    cams.clear();
    drawables.clear();
    for (Component* c : engine_.tracked<Camera>())
        if (Engine::isLive(c) && c->enabled()) cams.push_back(static_cast<Camera*>(c));
    for (Component* c : engine_.tracked<Renderer>())
        if (Engine::isLive(c) && c->enabled()) drawables.push_back(static_cast<Renderer*>(c));
    // Lower depth draws first, so higher cameras end up on top; equal depths keep the engine's
    // order.
    std::stable_sort(cams.begin(), cams.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
    // Layer outranks order: layer 0 with order 50 is drawn before, and so beneath, layer 1 with
    // order -10. The serial settles ties, which keeps overlapping drawables from swapping between
    // frames.
    std::stable_sort(drawables.begin(), drawables.end(), [](Renderer* a, Renderer* b) {
        if (a->sortingLayer != b->sortingLayer) return a->sortingLayer < b->sortingLayer;
        if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
        return a->serial_ < b->serial_;
    });
    // Black under everything unless the first camera clears the whole target anyway.
    if (cams.empty() || !cams.front()->clearBackground || !(View::of(*cams.front()).rect == RectF{0, 0, float(width_), float(height_)}))
        p.clear(Color{0, 0, 0, 1});
    for (Camera* cam : cams) {
        View view = View::of(*cam);
        RectF clip = view.rect;
        p.setClip(&clip);
        if (cam->clearBackground) p.clear(cam->backgroundColor);
        p.resetDepth();
        for (Renderer* r : drawables) {
            int layer = r->gameObject().layer;
            // A mask of 5 (binary 101) shows layers 0 and 2 and skips 1. Layers outside 0 to 31
            // have no bit, and shifting by them would be undefined, so they are drawn for every
            // camera.
            if (layer >= 0 && layer < 32 && !(cam->cullingMask & (1u << layer))) continue;
            r->draw(p, view);
        }
        // This camera's batched triangles go out before the next camera or the overlay changes the
        // clip.
        p.flush();
    }
    p.setClip(nullptr);
    // Drawn last and unclipped, so the overlay lies over all cameras and may use the whole target.
    if (auto* overlay = engine_.system<OverlayPass>()) overlay->drawOverlay(p);
    p.flush();
}

// One live, enabled mesh is enough, even if no camera's mask shows its layer.
bool RenderSystem::needsDepth() {
    for (Component* c : engine_.tracked<MeshRenderer3D>())
        if (Engine::isLive(c) && c->enabled()) return true;
    return false;
}

void RenderSystem::present() {
    if (!windowRenderer_) return;
    SDL_UpdateTexture(stream_, nullptr, surface_->pixels, surface_->pitch);
    SDL_RenderClear(windowRenderer_);
    // Null rectangles stretch the picture over the whole window, so it still fills it if a resize
    // failed and the old target remains.
    SDL_RenderCopy(windowRenderer_, stream_, nullptr, nullptr);
    SDL_RenderPresent(windowRenderer_);
    pace();
}

void RenderSystem::pace() {
    if (!vsync_ && pace_) {
        // No display pacing: hold the window at 60 frames per second.
        uint64_t now = SDL_GetTicks64(), due = lastPresentTicks_ + 16;
        // A frame presented 5 ms after the last one waits 11 ms; a late one goes on at once. Zero
        // means nothing has been presented yet, so the first frame does not wait.
        if (lastPresentTicks_ && now < due) SDL_Delay(Uint32(due - now));
        // Read again after the delay, so the next wait counts from the real time and a slow frame
        // is not made up for by a burst of quick ones.
        lastPresentTicks_ = SDL_GetTicks64();
    }
}

void RenderSystem::endFrame() {
    // Registered twice by mistake, or called again in the same frame: draw once.
    uint64_t frame = engine_.time().frameCount;
    if (frame == lastFrameDrawn_) return;
    lastFrameDrawn_ = frame;
    // Depth-tested meshes need the software depth buffer: such frames are drawn in software.
    if (gpu_ && !needsDepth()) {
        drawGpuFrame();
        if (!readBackPath_.empty()) readBack();
        SDL_RenderPresent(windowRenderer_);
        pace();
        return;
    }
    drawFrame();
    present();
}

void RenderSystem::readBack() {
    // Taking the path clears the request first, so a failed read is reported once and not tried
    // again on each frame.
    const std::string path = std::exchange(readBackPath_, {});
    std::string err;
    // The frame just drawn, before it is presented (the back buffer is undefined after).
    if (SDL_RenderReadPixels(windowRenderer_, nullptr, SDL_PIXELFORMAT_RGB888, surface_->pixels, surface_->pitch) != 0)
        engine_.log().error(std::string("cannot read the frame back: ") + SDL_GetError());
    else
        announceScreenshot(path, saveSurface(path, err), err);
}

void RenderSystem::announceScreenshot(const std::string& path, bool saved, const std::string& error) {
    if (!saved) return engine_.log().error(error);
    engine_.log().info("screenshot " + path);
    if (onScreenshot) onScreenshot(path);
}

Color RenderSystem::pixel(int x, int y) const {
    if (!surface_ || x < 0 || y < 0 || x >= width_ || y >= height_) return {0, 0, 0, 0};
    // Rows are found by pitch, in bytes, because a surface may pad them beyond width times four.
    const auto* row = static_cast<const uint8_t*>(surface_->pixels) + size_t(y) * size_t(surface_->pitch);
    Uint32 v = reinterpret_cast<const Uint32*>(row)[x];
    Uint8 r, g, b;
    SDL_GetRGB(v, surface_->format, &r, &g, &b);
    return Color::bytes(r, g, b);
}

bool RenderSystem::screenshot(const std::string& path, std::string& error) {
    // Off-screen, nothing may have been drawn yet, so a first frame is made here; after that the
    // surface is saved as it stands.
    if (framesDrawn_ == 0) drawFrame();
    return saveSurface(path, error);
}

bool RenderSystem::saveSurface(const std::string& path, std::string& error) {
    std::error_code ec;
    auto parent = std::filesystem::path(path).parent_path();
    // The error code is not examined: if the folder cannot be made, writing the PNG fails below
    // and reports it.
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(surface_, SDL_PIXELFORMAT_RGB24, 0);
    if (!rgb) {
        error = std::string("cannot convert the frame: ") + SDL_GetError();
        return false;
    }
    int rc = IMG_SavePNG(rgb, path.c_str());
    SDL_FreeSurface(rgb);
    if (rc != 0) {
        error = "cannot write " + path + ": " + IMG_GetError();
        return false;
    }
    return true;
}

void RenderSystem::handleEvent(const SDL_Event& e) {
    if (e.type == SDL_WINDOWEVENT && window_ && SDL_GetWindowFromID(e.window.windowID) == window_ &&
        (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED)) {
        int w = 0, h = 0;
        // Asks the renderer for its size in pixels, since the event carries window units, which
        // differ on high-DPI displays.
        SDL_GetRendererOutputSize(windowRenderer_, &w, &h);
        resize(w, h);
    } else if (e.type == SDL_KEYDOWN && !e.key.repeat && e.key.keysym.sym == SDLK_F11 && window_) {
        // SDL's desktop fullscreen flag includes the plain fullscreen bit, so either kind of
        // fullscreen counts here and F11 leaves it.
        bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
        SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else if (e.type == SDL_KEYDOWN && !e.key.repeat && e.key.keysym.sym == SDLK_F12) {
        std::time_t t = std::time(nullptr);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&t));
        std::string path = (std::filesystem::path(screenshotFolder_) / (screenshotPrefix_ + "-" + stamp + ".png")).string();
        if (gpu_) {
            readBackPath_ = path;  // read from the GPU after the next frame is drawn
            return;
        }
        std::string err;
        announceScreenshot(path, screenshot(path, err), err);
    }
}

}  // namespace kes
