/*
 * Turns SDL events and injected input into a queue, then applies that queue once a frame to the
 * state that game code reads. handleEvent and the inject methods append events; beginFrame clears
 * the previous frame's edges and passes each event to apply, which either changes the state or
 * asks to wait a frame so that no press is lost. Keyboard and gamepad share one set of keys, and
 * the first pointer down doubles as mouse button 0. The getters read the resulting sets, so their
 * answers hold steady between two beginFrame calls.
 */
#include "engine/input/input.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

namespace kes {

namespace {

// Stick travel below this reads as centred: worn pads rest a little off zero.
constexpr float kStickDeadZone = 0.2f;

// Maps a raw stick reading to -1..1. The clamp is needed because -32768 / 32767 falls just below
// -1. Travel of 0.6 gives (0.6 - 0.2) / 0.8 = 0.5, so the value grows from 0 at the edge of the
// dead zone without a jump.
float stickValue(Sint16 raw) {
    float v = std::clamp(raw / 32767.0f, -1.0f, 1.0f);
    if (std::fabs(v) < kStickDeadZone) return 0;
    // Rescale so the value still reaches 1 at full travel.
    return (v - std::copysign(kStickDeadZone, v)) / (1 - kStickDeadZone);
}

// The size test comes first because std::equal reads as many characters from b as a has. The casts
// to unsigned char are needed since std::tolower is undefined for negative values.
bool caseEqual(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// A named button and the keys that work it. SDL_SCANCODE_UNKNOWN fills an unused slot, and the
// button getters skip it.
struct ButtonKeys {
    const char* name;
    SDL_Scancode keys[2];
};
// Buttons are read from keys, so the gamepad buttons feed the same keys.
constexpr ButtonKeys kButtons[] = {
    {"Jump", {SDL_SCANCODE_SPACE, SDL_SCANCODE_UNKNOWN}},
    {"Fire1", {SDL_SCANCODE_LCTRL, SDL_SCANCODE_UNKNOWN}},
    {"Submit", {SDL_SCANCODE_RETURN, SDL_SCANCODE_KP_ENTER}},
    {"Cancel", {SDL_SCANCODE_ESCAPE, SDL_SCANCODE_UNKNOWN}},
};

const ButtonKeys* findButton(std::string_view name) {
    for (auto& b : kButtons)
        if (caseEqual(b.name, name)) return &b;
    return nullptr;
}

// The key a pad button also presses, which is how pad A reaches "Jump" through Space. Buttons that
// give SDL_SCANCODE_UNKNOWN, such as Start or Y, are seen through the pad button getters alone.
SDL_Scancode padButtonKey(Uint8 button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return SDL_SCANCODE_LEFT;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return SDL_SCANCODE_RIGHT;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return SDL_SCANCODE_UP;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return SDL_SCANCODE_DOWN;
        case SDL_CONTROLLER_BUTTON_A: return SDL_SCANCODE_SPACE;
        case SDL_CONTROLLER_BUTTON_B: return SDL_SCANCODE_ESCAPE;
        case SDL_CONTROLLER_BUTTON_X: return SDL_SCANCODE_LCTRL;
        default: return SDL_SCANCODE_UNKNOWN;
    }
}

// SDL numbers the middle button 2 and the right one 3; here right is 1 and middle is 2. Any
// further button gives -1, which handleEvent drops.
int mouseIndex(Uint8 sdlButton) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT: return 0;
        case SDL_BUTTON_RIGHT: return 1;
        case SDL_BUTTON_MIDDLE: return 2;
        default: return -1;
    }
}

}  // namespace

const char* deviceName(InputDevice d) {
    switch (d) {
        case InputDevice::Pointer: return "pointer";
        case InputDevice::Keyboard: return "keyboard";
        case InputDevice::Gamepad: return "gamepad";
        default: return "none";
    }
}

namespace {
// The current engine's input, asked for by many components every frame: found
// once, and found again whenever an input system comes or goes.
const Engine* currentFor = nullptr;
InputSystem* currentInput = nullptr;
}  // namespace

InputSystem::InputSystem(Engine& engine) : engine_(engine) {
    engine_.addSystem(this);
    // Forgetting the engine forces current() to search again, even when it had already looked in
    // this same engine.
    currentFor = nullptr;
}

InputSystem::~InputSystem() {
    // Closing the pad queues release events, which is harmless here because no further frame
    // applies them.
    closePad();
    engine_.removeSystem(this);
    currentFor = nullptr, currentInput = nullptr;
}

// Returns nullptr without an engine. A failed search is not remembered: currentInput stays null,
// so the next call asks the engine again.
InputSystem* InputSystem::current() {
    if (!Engine::exists()) return nullptr;
    const Engine& e = engine();
    if (currentFor != &e || !currentInput) currentFor = &e, currentInput = e.system<InputSystem>();
    return currentInput;
}

namespace {
// is_transparent, together with std::equal_to<>, lets the map be searched with a string_view
// without building a std::string for each lookup.
struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
}  // namespace

int InputSystem::keyFromName(std::string_view name) {
    // Components ask by name every frame: each name is resolved once, and the
    // few asked for while a key is held are found among the last ones asked
    // (by their letters) before the table is hashed into.
    struct Recent {
        // The text has no terminator and is compared by size. Names of up to 14 characters fit.
        char text[15];
        // 0xff marks an unused slot: no name short enough to be kept here has that length, so an
        // empty slot cannot match.
        uint8_t size = 0xff;
        int key = 0;
    };
    static Recent recent[8];
    static unsigned nextRecent = 0;
    const bool short_ = name.size() < sizeof Recent::text;
    if (short_)
        for (const Recent& r : recent)
            if (r.size == name.size() && std::memcmp(r.text, name.data(), name.size()) == 0) return r.key;
    static std::unordered_map<std::string, int, NameHash, std::equal_to<>> known;
    int key;
    if (auto it = known.find(name); it != known.end()) {
        key = it->second;
    } else {
        key = resolveKeyName(name);
        // Unknown names are remembered as well, so the cap keeps the table from growing without
        // end. Past 512 entries a new name is still resolved correctly, just not stored in the
        // table.
        if (known.size() < 512) known.emplace(std::string(name), key);
    }
    if (short_) {
        // The slots are overwritten in turn, so the ninth distinct short name replaces the first.
        // The counter may wrap freely, as its range is a multiple of 8.
        Recent& r = recent[nextRecent++ % 8];
        std::memcpy(r.text, name.data(), name.size());
        r.size = uint8_t(name.size());
        r.key = key;
    }
    return key;
}

// Tries the short aliases, then SDL's own key names. An alias without a side means the left key:
// "Shift" finds the left one and not the right. Empty, overlong and unrecognised names give
// SDL_SCANCODE_UNKNOWN.
int InputSystem::resolveKeyName(std::string_view name) {
    static const std::pair<const char*, SDL_Scancode> aliases[] = {
        {"Enter", SDL_SCANCODE_RETURN}, {"Esc", SDL_SCANCODE_ESCAPE}, {"Ctrl", SDL_SCANCODE_LCTRL},
        {"Shift", SDL_SCANCODE_LSHIFT}, {"Alt", SDL_SCANCODE_LALT},   {"Spacebar", SDL_SCANCODE_SPACE},
    };
    if (name.empty() || name.size() > 40) return SDL_SCANCODE_UNKNOWN;
    for (auto& [alias, code] : aliases)
        if (caseEqual(alias, name)) return code;
    // Scancodes, not keycodes: their names resolve without SDL running, and
    // WASD stays where it is on any keyboard layout.
    std::string z(name);
    // SDL needs a terminated string, which a string_view does not promise, hence the copy.
    return SDL_GetScancodeFromName(z.c_str());
}

// --- feeding

bool InputSystem::injectKey(std::string_view sdlName, bool down) {
    int key = keyFromName(sdlName);
    if (key == SDL_SCANCODE_UNKNOWN) return false;
    Event ev{Event::Key};
    ev.key = key;
    ev.down = down;
    // True tells the caller that the name was known and the event queued; getKey changes once
    // beginFrame has applied it.
    queue_.push_back(ev);
    return true;
}

void InputSystem::injectPointerDown(int id, Vec2 px) {
    Event ev{Event::PointerDown};
    ev.id = id;
    ev.pos = px;
    ev.mouse = id == kMousePointer;
    queue_.push_back(ev);
}

void InputSystem::injectPointerMove(int id, Vec2 px) {
    Event ev{Event::PointerMove};
    ev.id = id;
    ev.pos = px;
    ev.mouse = id == kMousePointer;
    queue_.push_back(ev);
}

void InputSystem::injectPointerUp(int id) {
    Event ev{Event::PointerUp};
    ev.id = id;
    ev.mouse = id == kMousePointer;
    queue_.push_back(ev);
}

// Sticks pass through the dead zone, while triggers run from 0 to 1 without one. For any other
// axis it returns false and leaves name and value alone.
bool InputSystem::padAxisReading(Uint8 sdlAxis, Sint16 raw, const char*& name, float& value) {
    switch (sdlAxis) {
        case SDL_CONTROLLER_AXIS_LEFTX: name = "Horizontal", value = stickValue(raw); return true;
        // SDL's stick y grows downwards; "Vertical" is up-positive.
        case SDL_CONTROLLER_AXIS_LEFTY: name = "Vertical", value = -stickValue(raw); return true;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: name = "Throttle", value = std::clamp(raw / 32767.0f, 0.f, 1.f); return true;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT: name = "Brake", value = std::clamp(raw / 32767.0f, 0.f, 1.f); return true;
        default: return false;
    }
}

namespace {
constexpr std::pair<const char*, Uint8> kPadButtonNames[] = {
    {"A", SDL_CONTROLLER_BUTTON_A},           {"B", SDL_CONTROLLER_BUTTON_B},
    {"X", SDL_CONTROLLER_BUTTON_X},           {"Start", SDL_CONTROLLER_BUTTON_START},
    {"DpadLeft", SDL_CONTROLLER_BUTTON_DPAD_LEFT}, {"DpadRight", SDL_CONTROLLER_BUTTON_DPAD_RIGHT},
    {"DpadUp", SDL_CONTROLLER_BUTTON_DPAD_UP},     {"DpadDown", SDL_CONTROLLER_BUTTON_DPAD_DOWN},
    {"Y", SDL_CONTROLLER_BUTTON_Y},           {"Back", SDL_CONTROLLER_BUTTON_BACK},
    {"LeftShoulder", SDL_CONTROLLER_BUTTON_LEFTSHOULDER}, {"RightShoulder", SDL_CONTROLLER_BUTTON_RIGHTSHOULDER},
};

// An unknown name gives SDL_CONTROLLER_BUTTON_INVALID, which injectPadButton refuses and the pad
// getters do not find among the held buttons.
int padButtonFromName(std::string_view name) {
    for (auto& [n, button] : kPadButtonNames)
        if (caseEqual(n, name)) return button;
    return SDL_CONTROLLER_BUTTON_INVALID;
}
}  // namespace

const char* InputSystem::padButtonName(Uint8 sdlButton) {
    for (auto& [n, button] : kPadButtonNames)
        if (button == sdlButton) return n;
    return nullptr;
}

// Button 0 travels as the mouse pointer, so a left click and a finger take the same path through
// apply. Other buttons become MouseButton events.
void InputSystem::injectMouseButton(int button, bool down, Vec2 px) {
    if (button == 0) {
        if (down) {
            injectPointerDown(kMousePointer, px);
        } else {
            // A pointer-up event carries no position, so the move goes first to make the release
            // happen at px.
            injectPointerMove(kMousePointer, px);
            injectPointerUp(kMousePointer);
        }
        return;
    }
    Event ev{Event::MouseButton};
    ev.key = button;
    ev.down = down;
    ev.pos = px;
    queue_.push_back(ev);
}

bool InputSystem::injectPadButton(std::string_view name, bool down) {
    const int button = padButtonFromName(name);
    if (button == SDL_CONTROLLER_BUTTON_INVALID) return false;
    padButtonEvent(button, down);
    return true;
}

void InputSystem::padButtonEvent(int button, bool down) {
    Event ev{Event::PadButton};
    ev.key = button;
    ev.down = down;
    ev.source = 1;
    queue_.push_back(ev);
}

void InputSystem::injectWindowFocus(bool focused) {
    Event ev{Event::Window};
    // For Window events key picks the flag that apply writes: 0 is focused_, and any other value
    // is minimised_.
    ev.key = 0;
    ev.down = focused;
    queue_.push_back(ev);
}

void InputSystem::injectWindowMinimised(bool minimised) {
    Event ev{Event::Window};
    ev.key = 1;
    ev.down = minimised;
    queue_.push_back(ev);
}

// Queues the axis under its own spelling rather than the caller's, because getAxis finds axes_
// entries by exact name. "horizontal" is therefore stored as "Horizontal". The value is clamped
// but skips the stick's dead zone.
bool InputSystem::injectPadAxis(std::string_view name, float value) {
    for (const char* a : {"Horizontal", "Vertical"})
        if (caseEqual(a, name)) {
            padAxis(a, std::clamp(value, -1.0f, 1.0f));
            return true;
        }
    for (const char* a : {"Throttle", "Brake"})
        if (caseEqual(a, name)) {
            padAxis(a, std::clamp(value, 0.0f, 1.0f));
            return true;
        }
    return false;
}

// The finger numbers are forgotten at once, but held input is let go when the queued event is
// applied. A finger still on the glass has no number after this, so its moves and its lift are
// ignored until it touches down again.
void InputSystem::releaseAll() {
    fingers_.clear();
    queue_.push_back(Event{Event::ReleaseAll});
}

// SDL reports fingers as fractions of the window: 0.5 on a screen 800 wide becomes 400. The clamp
// keeps a touch that strays over the edge on the screen.
Vec2 InputSystem::fingerPos(float nx, float ny) const {
    return {std::clamp(nx, 0.0f, 1.0f) * float(screenW_), std::clamp(ny, 0.0f, 1.0f) * float(screenH_)};
}

// Gives an SDL finger its small pointer id. With create false an unknown finger yields kNoPointer,
// so a stray move or lift does not start a press.
int InputSystem::fingerId(int64_t sdlFinger, bool create) {
    auto it = fingers_.find(sdlFinger);
    if (it != fingers_.end()) return it->second;
    if (!create) return kNoPointer;
    // The lowest free number, so the first finger is 0 like on a phone.
    int id = 0;
    while (std::any_of(fingers_.begin(), fingers_.end(), [&](const auto& f) { return f.second == id; })) ++id;
    // With fingers 0 and 1 down, lifting 0 frees that number and the next touch takes it while the
    // other stays 1. The number can return while the old release is still queued; apply then makes
    // the new press wait.
    fingers_[sdlFinger] = id;
    return id;
}

void InputSystem::handleEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // A repeat is no new press. After releaseAll it would even press the key again,
            // because the key no longer counts as held.
            if (e.key.repeat) return;
            Event ev{Event::Key};
            ev.key = e.key.keysym.scancode;
            ev.down = e.type == SDL_KEYDOWN;
            queue_.push_back(ev);
            return;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // A touch already arrives as a finger; its mouse copy would press twice.
            if (e.button.which == SDL_TOUCH_MOUSEID) return;
            int b = mouseIndex(e.button.button);
            if (b < 0) return;
            // pointScale_ turns SDL's window coordinates into the units of the screen size, which
            // is scaled by the same factor below.
            injectMouseButton(b, e.type == SDL_MOUSEBUTTONDOWN, {e.button.x * pointScale_, e.button.y * pointScale_});
            return;
        }
        case SDL_MOUSEMOTION: {
            if (e.motion.which == SDL_TOUCH_MOUSEID) return;
            Vec2 p{e.motion.x * pointScale_, e.motion.y * pointScale_};
            // A move with the left button held belongs to the pressed pointer and can mark it
            // Moved. Without the button it changes mousePos_ and no pointer.
            if (e.motion.state & SDL_BUTTON_LMASK)
                injectPointerMove(kMousePointer, p);
            else {
                Event ev{Event::MouseMove};
                ev.pos = p;
                queue_.push_back(ev);
            }
            return;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // SDL can also turn mouse presses into fingers; the mouse is handled above.
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) return;
            Vec2 p = fingerPos(e.tfinger.x, e.tfinger.y);
            if (e.type == SDL_FINGERDOWN) {
                int id = fingerId(e.tfinger.fingerId, true);
                injectPointerDown(id, p);
            } else {
                int id = fingerId(e.tfinger.fingerId, false);
                if (id == kNoPointer) return;
                // A lift also sends its position first, so the pointer ends where the finger left
                // the glass.
                injectPointerMove(id, p);
                if (e.type == SDL_FINGERUP) {
                    injectPointerUp(id);
                    fingers_.erase(e.tfinger.fingerId);
                }
            }
            return;
        }
        case SDL_CONTROLLERDEVICEADDED:
            // One pad is used at a time; another one plugged in meanwhile is ignored. SDL gives a
            // device index in this event but an instance id in the removal event, which is why the
            // removal below compares instance ids.
            if (!pad_) openPad(e.cdevice.which);
            return;
        case SDL_CONTROLLERDEVICEREMOVED:
            if (pad_ && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad_)) == e.cdevice.which) {
                // closePad clears pad_, which lets the loop below run; it stops at the first
                // controller that opens.
                closePad();
                // Another pad still plugged in takes over.
                for (int i = 0; i < SDL_NumJoysticks() && !pad_; ++i)
                    if (SDL_IsGameController(i)) openPad(i);
            }
            return;
        case SDL_CONTROLLERAXISMOTION: {
            // Motion from a pad other than the open one is dropped, so two sticks cannot fight
            // over the same axis.
            if (!pad_ || SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad_)) != e.caxis.which) return;
            const char* name = nullptr;
            float v = 0;
            if (padAxisReading(e.caxis.axis, e.caxis.value, name, v)) padAxis(name, v);
            return;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            if (!pad_ || SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad_)) != e.cbutton.which) return;
            padButtonEvent(e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN);
            return;
        }
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                setScreenSize(int(std::lround(e.window.data1 * pointScale_)),
                              int(std::lround(e.window.data2 * pointScale_)));
            // Keys released while another window has focus never reach us.
            else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                // The release is queued ahead of the focus change, and beginFrame keeps that order
                // even when the release has to wait.
                releaseAll();
                injectWindowFocus(false);
            } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
                injectWindowFocus(true);
            else if (e.window.event == SDL_WINDOWEVENT_MINIMIZED)
                injectWindowMinimised(true);
            else if (e.window.event == SDL_WINDOWEVENT_RESTORED)
                injectWindowMinimised(false);
            return;
        default: return;
    }
}

void InputSystem::padAxis(const std::string& name, float v) {
    Event ev{Event::Axis};
    ev.axis = name;
    ev.value = v;
    queue_.push_back(ev);
}

// Leaves pad_ null when SDL cannot open the device, so the caller's search can go on to the next
// one.
void InputSystem::openPad(int deviceIndex) {
    if (!SDL_IsGameController(deviceIndex)) return;
    pad_ = SDL_GameControllerOpen(deviceIndex);
    if (pad_) engine_.log().info(std::string("gamepad connected: ") + (SDL_GameControllerName(pad_) ? SDL_GameControllerName(pad_) : "?"));
}

void InputSystem::closePad() {
    if (!pad_) return;
    SDL_GameControllerClose(pad_);
    pad_ = nullptr;
    // Nothing stays held by a pad that is gone.
    for (const char* a : {"Horizontal", "Vertical", "Throttle", "Brake"}) padAxis(a, 0);
    // Bit 2 of the mask is source 1, the pad. The release clears that bit alone: Space held by
    // both keyboard and pad goes from 3 to 1 and stays down.
    for (auto& [key, mask] : keySources_)
        if (mask & 2) {
            Event ev{Event::Key};
            ev.key = key;
            ev.down = false;
            ev.source = 1;
            queue_.push_back(ev);
        }
    // These buttons let go of their keys a second time. That adds no second key-up, because
    // keyEvent finds the pad's bit already cleared.
    for (int b : padHeld_) padButtonEvent(b, false);
}

// --- applying

void InputSystem::beginFrame() {
    // Guard against being ticked twice in a frame (added twice by mistake):
    // a second pass would erase this frame's edges.
    if (engine_.time().frameCount == lastFrame_) return;
    lastFrame_ = engine_.time().frameCount;

    // Edges last from one pass to the next, so they must be cleared before any event is applied.
    keysDown_.clear();
    keysUp_.clear();
    mouseDown_ = {};
    mouseUp_ = {};
    padDown_.clear();
    const bool wasActive = appActive();
    // Ended and cancelled pointers stayed listed for one frame so that readers could see them
    // finish; now they go. This must come before the reset below, which would bring them back as
    // Stationary.
    std::erase_if(pointers_, [](const Pointer& p) {
        return p.phase == PointerPhase::Ended || p.phase == PointerPhase::Cancelled;
    });
    for (auto& p : pointers_) p.phase = PointerPhase::Stationary;

    std::vector<Event> later;
    std::unordered_set<int> heldBack;  // pointer ids and key codes (offset) waiting with an earlier event
    // Events with the same tag must stay in order. The offsets keep the groups apart: mouse button
    // 1 is 100001 and pointer 1 is 200001. The three pointer kinds share a tag so that a move
    // cannot overtake a waiting press. Events tagged -1 wait just when holdRest is set.
    auto tag = [](const Event& ev) {
        switch (ev.kind) {
            case Event::Key: return ev.key;
            case Event::MouseButton: return 100000 + ev.key;
            case Event::PadButton: return 300000 + ev.key;
            case Event::PointerDown:
            case Event::PointerMove:
            case Event::PointerUp: return 200000 + ev.id;
            default: return -1;
        }
    };
    std::vector<Event> queue;
    // Taking the whole queue out leaves queue_ free to receive the postponed events at the end.
    queue.swap(queue_);
    bool holdRest = false;
    for (auto& ev : queue) {
        int t = tag(ev);
        // Later events of something already held back keep their order; a
        // release of everything waits behind all of them.
        if (ev.kind == Event::ReleaseAll && !heldBack.empty()) holdRest = true;
        if (holdRest || (t != -1 && heldBack.count(t))) {
            later.push_back(ev);
            continue;
        }
        // False means "not this frame". If a key goes down, up and down within one frame, the
        // first press is applied, the release is refused, and the second press waits behind it.
        // The next pass applies both, so that frame reports a key-up and a key-down.
        if (!apply(ev)) {
            later.push_back(ev);
            if (t != -1) heldBack.insert(t);
        }
    }
    queue_.swap(later);
    // Just the states before and after the pass are compared, so a focus loss undone within the
    // same pass does not count.
    deactivated_ = wasActive && !appActive();
}

// Keeps one bit per source for each key, so a key held by two sources is released when the last
// lets go. With keyboard bit 1 and pad bit 2, Space held by both has mask 3; dropping the pad
// leaves 1 and makes no key-up edge. Edges arise when the mask turns from zero to nonzero or back.
void InputSystem::keyEvent(int key, bool down, int source) {
    int bit = 1 << source;
    int& mask = keySources_[key];
    bool was = mask != 0;
    mask = down ? (mask | bit) : (mask & ~bit);
    // Read before the erase below, which would leave the mask reference dangling.
    bool now = mask != 0;
    if (!now) keySources_.erase(key);
    if (now && !was) {
        keys_.insert(key);
        keysDown_.insert(key);
    } else if (!now && was) {
        keys_.erase(key);
        keysUp_.insert(key);
    }
}

// Applies one event to the state. True means it is finished with, even if it changed nothing;
// false makes beginFrame try it again next frame.
bool InputSystem::apply(const Event& ev) {
    switch (ev.kind) {
        case Event::Key: {
            // A press and release in one frame: the release waits a frame so the press is held once.
            if (!ev.down && keysDown_.count(ev.key) && keys_.count(ev.key)) {
                // The wait matters just when this source is the last one holding the key. If
                // another still holds it, the release makes no edge and can be applied now.
                int bit = 1 << ev.source;
                auto it = keySources_.find(ev.key);
                if (it != keySources_.end() && it->second == bit) return false;
            }
            keyEvent(ev.key, ev.down, ev.source);
            if (ev.down) lastDevice_ = InputDevice::Keyboard;
            return true;
        }
        case Event::PadButton: {
            // Holding the button's release back also holds back that of its key, so "Jump" pressed
            // by pad A is down for a full frame.
            if (!ev.down && padDown_.count(ev.key) && padHeld_.count(ev.key)) return false;
            if (ev.down) {
                // A second down for a button already held adds no new edge.
                if (padHeld_.insert(ev.key).second) padDown_.insert(ev.key);
                lastDevice_ = InputDevice::Gamepad;
            } else {
                padHeld_.erase(ev.key);
            }
            if (SDL_Scancode key = padButtonKey(Uint8(ev.key)); key != SDL_SCANCODE_UNKNOWN) keyEvent(key, ev.down, 1);
            return true;
        }
        case Event::Window:
            (ev.key == 0 ? focused_ : minimised_) = ev.down;
            return true;
        case Event::MouseButton: {
            size_t b = size_t(ev.key);
            // A button beyond the array is dropped as finished; returning false would keep it in
            // the queue for ever. A negative number also ends here, as it becomes huge when
            // converted to size_t.
            if (b >= mouse_.size()) return true;
            if (!ev.down && mouse_[b] && mouseDown_[b]) return false;
            if (ev.down && !mouse_[b]) mouseDown_[b] = true;
            if (!ev.down && mouse_[b]) mouseUp_[b] = true;
            mouse_[b] = ev.down;
            // While a finger is the primary pointer, mousePos_ belongs to it and the real mouse
            // cannot pull it away.
            if (primary_ == kNoPointer || primary_ == kMousePointer) mousePos_ = ev.pos;
            return true;
        }
        case Event::MouseMove:
            if (primary_ == kNoPointer || primary_ == kMousePointer) mousePos_ = ev.pos;
            return true;
        case Event::PointerDown: {
            auto it = std::find_if(pointers_.begin(), pointers_.end(), [&](const Pointer& p) { return p.id == ev.id; });
            if (it != pointers_.end()) {
                // Down twice without an up: the old press has to end first.
                if (it->phase == PointerPhase::Began) return false;
                if (it->phase != PointerPhase::Ended) {
                    // Ending and beginning in one frame would hide one of them.
                    Event up{Event::PointerUp};
                    up.id = ev.id;
                    // Trace of two downs in a row: frame 1 begins the first press and postpones
                    // the second, frame 2 ends the first here, and frame 3 has dropped the old
                    // pointer and begins the second.
                    apply(up);
                    return false;
                }
                return false;
            }
            Pointer p;
            p.id = ev.id;
            p.position = p.startPosition = ev.pos;
            p.phase = PointerPhase::Began;
            p.fromMouse = ev.id == kMousePointer;
            pointers_.push_back(p);
            lastDevice_ = InputDevice::Pointer;
            // The first pointer down acts as mouse button 0. Further fingers are listed in
            // pointers_ but leave the mouse state alone. When the primary lifts, a finger still
            // down does not take over; the next press does.
            if (primary_ == kNoPointer) {
                primary_ = ev.id;
                mouse_[0] = true;
                mouseDown_[0] = true;
                mousePos_ = ev.pos;
            }
            return true;
        }
        case Event::PointerMove: {
            auto it = std::find_if(pointers_.begin(), pointers_.end(), [&](const Pointer& p) { return p.id == ev.id; });
            if (it == pointers_.end()) {
                // The mouse moves its position even when no press is known. An unknown finger has
                // nothing to move.
                if (ev.id == kMousePointer && (primary_ == kNoPointer || primary_ == kMousePointer)) mousePos_ = ev.pos;
                return true;
            }
            // The pointer has finished this frame and should keep its final position, so the move
            // waits until the pointer is gone.
            if (it->phase == PointerPhase::Ended) return false;
            it->position = ev.pos;
            // Began is left as it is; turning it into Moved in the same frame would hide the press
            // from readers.
            if (it->phase == PointerPhase::Stationary) it->phase = PointerPhase::Moved;
            if (primary_ == ev.id) mousePos_ = ev.pos;
            return true;
        }
        case Event::PointerUp: {
            auto it = std::find_if(pointers_.begin(), pointers_.end(), [&](const Pointer& p) { return p.id == ev.id; });
            if (it == pointers_.end() || it->phase == PointerPhase::Ended) return true;
            // A tap within one frame is thus spread out: Began in this frame, Ended in the next,
            // and gone in the one after.
            if (it->phase == PointerPhase::Began) return false;
            it->phase = PointerPhase::Ended;
            if (primary_ == ev.id) {
                primary_ = kNoPointer;
                mouse_[0] = false;
                mouseUp_[0] = true;
            }
            return true;
        }
        case Event::Axis:
            // Half travel is required so that a slight touch of the stick does not switch the
            // device in use. The value is stored either way and lasts until the next event for
            // that axis or a release of everything.
            if (std::fabs(ev.value) > 0.5f) lastDevice_ = InputDevice::Gamepad;
            axes_[ev.axis] = ev.value;
            return true;
        case Event::ReleaseAll: {
            // The keys are copied first because the loop below erases from keySources_, which
            // would invalidate an iterator walking it.
            std::vector<int> held;
            for (auto& [key, mask] : keySources_) held.push_back(key);
            for (int key : held) {
                keySources_.erase(key);
                keys_.erase(key);
                keysUp_.insert(key);
            }
            // Starts at 1 because button 0 follows the primary pointer and is released with it
            // below.
            for (size_t b = 1; b < mouse_.size(); ++b)
                if (mouse_[b]) {
                    mouse_[b] = false;
                    mouseUp_[b] = true;
                }
            // Cancelled instead of Ended lets a reader tell an interrupted press from a finished
            // one. The next pass removes both.
            for (auto& p : pointers_)
                if (p.phase != PointerPhase::Ended) p.phase = PointerPhase::Cancelled;
            padHeld_.clear();
            if (primary_ != kNoPointer) {
                primary_ = kNoPointer;
                mouse_[0] = false;
                mouseUp_[0] = true;
            }
            // Missing axes read as 0, so a stick held over counts as centred until it reports
            // again.
            axes_.clear();
            return true;
        }
    }
    return true;
}

// --- reading

// Most frames press nothing: the name is looked up only when some key could match it.
bool InputSystem::getKey(std::string_view name) const { return !keys_.empty() && keys_.count(keyFromName(name)) > 0; }
bool InputSystem::getKeyDown(std::string_view name) const {
    return !keysDown_.empty() && keysDown_.count(keyFromName(name)) > 0;
}
bool InputSystem::getKeyUp(std::string_view name) const { return !keysUp_.empty() && keysUp_.count(keyFromName(name)) > 0; }

// Hides the press from whoever asks after this in the same frame, while getKey still sees the key
// held. getButtonDown reads the same set, so consuming "Escape" hides "Cancel" too.
void InputSystem::consumeKeyDown(std::string_view name) {
    if (!keysDown_.empty()) keysDown_.erase(keyFromName(name));
}

bool InputSystem::getPadButton(std::string_view name) const {
    return !padHeld_.empty() && padHeld_.count(padButtonFromName(name)) > 0;
}
bool InputSystem::getPadButtonDown(std::string_view name) const {
    return !padDown_.empty() && padDown_.count(padButtonFromName(name)) > 0;
}

// Gives the pad's value alone, without the keys that getAxis mixes in, and 0 for an axis that has
// not reported.
float InputSystem::padAxisValue(std::string_view name) const {
    for (auto& [n, v] : axes_)
        if (caseEqual(n, name)) return v;
    return 0;
}

bool InputSystem::getMouseButton(int button) const {
    return button >= 0 && button < int(mouse_.size()) && mouse_[size_t(button)];
}
bool InputSystem::getMouseButtonDown(int button) const {
    return button >= 0 && button < int(mouse_.size()) && mouseDown_[size_t(button)];
}
bool InputSystem::getMouseButtonUp(int button) const {
    return button >= 0 && button < int(mouse_.size()) && mouseUp_[size_t(button)];
}

// The result points into pointers_, so use it before the next beginFrame, which may remove or move
// entries. A pointer that ended this frame is still found.
const Pointer* InputSystem::pointer(int id) const {
    for (auto& p : pointers_)
        if (p.id == id) return &p;
    return nullptr;
}

// Combines keys and stick, without smoothing. The arrow keys include the D-pad, whose buttons
// press them. Unknown names give 0.
float InputSystem::getAxis(std::string_view name) const {
    auto held = [&](SDL_Scancode k) { return keys_.count(k) > 0 ? 1.0f : 0.0f; };
    auto pad = [&](const char* n) {
        auto it = axes_.find(n);
        return it == axes_.end() ? 0.0f : it->second;
    };
    if (caseEqual(name, "Horizontal")) {
        // Each direction is clamped before subtracting, so Right and D together count as 1 and
        // Left still cancels them: 1 - 1 = 0.
        float keys = std::clamp(held(SDL_SCANCODE_RIGHT) + held(SDL_SCANCODE_D), 0.f, 1.f) -
                     std::clamp(held(SDL_SCANCODE_LEFT) + held(SDL_SCANCODE_A), 0.f, 1.f);
        // A key and the stick add up, so 1 + 0.5 must be brought back to 1.
        return std::clamp(keys + pad("Horizontal"), -1.0f, 1.0f);
    }
    if (caseEqual(name, "Vertical")) {
        float keys = std::clamp(held(SDL_SCANCODE_UP) + held(SDL_SCANCODE_W), 0.f, 1.f) -
                     std::clamp(held(SDL_SCANCODE_DOWN) + held(SDL_SCANCODE_S), 0.f, 1.f);
        return std::clamp(keys + pad("Vertical"), -1.0f, 1.0f);
    }
    if (caseEqual(name, "Throttle")) return pad("Throttle");
    if (caseEqual(name, "Brake")) return pad("Brake");
    return 0;
}

// Either key of the button is enough. An unknown name reads as not pressed.
bool InputSystem::getButton(std::string_view name) const {
    if (auto* b = findButton(name))
        for (auto k : b->keys)
            if (k != SDL_SCANCODE_UNKNOWN && keys_.count(k)) return true;
    return false;
}
// Edges are taken per key: with Return held, pressing the keypad's Enter reports "Submit" as down
// again.
bool InputSystem::getButtonDown(std::string_view name) const {
    if (auto* b = findButton(name))
        for (auto k : b->keys)
            if (k != SDL_SCANCODE_UNKNOWN && keysDown_.count(k)) return true;
    return false;
}
// Works per key as well, so letting go of one "Submit" key reports an up while the other may still
// be held.
bool InputSystem::getButtonUp(std::string_view name) const {
    if (auto* b = findButton(name))
        for (auto k : b->keys)
            if (k != SDL_SCANCODE_UNKNOWN && keysUp_.count(k)) return true;
    return false;
}

}  // namespace kes
