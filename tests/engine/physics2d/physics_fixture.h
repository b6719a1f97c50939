// Shared scene pieces for the 2D physics tests.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/physics2d/physics2d.h"

namespace kes::test {

/// Layers a game would give its ground and its hazards.
inline constexpr int kGroundLayer = 8;
inline constexpr int kHazardLayer = 9;

/// Counts what the physics layer tells an object.
struct ContactLog : Component {
    int enters = 0, exits = 0, triggerEnters = 0, triggerExits = 0;
    std::vector<std::string> others;  // object names, in event order
    Collision2D lastEnter;
    std::function<void(const Collision2D&)> onEnter;
    std::function<void(Collider2D&)> onTrigger;
    void onCollisionEnter2D(const Collision2D& c) {
        ++enters;
        others.push_back(c.gameObject->name);
        lastEnter = c;
        if (onEnter) onEnter(c);
    }
    void onCollisionExit2D(const Collision2D&) { ++exits; }
    void onTriggerEnter2D(Collider2D& c) {
        ++triggerEnters;
        others.push_back(c.gameObject().name);
        if (onTrigger) onTrigger(c);
    }
    void onTriggerExit2D(Collider2D&) { ++triggerExits; }
};

class PhysicsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Physics2D::resetSettings();
        engine.log().setConsoleLevel(LogLevel::None);
    }
    void TearDown() override { Physics2D::resetSettings(); }

    void steps(int n) {
        for (int i = 0; i < n; ++i) engine.frame(0.02f);
    }
    PhysicsWorld2D& world() { return engine.activeScene().module<PhysicsWorld2D>(); }

    /// Flat two-sided chain ground along y = `y`.
    GameObject& ground(float y = 0, float halfWidth = 200, int layer = kGroundLayer, std::string name = "ground") {
        auto& g = engine.createObject(std::move(name));
        g.layer = layer;
        g.transform().setPosition({0, y, 0});
        g.addComponent<EdgeCollider2D>().setPoints({{-halfWidth, 0}, {halfWidth, 0}});
        return g;
    }
    /// A dynamic ball.
    GameObject& ball(Vec2 at, float radius = 1, std::string name = "ball") {
        auto& b = engine.createObject(std::move(name));
        b.transform().setPosition({at.x, at.y, 0});
        b.addComponent<Rigidbody2D>();
        b.addComponent<CircleCollider2D>().setRadius(radius);
        return b;
    }
    /// A static box.
    GameObject& wall(Vec2 at, Vec2 size, std::string name = "wall") {
        auto& w = engine.createObject(std::move(name));
        w.transform().setPosition({at.x, at.y, 0});
        w.addComponent<BoxCollider2D>().setSize(size);
        return w;
    }

    Engine engine;
};

inline Rigidbody2D& rbOf(GameObject& o) { return *o.getComponent<Rigidbody2D>(); }

/// A camera moves every step, so the world always sees some transform written somewhere.
class MovingCameraTest : public PhysicsTest {
protected:
    void stepsWithCamera(int n) {
        for (int i = 0; i < n; ++i) {
            camera.transform().setPosition({float(i), 0, -10});
            engine.frame(0.02f);
        }
    }
    /// A static trigger coin of radius 1 at `at` (world), under `parent`.
    GameObject& coin(std::string name, GameObject* parent, Vec2 at) {
        auto& o = engine.createObject(std::move(name), parent);
        o.transform().setPosition({at.x, at.y, 0});
        auto& c = o.addComponent<CircleCollider2D>();
        c.setRadius(1);
        c.setTrigger(true);
        return o;
    }
    GameObject& camera = engine.createObject("camera");
};

}  // namespace kes::test
