// A fuel can hidden in a tile's fuel holder: whatever enters it fills the
// tank and lets the track generator place the next can.
#pragma once

#include "engine/audio/clip.h"
#include "engine/core/engine.h"
#include "engine/core/reflect.h"
#include "runstate/catalogue_counts.h"

namespace kestrava {

class FuelBahavior : public kes::Component {
public:
    static constexpr const char* kClassName = "FuelBahavior";

    /// The refuel sound.
    kes::ClipPtr fuelClip;

    void onTriggerEnter2D(kes::Collider2D& other);
    /// End of the collect animation: the can goes 5 seconds later.
    void OnComplete();

    static constexpr float kFullTank = catalogue::kFullTank;

    void dumpState(nlohmann::json& j) const;
    static void reflect(kes::ClassBuilder<FuelBahavior>& c);
};

}  // namespace kestrava
