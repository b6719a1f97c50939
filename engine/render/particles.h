// Particle emitters: dirt, exhaust smoke, sparks.
#pragma once

#include <vector>

#include "engine/render/renderer.h"

namespace kes {

/// Emits round particles from its object, simulated in scaled time.
class ParticleEmitter : public Renderer {
public:
    static constexpr const char* kClassName = "ParticleEmitter";

    /// Particles per second of scaled time.
    float emissionRate = 10;
    /// Seconds a particle lives.
    float lifetime = 1;
    /// World units per second along the emit direction.
    float startSpeed = 5;
    /// Diameter in world units at birth and at death.
    float startSize = 0.5f, endSize = 0.1f;
    /// Direction of emission in the object's local space, and the spread around it in degrees.
    Vec2 direction{0, 1};
    float spreadAngle = 25;
    /// Particles start this far from the object (world units, random).
    float shapeRadius = 0;
    /// Acceleration in world units per second squared (dirt falls, smoke rises).
    Vec2 gravity{0, 0};
    /// Fraction of speed kept per second (1: no drag).
    float damping = 1;
    /// Colour multiplier at birth and at death (alpha fades by default).
    Color startColor{}, endColor{1, 1, 1, 0};
    int maxParticles = 500;
    bool emitting = true;

    void setEmissionRate(float perSecond) { emissionRate = std::max(0.0f, perSecond); }
    /// Spawns `count` particles now.
    void emit(int count);
    void clear() { particles_.clear(); }
    int particleCount() const { return int(particles_.size()); }

    void update();
    void draw(Painter& p, const View& view) override;
    void dumpState(nlohmann::json& j) const;

private:
    struct Particle {
        Vec2 pos, vel;
        float age, life;
        float z;
    };
    float random01();
    void spawn();

    std::vector<Particle> particles_;
    float carry_ = 0;
    uint32_t seed_ = 0;
};

}  // namespace kes
