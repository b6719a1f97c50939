// --record: turns what the player does into a script that replays it.
#pragma once

#include <SDL.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/input/input.h"

namespace kes {

class Recorder {
public:
    /// The file's first lines name the game (`title`) and the command that replays it (`program`).
    Recorder(const std::string& path, uint64_t seed, float frameTime, Engine& engine, const std::string& title,
             const std::string& program);
    ~Recorder();
    bool ok() const { return file_ != nullptr; }
    /// Notes one window event (pointer, touch, key) for the frame about to run.
    void observe(const SDL_Event& e);
    /// Called before each frame: writes the previous frame's happenings.
    void beginFrame();
    void finish();

private:
    void flushIdle();
    std::FILE* file_ = nullptr;
    std::vector<std::string> pending_;
    long long idleFrames_ = 0;
    bool pointerDown_ = false;
    bool otherButtons_[3] = {};  ///< secondary and middle mouse buttons held (index 1, 2)
    /// Fingers held, by their number in the script (0 to 9).
    std::vector<std::pair<SDL_FingerID, int>> fingers_;
    int windowW_ = 0, windowH_ = 0;
};

}  // namespace kes
