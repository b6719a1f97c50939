// Pedal flags for on-screen buttons: GUIManager also follows the arrow keys
// and feeds the stand-alone engine note; FakeGui's flags are read by nothing.
#pragma once

#include "engine/core/engine.h"

namespace kestrava {

class GUIManager : public kes::Component {
public:
    static constexpr const char* kClassName = "GUIManager";

    static inline kes::Ref<GUIManager> instance;
    bool raceboo = false;
    bool reverseboo = false;

    void awake();
    void start();
    void update();
    void raceon() { raceboo = true; }
    void raceoff() { raceboo = false; }
    void reverseon() { reverseboo = true; }
    void reverseoff() { reverseboo = false; }

    static void reflect(kes::ClassBuilder<GUIManager>& c);
};

class FakeGui : public kes::Component {
public:
    static constexpr const char* kClassName = "FakeGui";

    static inline kes::Ref<FakeGui> instance;
    bool raceboo = false;
    bool reverseboo = false;

    void awake();
    void raceon() { raceboo = true; }
    void raceoff() { raceboo = false; }
    void reverseon() { reverseboo = true; }
    void reverseoff() { reverseboo = false; }
    void Restart();

    static void reflect(kes::ClassBuilder<FakeGui>& c);
};

}  // namespace kestrava
