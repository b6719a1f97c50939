// A checkpoint trigger: records where the "Player" object passed and goes.
#pragma once

#include "engine/core/engine.h"
#include "engine/core/reflect.h"
#include "runstate/RunState.h"

namespace kestrava {

class checkpoint : public kes::Component {
public:
    static constexpr const char* kClassName = "checkpoint";

    /// Some checkpoint has been passed; stays set for the life of the process.
    static inline bool& pointtaken = run::World::pointtaken;

    void onTriggerEnter2D(kes::Collider2D& other);

    static void reflect(kes::ClassBuilder<checkpoint>& c);
};

}  // namespace kestrava
