// The drawing service: a window or an off-screen surface, every camera's
// renderers, then the interface overlay, once per frame.
//
// Headless, and in a window without an accelerated renderer (or with
// --renderer software), everything is rasterised into one surface that the
// window only uploads. A window with an accelerated renderer submits the same
// triangles and glyphs through SDL_RenderGeometry instead; scripts'
// screenshots are still drawn in software.
#pragma once

#include <SDL.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/render/painter.h"

namespace kes {

class TextCache;
class Camera;
class Renderer;

/// Window and surface settings.
struct RenderConfig {
    int width = 1280, height = 720;  ///< pixels
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;  ///< where the window opens
    bool headless = false;           ///< off-screen surface, no window
    bool fullscreen = false;
    bool vsync = true;               ///< pace presents to the display; else 60 per second
    /// Draw through the window's accelerated renderer when it has one (else in
    /// software, presented without GL). Headless drawing is always software.
    bool gpu = true;
    bool pace = true;                ///< without vsync, hold the window at 60 frames per second
    std::string title;  ///< the window's
    std::string screenshotPrefix = "screenshot";  ///< F12 writes PREFIX-YYYYMMDD-HHMMSS.png
};

/// Drawn after the cameras: the interface (implemented by the UI system).
class OverlayPass {
public:
    virtual ~OverlayPass() = default;
    virtual void drawOverlay(Painter& p) = 0;
};

class RenderSystem : public EngineSystem {
public:
    /// A render system; nullptr with `error` set when no window or renderer
    /// can be made. SDL's video must be initialised by the caller. With a
    /// window it is registered with `engine` and draws every frame; headless
    /// it draws on demand (drawFrame, screenshot) unless added as a system.
    static std::unique_ptr<RenderSystem> create(Engine& engine, const RenderConfig& config, std::string& error);
    /// The render system made last (nullptr when none lives).
    static RenderSystem* current();
    ~RenderSystem() override;

    /// Draws the persistent and active scenes (every camera, then the overlay) and presents.
    void endFrame() override;
    /// Draws a frame now, without presenting (the first screenshot, tools).
    void drawFrame();
    /// Writes the last drawn frame as an opaque PNG.
    bool screenshot(const std::string& pngPath, std::string& error);
    /// Drawable size in pixels.
    int width() const { return width_; }
    int height() const { return height_; }
    /// Window resize, F11 fullscreen toggle, F12 screenshot.
    void handleEvent(const SDL_Event& e);
    /// Folder F12 writes into (created when needed).
    void setScreenshotFolder(std::string folder) { screenshotFolder_ = std::move(folder); }
    /// Told the file of each F12 screenshot once it is written.
    std::function<void(const std::string&)> onScreenshot;
    /// Changes the drawing size (headless surface; a window follows its own size).
    void resize(int w, int h);
    SDL_Window* window() { return window_; }
    bool headless() const { return window_ == nullptr; }
    /// The drawn frame (format RGB888).
    SDL_Surface* surface() { return surface_; }
    /// Colour of one pixel of the last frame; transparent black outside.
    Color pixel(int x, int y) const;
    /// Frames drawn so far.
    uint64_t framesDrawn() const { return framesDrawn_; }
    /// The window's frames go through the GPU (scripts' screenshots are still drawn in software).
    bool gpu() const { return gpu_; }

private:
    explicit RenderSystem(Engine& engine);
    bool makeTarget(int w, int h, std::string& error);
    void present();
    void pace();
    void drawScene(Painter& p);
    void drawGpuFrame();
    bool needsDepth();
    void readBack();
    bool saveSurface(const std::string& path, std::string& error);
    /// Logs a saved F12 screenshot and tells `onScreenshot`, or logs why it was not saved.
    void announceScreenshot(const std::string& path, bool saved, const std::string& error);

    Engine& engine_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* windowRenderer_ = nullptr;
    SDL_Texture* stream_ = nullptr;
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* soft_ = nullptr;
    std::unique_ptr<TextCache> text_;
    std::unique_ptr<TextCache> gpuText_;  // textures of the window's renderer
    bool gpu_ = false;
    std::string readBackPath_;  // F12 in a GPU window: where the next frame goes
    std::vector<Camera*> cams_;  // reused from frame to frame
    std::vector<Renderer*> drawables_;
    int width_ = 0, height_ = 0;
    bool vsync_ = false;
    bool pace_ = true;
    uint64_t lastFrameDrawn_ = ~uint64_t(0);
    uint64_t framesDrawn_ = 0;
    uint64_t lastPresentTicks_ = 0;
    std::string screenshotFolder_ = "screenshots";
    std::string screenshotPrefix_ = "screenshot";
};

}  // namespace kes
