/*
 * Turns live SDL events into lines of a replayable text script. The constructor writes the header
 * and the saved settings, observe() translates an event into a script line and queues it, and
 * beginFrame() writes the queue out before the frame that will see it. Frames without events are
 * only counted, then written as one "frames N" line. The held-button and finger state lets a
 * release or move be dropped when its press was not recorded. The host must call observe() for a
 * frame's events before beginFrame().
 */
#include "engine/app/recorder.h"

#include <algorithm>

#include "engine/store/settings_store.h"

namespace kes {

Recorder::Recorder(const std::string& path, uint64_t seed, float frameTime, Engine& engine, const std::string& title,
                   const std::string& program) {
    // Mode "w" empties an existing file. If opening fails, file_ stays null, which is what ok()
    // reports and what makes beginFrame() and finish() do nothing.
    file_ = std::fopen(path.c_str(), "w");
    if (!file_) return;
    std::fprintf(file_, "# %s session recording.\n", title.c_str());
    // Nine significant digits are enough for a float to read back as the same value, so the replay
    // steps by an identical frame time.
    std::fprintf(file_, "# Replay: %s --headless --script %s --seed %llu --frame-time %.9g --data-dir DIR\n",
                 program.c_str(), path.c_str(), (unsigned long long)seed, frameTime);
    std::fprintf(file_, "# (use a spare --data-dir: the replay first restores the progress it started from)\n");
    // Clearing comes before the sets, so keys that exist only in the replay's own store can't
    // survive. These lines precede the first "frames" line and so take effect before the replay
    // runs a frame.
    if (engine.hasStore()) {
        std::fprintf(file_, "store clear\n");
        for (auto& [k, v] : engine.store().all()) std::fprintf(file_, "store set \"%s\" %d\n", k.c_str(), v);
    }
}

// finish() clears file_, so destroying a recorder that was already finished closes nothing twice.
Recorder::~Recorder() { finish(); }

void Recorder::observe(const SDL_Event& e) {
    char line[128];
    // Gives the script's button numbers: 1 secondary, 2 middle. Other extra buttons give -1 and
    // are not recorded.
    auto mouseIndex = [](Uint8 b) { return b == SDL_BUTTON_RIGHT ? 1 : b == SDL_BUTTON_MIDDLE ? 2 : -1; };
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
            // SDL also reports touches as mouse events under this id. The finger cases below
            // record them, so keeping both would replay one touch twice.
            if (e.button.which == SDL_TOUCH_MOUSEID) return;
            if (e.button.button != SDL_BUTTON_LEFT) {
                int b = mouseIndex(e.button.button);
                if (b < 0) return;
                otherButtons_[b] = true;
                std::snprintf(line, sizeof line, "mouse down %d %d %d", b, e.button.x, e.button.y);
                break;
            }
            std::snprintf(line, sizeof line, "pointer down %d %d", e.button.x, e.button.y);
            pointerDown_ = true;
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID) return;
            if (e.button.button != SDL_BUTTON_LEFT) {
                int b = mouseIndex(e.button.button);
                // A release counts only after a recorded press, for example not when the button
                // went down before recording began.
                if (b < 0 || !otherButtons_[b]) return;
                otherButtons_[b] = false;
                std::snprintf(line, sizeof line, "mouse up %d", b);
                break;
            }
            if (!pointerDown_) return;
            std::snprintf(line, sizeof line, "pointer up");
            pointerDown_ = false;
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) return;
            // Moves are kept only while a button is held, and the primary button wins when several
            // are. Plain hovering leaves no line.
            if (pointerDown_)
                std::snprintf(line, sizeof line, "pointer move %d %d", e.motion.x, e.motion.y);
            else if (otherButtons_[1] || otherButtons_[2])
                std::snprintf(line, sizeof line, "mouse move %d %d", e.motion.x, e.motion.y);
            else
                return;
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // The mirror case of the mouse check: finger events that SDL made from the mouse are
            // already recorded as pointer lines.
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) return;
            if (SDL_Window* w = SDL_GetWindowFromID(e.tfinger.windowID)) SDL_GetWindowSize(w, &windowW_, &windowH_);
            // Finger positions arrive as fractions of the window, so 0.5 in a window 1280 wide
            // becomes 640. When the window can't be found, the last known size is used.
            int x = int(e.tfinger.x * windowW_), y = int(e.tfinger.y * windowH_);
            auto it = std::find_if(fingers_.begin(), fingers_.end(), [&](auto& f) { return f.first == e.tfinger.fingerId; });
            if (e.type == SDL_FINGERDOWN) {
                if (it != fingers_.end()) return;
                // The lowest free number, as the game numbers fingers.
                int id = 0;
                while (std::any_of(fingers_.begin(), fingers_.end(), [&](auto& f) { return f.second == id; })) ++id;
                // The script accepts finger numbers 0 to 9. A further finger is not stored, so its
                // moves and its release are dropped too.
                if (id > 9) return;
                fingers_.push_back({e.tfinger.fingerId, id});
                std::snprintf(line, sizeof line, "touch down %d %d %d", id, x, y);
            } else {
                if (it == fingers_.end()) return;
                if (e.type == SDL_FINGERMOTION) {
                    std::snprintf(line, sizeof line, "touch move %d %d %d", it->second, x, y);
                } else {
                    std::snprintf(line, sizeof line, "touch up %d", it->second);
                    fingers_.erase(it);
                }
            }
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // Auto-repeat is skipped, since a held key is fully described by one down and one up.
            if (e.key.repeat) return;
            const char* name = SDL_GetKeyName(e.key.keysym.sym);
            if (!name || !*name) return;
            std::snprintf(line, sizeof line, "key %s \"%s\"", e.type == SDL_KEYDOWN ? "down" : "up", name);
            break;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            const char* name = InputSystem::padButtonName(e.cbutton.button);
            if (!name) return;
            std::snprintf(line, sizeof line, "pad button %s %s", name, e.type == SDL_CONTROLLERBUTTONDOWN ? "down" : "up");
            break;
        }
        case SDL_CONTROLLERAXISMOTION: {
            const char* name = nullptr;
            float v = 0;
            if (!InputSystem::padAxisReading(e.caxis.axis, e.caxis.value, name, v)) return;
            std::snprintf(line, sizeof line, "pad axis %s %.4f", name, v);
            break;
        }
        default:
            return;
    }
    // Lines keep the order in which their events arrived, as a down and an up within one frame
    // must not swap.
    pending_.push_back(line);
}

// Writes the frames counted so far, and nothing for zero. Callers must have checked that file_ is
// open.
void Recorder::flushIdle() {
    if (idleFrames_ > 0) std::fprintf(file_, "frames %lld\n", idleFrames_);
    idleFrames_ = 0;
}

void Recorder::beginFrame() {
    if (!file_) return;
    if (!pending_.empty()) {
        // The earlier frames must be written before the new events. With three quiet frames and
        // then a press, this gives "frames 3", the press, and a new count starting at 1 for the
        // frame about to run.
        flushIdle();
        for (auto& l : pending_) std::fprintf(file_, "%s\n", l.c_str());
        pending_.clear();
    }
    ++idleFrames_;
}

void Recorder::finish() {
    if (!file_) return;
    // Writes the trailing frames, so the replay lasts as long as the session did. Events still
    // queued are not written, because no frame began after them.
    flushIdle();
    std::fclose(file_);
    file_ = nullptr;
}

}  // namespace kes
