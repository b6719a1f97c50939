// A template builder cut into steps: a C++ coroutine that builds part of an
// object tree, pauses with `co_yield kes::nextStep`, and ends with
// `co_return root`. Run at once it is an ordinary template; parked
// (Engine::park) its steps run a few a frame, off the scene.
//
//   BuildSteps buildTile(Engine& e) {
//       GameObject& root = e.createObject("Tile");
//       co_yield nextStep;
//       for (...) makeCoin(e, root, ...);
//       co_return root;
//   }
#pragma once

#include <coroutine>
#include <exception>
#include <utility>

namespace kes {

class GameObject;

struct NextStep {};
/// Where a staged builder may pause until the next step.
inline constexpr NextStep nextStep{};

class BuildSteps {
public:
    struct promise_type {
        GameObject* root = nullptr;
        BuildSteps get_return_object() { return BuildSteps{Handle::from_promise(*this)}; }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        std::suspend_always yield_value(NextStep) noexcept { return {}; }
        void return_value(GameObject& r) { root = &r; }
        void unhandled_exception() { std::terminate(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    BuildSteps() = default;
    explicit BuildSteps(Handle h) : h_(h) {}
    BuildSteps(BuildSteps&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    BuildSteps& operator=(BuildSteps&& o) noexcept {
        if (this != &o) {
            reset();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    ~BuildSteps() { reset(); }

    /// Runs the next step; true while steps remain.
    bool step() {
        if (!h_ || h_.done()) return false;
        h_.resume();
        return !h_.done();
    }
    bool done() const { return !h_ || h_.done(); }
    /// Runs every step left and gives the built tree's root: the builder run at once.
    GameObject& finish() {
        while (step()) {
        }
        return *root();
    }
    /// The built tree's root once the last step ran, else nullptr.
    GameObject* root() const { return h_ && h_.done() ? h_.promise().root : nullptr; }
    /// Drops the coroutine (an unfinished build stops where it is).
    void reset() {
        if (h_) h_.destroy();
        h_ = {};
    }

private:
    Handle h_;
};

}  // namespace kes
