// The game's sounds, made in code: there are no sound files. A clip from
// `get` is synthesised when first played, or earlier by a worker thread.
// Every generator is deterministic (its own noise seed), so a clip sounds the
// same on every run and never draws from the game's random numbers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/clip.h"

namespace kes {

struct Synth {
    static constexpr int kRate = 44100;

    /// Engine hum, a seamless 1 s loop: idles at pitch 0.5, roars at 2.5.
    static ClipPtr engineLoop();
    static ClipPtr coin();         ///< two-note pickup blip
    static ClipPtr gem();          ///< bell chime
    static ClipPtr fuel();         ///< glugs and a ding
    static ClipPtr magnet();       ///< rising electric hum
    static ClipPtr boost();        ///< whoosh with a rumble
    static ClipPtr crash();        ///< thump, noise burst and clanks
    static ClipPtr click();        ///< interface button
    static ClipPtr lowFuelBeep();  ///< two short beeps
    static ClipPtr waterLoop();    ///< bubbling water, seamless 2 s loop
    static ClipPtr levelUp();      ///< short fanfare
    static ClipPtr menuMusic();    ///< a cheerful 8 s loop
    static ClipPtr teleport();     ///< rising shimmer
    static ClipPtr bladeWhirr();   ///< spinning blade, seamless 1 s loop
    static ClipPtr bowString();    ///< creak of a drawn bow
    static ClipPtr bowRelease();   ///< string twang
    static ClipPtr arrowSwoosh();
    static ClipPtr arrowHit();
    static ClipPtr impact();       ///< a body hitting the ground
    static ClipPtr jump();
    static ClipPtr cut();          ///< a rope snipped

    /// The clip of a generator by name ("engine", "coin", "menuMusic" ...),
    /// made on first use and shared after; nullptr for an unknown name.
    static ClipPtr get(std::string_view name);
    static std::vector<std::string> names();
    /// Synthesises every clip on a worker thread, so the first play finds it
    /// made; a clip played before the worker reaches it is made then.
    static void prepareInBackground();
};

}  // namespace kes
