// A diamond: one unit of boost charge, up to ten.
#pragma once

#include "engine/core/engine.h"
#include "engine/core/reflect.h"

namespace kestrava {

class DiamondBehavior : public kes::Component {
public:
    static constexpr const char* kClassName = "DiamondBehavior";

    /// The diamond has already added to the boost charge.
    bool a = false;

    void start();
    void onTriggerEnter2D(kes::Collider2D& other);
    /// End of the collect animation: the diamond goes 1 second later.
    void OnComplete();

    /// A full boost charge.
    static constexpr float kFullCharge = 10;

    void dumpState(nlohmann::json& j) const;
    static void reflect(kes::ClassBuilder<DiamondBehavior>& c);
};

}  // namespace kestrava
