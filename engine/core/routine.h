// Timed routines: C++ coroutines that wait for scaled seconds or one frame.
//
//   Routine blink() {
//       for (;;) { show(); co_await wait(0.5f); hide(); co_await nextFrame(); }
//   }
//   startRoutine(blink());
#pragma once

#include <coroutine>
#include <exception>
#include <utility>

namespace kes {

enum class WaitKind { Frame, ScaledSeconds, UnscaledSeconds };

struct RoutineWait {
    WaitKind kind = WaitKind::Frame;
    float seconds = 0;
};

class Routine {
public:
    struct promise_type {
        RoutineWait wait;
        Routine get_return_object() { return Routine{std::coroutine_handle<promise_type>::from_promise(*this)}; }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
        auto await_transform(RoutineWait w) {
            wait = w;
            return std::suspend_always{};
        }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    ~Routine() {
        if (h_) h_.destroy();
    }
    Handle release() { return std::exchange(h_, {}); }

private:
    Handle h_;
};

/// Suspends the routine for `seconds` of scaled time (stops while the time scale is 0).
inline RoutineWait wait(float seconds) { return {WaitKind::ScaledSeconds, seconds}; }
/// Suspends the routine for `seconds` of unscaled time.
inline RoutineWait waitRealtime(float seconds) { return {WaitKind::UnscaledSeconds, seconds}; }
/// Suspends the routine until the next frame.
inline RoutineWait nextFrame() { return {WaitKind::Frame, 0}; }

}  // namespace kes
