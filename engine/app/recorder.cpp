#include "engine/app/recorder.h"

#include "engine/store/settings_store.h"

namespace kes {

Recorder::Recorder(const std::string& path, uint64_t seed, float frameTime, Engine& engine) {
    file_ = std::fopen(path.c_str(), "w");
    if (!file_) return;
    std::fprintf(file_, "# Kestrava session recording.\n");
    std::fprintf(file_, "# Replay: kestrava --headless --script %s --seed %llu --frame-time %.9g --data-dir DIR\n",
                 path.c_str(), (unsigned long long)seed, frameTime);
    std::fprintf(file_, "# (use a spare --data-dir: the replay first restores the progress it started from)\n");
    if (engine.hasStore()) {
        std::fprintf(file_, "store clear\n");
        for (auto& [k, v] : engine.store().all()) std::fprintf(file_, "store set \"%s\" %d\n", k.c_str(), v);
    }
}

Recorder::~Recorder() { finish(); }

void Recorder::observe(const SDL_Event& e) {
    char line[128];
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return;
            std::snprintf(line, sizeof line, "pointer down %d %d", e.button.x, e.button.y);
            pointerDown_ = true;
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !pointerDown_) return;
            std::snprintf(line, sizeof line, "pointer up");
            pointerDown_ = false;
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID || !pointerDown_) return;
            std::snprintf(line, sizeof line, "pointer move %d %d", e.motion.x, e.motion.y);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // The script has one pointer: the first finger down stands for it.
            if (e.type == SDL_FINGERDOWN && fingerHeld_) return;
            if (e.type != SDL_FINGERDOWN && (!fingerHeld_ || e.tfinger.fingerId != finger_)) return;
            if (SDL_Window* w = SDL_GetWindowFromID(e.tfinger.windowID)) SDL_GetWindowSize(w, &windowW_, &windowH_);
            int x = int(e.tfinger.x * windowW_), y = int(e.tfinger.y * windowH_);
            if (e.type == SDL_FINGERDOWN) {
                fingerHeld_ = true;
                finger_ = e.tfinger.fingerId;
                std::snprintf(line, sizeof line, "pointer down %d %d", x, y);
            } else if (e.type == SDL_FINGERMOTION) {
                std::snprintf(line, sizeof line, "pointer move %d %d", x, y);
            } else {
                fingerHeld_ = false;
                std::snprintf(line, sizeof line, "pointer up");
            }
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            if (e.key.repeat) return;
            const char* name = SDL_GetKeyName(e.key.keysym.sym);
            if (!name || !*name) return;
            std::snprintf(line, sizeof line, "key %s \"%s\"", e.type == SDL_KEYDOWN ? "down" : "up", name);
            break;
        }
        default:
            return;
    }
    pending_.push_back(line);
}

void Recorder::flushIdle() {
    if (idleFrames_ > 0) std::fprintf(file_, "frames %lld\n", idleFrames_);
    idleFrames_ = 0;
}

void Recorder::beginFrame() {
    if (!file_) return;
    if (!pending_.empty()) {
        flushIdle();
        for (auto& l : pending_) std::fprintf(file_, "%s\n", l.c_str());
        pending_.clear();
    }
    ++idleFrames_;
}

void Recorder::finish() {
    if (!file_) return;
    flushIdle();
    std::fclose(file_);
    file_ = nullptr;
}

}  // namespace kes
