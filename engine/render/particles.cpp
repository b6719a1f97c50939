/*
 * Simulates round particles in world space and draws them as circles. Each update first ages,
 * moves and expires the live ones and then emits new ones, so a newborn particle is drawn once
 * before it moves. Drawing derives size and colour from age alone and changes nothing.
 */
#include "engine/render/particles.h"

#include <nlohmann/json.hpp>

#include "engine/core/engine.h"
#include "engine/core/object.h"

namespace kes {

float ParticleEmitter::random01() {
    // Its own generator, so particles never shift the game's random sequence.
    if (seed_ == 0) seed_ = uint32_t(serial_ * 2654435761u) | 1u;
    // Xorshift needs a non-zero state, which the | 1 above ensures. The top 24 bits fit a float
    // exactly, so the result stays below 1.
    seed_ ^= seed_ << 13;
    seed_ ^= seed_ >> 17;
    seed_ ^= seed_ << 5;
    return float(seed_ >> 8) / float(1u << 24);
}

void ParticleEmitter::spawn() {
    if (int(particles_.size()) >= maxParticles) return;
    // Room for all at once, rather than growing while it emits.
    if (particles_.capacity() < size_t(maxParticles) && maxParticles <= 4096) particles_.reserve(size_t(maxParticles));
    const Transform& t = transform();
    Vec2 dir = t.transformDirection(Vec3{direction.normalized(), 0}).xy().normalized();
    if (dir.length() < 0.5f) dir = {0, 1};
    float ang = (random01() * 2 - 1) * spreadAngle;
    Vec2 v = rotate2(dir, ang) * (startSpeed * (0.75f + 0.5f * random01()));
    Vec3 origin = t.position();
    Vec2 off{};
    if (shapeRadius > 0) {
        // The square root spreads starts evenly over the disc instead of crowding its centre.
        float a = random01() * 2 * kPi, r = shapeRadius * std::sqrt(random01());
        off = {std::cos(a) * r, std::sin(a) * r};
    }
    particles_.push_back({origin.xy() + off, v, 0, lifetime * (0.8f + 0.4f * random01()), origin.z});
}

void ParticleEmitter::emit(int count) {
    for (int i = 0; i < count; ++i) spawn();
}

void ParticleEmitter::update() {
    float dt = gameTime().deltaTime;
    if (dt <= 0) return;
    // A power of dt makes drag independent of frame rate: with damping 0.25, two half-second steps
    // keep 0.5 each, 0.25 in all.
    float keep = damping >= 1 ? 1 : std::pow(std::max(damping, 0.0f), dt);
    for (auto& p : particles_) {
        p.age += dt;
        p.vel += gravity * dt;
        p.vel *= keep;
        p.pos += p.vel * dt;
    }
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.life; });
    if (emitting && emissionRate > 0 && lifetime > 0) {
        // Fractions carry over: rate 10 at 0.016 s adds 0.16 a frame, so the first particle comes
        // on the seventh.
        carry_ += emissionRate * dt;
        int n = int(carry_);
        carry_ -= float(n);
        emit(std::min(n, maxParticles));
    }
}

void ParticleEmitter::draw(Painter& p, const View& view) {
    Color base = drawColor();
    for (auto& q : particles_) {
        float f = q.life > 0 ? clamp01(q.age / q.life) : 1;
        Vec3 w{q.pos, q.z};
        float r = view.lengthAt(lerp(startSize, endSize, f), w) * 0.5f;
        Color c = Color::lerp(startColor, endColor, f) * base;
        if (r < 0.3f || c.a <= 0.004f) continue;
        p.fillCircle(view.toScreen(w), r, c);
    }
}

void ParticleEmitter::dumpState(nlohmann::json& j) const {
    j["emissionRate"] = toJson(emissionRate);
    j["particles"] = int(particles_.size());
}

}  // namespace kes
