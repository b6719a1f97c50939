// A coin on the track: pays its value, marks the revive spot and flies to
// the vehicle while a magnet period runs.
#pragma once

#include "engine/core/engine.h"
#include "engine/core/reflect.h"

namespace kestrava {

class CoinBehavior : public kes::Component {
public:
    static constexpr const char* kClassName = "CoinBehavior";

    /// What this coin pays (1, 2, 5, 10 ... set per coin in the scene data).
    int CoinValue = 1;
    /// Progress of the magnet pull, 0 to 1 and beyond.
    float elapsed = 0;
    /// The magnet pull is running.
    bool transition = false;
    /// The magnet pull has started once for this coin.
    bool onetime = false;

    void start();
    void update();
    void onTriggerEnter2D(kes::Collider2D& other);
    /// End of the collect animation: the coin goes 5 seconds later.
    void OnComplete();

    /// Half-width in x of the band around the vehicle a magnet catches coins in.
    static constexpr float kMagnetReach = 50;

    void dumpState(nlohmann::json& j) const;
    static void reflect(kes::ClassBuilder<CoinBehavior>& c);

private:
    /// The coin's world x, worked out again only when a transform in its tree was written.
    float worldX();
    float worldX_ = 0;
    uint64_t worldXTree_ = ~uint64_t(0), worldXHierarchy_ = ~uint64_t(0);
    const kes::Transform* worldXRoot_ = nullptr;
};

}  // namespace kestrava
