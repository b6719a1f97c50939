// The whole headless game frame of a driving run (the real scene: menus,
// interface, vehicle, tiles, pickups) next to the bare Box2D step of the same
// bodies, copied into a world of their own. Frames are 0.02 s, one physics
// step each, so `ratio` is what a frame costs in physics steps.
//
// The copy needs the layer's Box2D world, so this benchmark alone reads the
// layer's internals.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <map>
#include <memory>

#include "bench/in_turn.h"
#include "content/game_scene.h"
#include "engine/audio/audio.h"
#include "engine/input/input.h"
#include "engine/physics2d/box2d_bridge.h"
#include "engine/store/settings_store.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_system.h"
#include "gameflow/GameManager.h"
#include "vehicle/VehicleSimpleControl.h"

namespace {

using namespace kestrava;
namespace bench = kes::bench;

constexpr float kFrame = 0.02f;

// Bodies, fixtures and the joints the game uses, as they stand now.
std::unique_ptr<b2World> copyWorld(b2World& src) {
    // Only gravity is taken from the source world here; the iteration counts are passed to each
    // Step by the caller.
    auto dst = std::make_unique<b2World>(src.GetGravity());
    // Leads from each source body to its copy. The joints need it, because they must connect the
    // copies and not the game's own bodies.
    std::map<const b2Body*, b2Body*> to;
    for (b2Body* b = src.GetBodyList(); b; b = b->GetNext()) {
        b2BodyDef d;
        d.type = b->GetType();
        d.position = b->GetPosition();
        d.angle = b->GetAngle();
        d.linearVelocity = b->GetLinearVelocity();
        d.angularVelocity = b->GetAngularVelocity();
        d.linearDamping = b->GetLinearDamping();
        d.angularDamping = b->GetAngularDamping();
        d.gravityScale = b->GetGravityScale();
        d.bullet = b->IsBullet();
        d.fixedRotation = b->IsFixedRotation();
        d.awake = b->IsAwake();
        d.enabled = b->IsEnabled();
        d.allowSleep = b->IsSleepingAllowed();
        b2Body* c = dst->CreateBody(&d);
        for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
            b2FixtureDef fd;
            // Box2D clones the shape in CreateFixture, so the copy shares no geometry with the
            // game and outlives its scene.
            fd.shape = f->GetShape();
            fd.density = f->GetDensity();
            fd.friction = f->GetFriction();
            fd.restitution = f->GetRestitution();
            fd.isSensor = f->IsSensor();
            fd.filter = f->GetFilterData();
            c->CreateFixture(&fd);
        }
        // Has to come after the fixtures, since adding one with density recomputes the body's mass
        // and would overwrite values set earlier. Box2D ignores mass data on bodies that are not
        // dynamic.
        if (d.type == b2_dynamicBody) {
            b2MassData m;
            b->GetMassData(&m);
            c->SetMassData(&m);
        }
        to[b] = c;
    }
    // Runs once all bodies are copied, so both lookups find an entry whatever the order of the
    // lists.
    for (b2Joint* j = src.GetJointList(); j; j = j->GetNext()) {
        b2Body* a = to[j->GetBodyA()];
        b2Body* b = to[j->GetBodyB()];
        switch (j->GetType()) {
            case e_wheelJoint: {
                auto* w = static_cast<b2WheelJoint*>(j);
                b2WheelJointDef d;
                d.bodyA = a, d.bodyB = b;
                d.localAnchorA = w->GetLocalAnchorA(), d.localAnchorB = w->GetLocalAnchorB();
                d.localAxisA = w->GetLocalAxisA();
                d.enableMotor = w->IsMotorEnabled();
                d.maxMotorTorque = w->GetMaxMotorTorque();
                d.motorSpeed = w->GetMotorSpeed();
                // Stiffness and damping are copied as the joint holds them, with no conversion
                // from a frequency, so the spring reacts the same in both worlds.
                d.stiffness = w->GetStiffness();
                d.damping = w->GetDamping();
                d.enableLimit = w->IsLimitEnabled();
                d.lowerTranslation = w->GetLowerLimit(), d.upperTranslation = w->GetUpperLimit();
                d.collideConnected = w->GetCollideConnected();
                dst->CreateJoint(&d);
                break;
            }
            case e_revoluteJoint: {
                auto* r = static_cast<b2RevoluteJoint*>(j);
                b2RevoluteJointDef d;
                d.bodyA = a, d.bodyB = b;
                d.localAnchorA = r->GetLocalAnchorA(), d.localAnchorB = r->GetLocalAnchorB();
                // The limits are measured from this angle, so without it the copied joint would
                // stop at different positions.
                d.referenceAngle = r->GetReferenceAngle();
                d.enableLimit = r->IsLimitEnabled();
                d.lowerAngle = r->GetLowerLimit(), d.upperAngle = r->GetUpperLimit();
                d.enableMotor = r->IsMotorEnabled();
                d.motorSpeed = r->GetMotorSpeed();
                d.maxMotorTorque = r->GetMaxMotorTorque();
                d.collideConnected = r->GetCollideConnected();
                dst->CreateJoint(&d);
                break;
            }
            case e_distanceJoint: {
                auto* r = static_cast<b2DistanceJoint*>(j);
                b2DistanceJointDef d;
                d.bodyA = a, d.bodyB = b;
                d.localAnchorA = r->GetLocalAnchorA(), d.localAnchorB = r->GetLocalAnchorB();
                d.length = r->GetLength(), d.minLength = r->GetMinLength(), d.maxLength = r->GetMaxLength();
                d.stiffness = r->GetStiffness(), d.damping = r->GetDamping();
                d.collideConnected = r->GetCollideConnected();
                dst->CreateJoint(&d);
                break;
            }
            // Other joint types are left out while their bodies are still copied. A new type in
            // the game needs a case here, or the bare world solves fewer constraints than the game
            // does.
            default: break;
        }
    }
    return dst;
}

// A complete headless game. The order of the members matters: they are destroyed in reverse, so
// input and audio go before the engine, and the engine goes before the store it was given and the
// store's log.
struct GameRig {
    kes::Log storeLog;
    std::unique_ptr<kes::SettingsStore> store = kes::SettingsStore::openInMemory(storeLog);
    kes::Engine engine;
    std::unique_ptr<kes::InputSystem> input;
    std::unique_ptr<kes::AudioSystem> audio;

    /// On the main menu with the keyboard leading, or driving (throttle held).
    explicit GameRig(bool drive = true) {
        engine.log().setConsoleLevel(kes::LogLevel::Error);
        kes::Physics2D::resetSettings();
        engine.setStore(store.get());
        input = std::make_unique<kes::InputSystem>(engine);
        kes::UISystem::ensure(engine);
        audio = kes::AudioSystem::create(engine, true);
        engine.addScene("Game", [](kes::Engine& e) { content::buildGameScene(e); });
        engine.loadScene(0);
        // 60 frames are 1.2 s of game time, for the menu to settle before any input.
        frames(60);
        if (!drive) {
            // One frame of a pressed key is enough to make the keyboard lead; the 30 frames after
            // the release let the menu settle again.
            input->injectKey("Down", true);
            frames(1);
            input->injectKey("Down", false);
            frames(30);
            return;
        }
        // Clicked in the order a player passes the screens, with two frames after each for the
        // next screen to come up. A button that is not found is skipped without a message, so
        // renaming one can leave the rig short of driving.
        for (const char* b : {"PlayBtn", "EnvNextBtn", "VehicleNextBtn", "StartRunBtn"}) {
            if (auto* o = engine.find(b, true))
                if (auto* btn = o->getComponent<kes::Button>()) btn->click();
            frames(2);
        }
        frames(75);
        // Never released, so the throttle stays held for the rig's whole life; the 50 frames bring
        // the vehicle into motion first.
        input->injectKey("Right", true);
        frames(50);
    }
    ~GameRig() {
        // These are static and would outlast the rig. The destructor body runs before the members
        // go, so they are cleared while the engine still exists.
        GameManager::_instance.reset();
        VehicleSimpleControl::_instance.reset();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.frame(kFrame);
    }
    b2World& box2d() { return kes::Physics2D::world().impl().world; }
};

// A run lasts a few thousand frames before the vehicle crashes: then a fresh
// scene and run, outside the timing.
void freshRunAfterACrash(benchmark::State& state, std::unique_ptr<GameRig>& rig, int& runs) {
    // Does nothing while the run is going, so it can be called after every frame.
    if (!GameManager::Level_fail) return;
    state.PauseTiming();
    // The old rig must be gone before the new one is built. Assigning directly would build first,
    // and the old destructor would then clear the instances the new scene had just set.
    rig.reset();
    // A static flag that the new rig does not reset in its constructor; left true, it would make
    // the next call throw the fresh run away.
    GameManager::Level_fail = false;
    rig = std::make_unique<GameRig>();
    ++runs;
    state.ResumeTiming();
}

// Times a game frame and a bare physics step in each iteration, so both are measured under the
// same conditions and over the same stretch of the run.
void BM_GameFrameOverBox2D(benchmark::State& state) {
    auto rigp = std::make_unique<GameRig>();
    int runs = 1;
    std::unique_ptr<b2World> bare = copyWorld(rigp->box2d());
    // Taken from the game's world, so the bare step does as many solver iterations as the game's
    // own.
    const int vel = kes::Physics2D::world().velocityIterations;
    const int pos = kes::Physics2D::world().positionIterations;
    double game = 0, box2d = 0;
    int sinceCopy = 0;
    for (auto _ : state) {
        // Fetched anew in each iteration, because a crash replaces the rig and would leave an
        // older reference dangling.
        GameRig& rig = *rigp;
        // Refilled before every frame, so the run does not depend on how much fuel is left.
        VehicleSimpleControl::FuelLevel = 100;
        bench::timeInTurn(game, box2d, [&] { rig.engine.frame(kFrame); }, [&] { bare->Step(kFrame, vel, pos); });
        // 50 frames are 1 s of game time, which bounds how far the two worlds drift apart. After a
        // crash the copy is renewed at once, as the fresh run has other bodies.
        if (++sinceCopy == 50 || GameManager::Level_fail) {
            freshRunAfterACrash(state, rigp, runs);
            // The copy drives nowhere: take the game's bodies again where they are now.
            state.PauseTiming();
            bare = copyWorld(rigp->box2d());
            sinceCopy = 0;
            state.ResumeTiming();
        }
    }
    GameRig& rig = *rigp;
    bench::reportInTurn(state, "game", game, "box2d", box2d);
    // Counted at the end, in the run that is going then, so it may differ from the count at the
    // start.
    state.counters["bodies"] = double(rig.box2d().GetBodyCount());
    state.counters["runs"] = runs;
}
// Each repetition enters the function again and builds its own rig, so the aggregates also cover
// differences between runs.
BENCHMARK(BM_GameFrameOverBox2D)->Repetitions(5)->ReportAggregatesOnly(true);

// Headless frames a second while driving, the whole game frame alone.
void BM_HeadlessDrivingFrame(benchmark::State& state) {
    // Built before the loop, so loading the scene and starting the run are not timed.
    auto rig = std::make_unique<GameRig>();
    int runs = 1;
    for (auto _ : state) {
        VehicleSimpleControl::FuelLevel = 100;
        rig->engine.frame(kFrame);
        freshRunAfterACrash(state, rig, runs);
    }
    // The library divides a rate counter by the measured time: 10000 frames in 2 s read as 5000.
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HeadlessDrivingFrame);

// A main menu frame while the keyboard leads: the focus asks for the reachable controls every frame.
void BM_MenuFrameKeysLead(benchmark::State& state) {
    // Stays on the menu, so no run can crash and no fresh rig is needed.
    GameRig rig(false);
    for (auto _ : state) rig.engine.frame(kFrame);
}
BENCHMARK(BM_MenuFrameKeysLead);

}  // namespace
