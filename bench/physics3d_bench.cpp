// The physics step of the archery scene through the 3D physics layer, next to
// the same bodies built directly in Bullet: an arrow in flight (a thin capsule
// with continuous collision) over the catch floor "Cube", the turned target
// board and the aiming plane (a trigger the arrow flies inside). The arrow is
// sent off again, untimed, before it reaches anything solid.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <memory>

#include "archery/bowAndArrow.h"
#include "bench/in_turn.h"
#include "content/archery_scene.h"
#include "engine/core/engine.h"
#include "engine/physics3d/physics3d.h"
#include "engine/store/settings_store.h"

namespace {

using namespace kes;

constexpr float kStep = 0.02f;
// Fifteen steps are 0.3 seconds of flight, in which the arrow covers about 5.7 units horizontally.
// Raising this lets it fly further and may bring it to the target or floor, which would change
// what is measured.
constexpr int kFlightSteps = 15;
constexpr float kLaunchDegrees = 40;
const Vec3 kLaunchFrom = kestrava::content::kBowPosition + Vec3{0.7f, 0, 0};
const Vec3 kTargetAt{8, -3, 0};

// A speed of 25 at 40 degrees, or about 19.2 across and 16.1 up. Both worlds launch with it.
Vec3 launchVelocity() {
    float a = kLaunchDegrees * kDeg2Rad;
    return {25 * std::cos(a), 25 * std::sin(a), 0};
}

struct LayerWorld {
    Log storeLog;
    // The store is declared before the engine that holds a pointer to it, and the log before the
    // store, so destruction runs engine, store, log.
    std::unique_ptr<SettingsStore> store = SettingsStore::openInMemory(storeLog);
    Engine engine;
    PhysicsWorld3D* world = nullptr;
    GameObject* arrow = nullptr;
    int steps = 0;

    LayerWorld() {
        engine.log().setConsoleLevel(LogLevel::None);
        engine.setStore(store.get());
        kestrava::content::registerArcheryTemplates(engine);
        engine.addScene("Archery", [](Engine& e) { kestrava::content::buildArcheryScene(e); });
        engine.loadScene("Archery");
        // The bow is looked up and used after this frame, since its start hooks have to run first.
        engine.frame(kStep);  // start hooks: the first arrow is nocked
        auto* bow = engine.findObjectOfType<kestrava::bowAndArrow>();
        bow->startGame();
        engine.find("target")->transform().setPosition(kTargetAt);
        bow->length = 1;
        bow->transform().setEulerAngles({0, 0, kLaunchDegrees});
        bow->shootArrow();
        // The arrow is taken from the bow after the shot, and relaunch() then replaces the pose
        // and velocity that the shot gave it. From there on, each flight begins from the same
        // values as in DirectWorld.
        arrow = bow->arrow.get();
        world = &engine.activeScene().module<PhysicsWorld3D>();
        relaunch();
    }
    void relaunch() {
        arrow->transform().setPosition(kLaunchFrom);
        arrow->transform().setEulerAngles({0, 0, kLaunchDegrees});
        arrow->getComponent<Rigidbody3D>()->setVelocity(launchVelocity());
        steps = 0;
    }
    void step() { world->fixedStep(kStep); }
    // Counts as well as asks, so it must be called exactly once per step. It turns true on the
    // fifteenth call after a relaunch, which resets the count.
    bool due() { return ++steps >= kFlightSteps; }
};

// The Bullet world keeps plain pointers to the members given to it. The solver parts are declared
// before it and so outlive it, while the shapes and bodies come after it and are destroyed first.
struct DirectWorld {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    // Box shapes take half extents: the floor is 400 by 1 by 60, and placed at y -7.5 its top lies
    // at -7.
    btBoxShape floorShape{btVector3(200, 0.5f, 30)};
    btBoxShape aimShape{btVector3(300, 300, 0.01f)};
    btBoxShape targetShape{btVector3(0.1f, 1.62f, 1.62f)};
    // The height is measured between the centres of the end caps, so the arrow is 2.3 long in
    // total, along x.
    btCapsuleShapeX arrowShape{0.05f, 2.2f};
    btCollisionObject floor, aim, target;
    std::unique_ptr<btRigidBody> arrow;
    int steps = 0;

    DirectWorld() {
        world.setGravity(btVector3(0, -9.81f, 0));
        auto place = [this](btCollisionObject& o, btCollisionShape& s, btTransform t, int flags) {
            o.setCollisionShape(&s);
            o.setWorldTransform(t);
            o.setCollisionFlags(flags);
            // Static objects are masked out of one another's collisions, so the floor, aiming
            // plane and target form no pairs among themselves.
            world.addCollisionObject(&o, btBroadphaseProxy::StaticFilter,
                                     btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
        };
        place(floor, floorShape, btTransform(btQuaternion::getIdentity(), btVector3(0, -7.5f, 0)),
              btCollisionObject::CF_STATIC_OBJECT);
        // No contact response makes the plane a trigger: overlap is found, but the arrow is not
        // pushed out of it.
        place(aim, aimShape, btTransform::getIdentity(),
              btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
        place(target, targetShape,
              btTransform(btQuaternion(btVector3(0, 1, 0), -55 * kDeg2Rad), btVector3(kTargetAt.x, kTargetAt.y, 0)),
              btCollisionObject::CF_STATIC_OBJECT);
        btVector3 inertia;
        arrowShape.calculateLocalInertia(0.1f, inertia);
        // Without a motion state the pose lives in the body itself, which is where relaunch()
        // writes it and step() reads it.
        btRigidBody::btRigidBodyConstructionInfo info(0.1f, nullptr, &arrowShape, inertia);
        arrow = std::make_unique<btRigidBody>(info);
        // The arrow moves 0.4 to 0.5 units a step, far beyond this threshold, so the continuous
        // sweep runs on each step. The swept sphere is a little thinner than the arrow's radius of
        // 0.05.
        arrow->setCcdMotionThreshold(0.025f);
        arrow->setCcdSweptSphereRadius(0.045f);
        world.addRigidBody(arrow.get());
        relaunch();
    }
    // The bodies are destroyed before the world, whose own destructor still visits the objects
    // registered with it, so they have to be taken out here.
    ~DirectWorld() {
        world.removeRigidBody(arrow.get());
        world.removeCollisionObject(&floor);
        world.removeCollisionObject(&aim);
        world.removeCollisionObject(&target);
    }
    void relaunch() {
        btTransform t(btQuaternion(btVector3(0, 0, 1), kLaunchDegrees * kDeg2Rad),
                      btVector3(kLaunchFrom.x, kLaunchFrom.y, kLaunchFrom.z));
        arrow->setWorldTransform(t);
        // Bullet keeps an interpolated pose beside the real one; setting both leaves nothing from
        // the end of the last flight.
        arrow->setInterpolationWorldTransform(t);
        Vec3 v = launchVelocity();
        arrow->setLinearVelocity(btVector3(v.x, v.y, v.z));
        arrow->setAngularVelocity(btVector3(0, 0, 0));
        // Forces the body awake and clears its sleep timer, so no flight is skipped as resting.
        arrow->activate(true);
        steps = 0;
    }
    void step() {
        // With zero substeps allowed, Bullet advances by exactly the time given in one step,
        // instead of saving up time and perhaps doing none.
        world.stepSimulation(kStep, 0, kStep);
        benchmark::DoNotOptimize(arrow->getWorldTransform().getOrigin().x());
    }
    bool due() { return ++steps >= kFlightSteps; }
};

// W needs a default constructor, step(), due() and relaunch(). The relaunch runs with the clock
// paused, once in fifteen iterations.
template <class W>
void run(benchmark::State& state) {
    W w;
    for (auto _ : state) {
        w.step();
        if (w.due()) {
            state.PauseTiming();
            w.relaunch();
            state.ResumeTiming();
        }
    }
}

void BM_Physics3D_ArcheryLayer(benchmark::State& state) { run<LayerWorld>(state); }
BENCHMARK(BM_Physics3D_ArcheryLayer);

void BM_Physics3D_ArcheryDirectBullet(benchmark::State& state) { run<DirectWorld>(state); }
BENCHMARK(BM_Physics3D_ArcheryDirectBullet);

// Both worlds stepped in turn, so the ratio compares them under the same conditions.
void BM_Physics3D_ArcheryLayerOverBullet(benchmark::State& state) {
    LayerWorld layer;
    DirectWorld direct;
    double layerSeconds = 0, directSeconds = 0;
    for (auto _ : state) {
        bench::timeInTurn(layerSeconds, directSeconds, [&] { layer.step(); }, [&] { direct.step(); });
        // Relaunching happens after both timings, so it is in neither counter, though the
        // benchmark's own loop time includes it. Both worlds start at zero steps and so relaunch
        // in the same iteration.
        if (layer.due()) layer.relaunch();
        if (direct.due()) direct.relaunch();
    }
    bench::reportInTurn(state, "layer", layerSeconds, "bullet", directSeconds);
}
BENCHMARK(BM_Physics3D_ArcheryLayerOverBullet);

}  // namespace
