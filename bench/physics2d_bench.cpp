// The physics step of a representative driving world through the 2D physics
// layer, next to the same world built directly in Box2D: a three-wheel
// vehicle on wheel joints driving over six 1000-unit tiles of chain ground,
// each with 40 trigger pickups. The layer's cost is what it adds on top.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "bench/in_turn.h"
#include "engine/core/engine.h"
#include "engine/physics2d/physics2d.h"

namespace {

using namespace kes;

constexpr int kGroundLayer = 8;  // what a game puts its track tiles on

// Sizes and positions in the direct world are multiplied by this before Box2D sees them; the layer
// world is given plain units. The 10 by 3 car box, for example, is 1 by 0.3 metres in Box2D.
constexpr float kM = 0.1f;  // metres per world unit, as inside the layer
constexpr int kTiles = 6;
constexpr float kTileLength = 1000;
constexpr int kPickupsPerTile = 40;
constexpr float kDriveSpeed = 60;  // units/s
constexpr float kStep = 0.02f;

// A pure function of x, used for the ground and the pickups in both worlds, so they share one
// track. The height stays within 35 units of zero.
float groundY(float x) { return 25 * std::sin(x / 90) + 10 * std::sin(x / 23); }

// Gives 101 points, 10 units apart, with both ends included. Tile 0 ends at x 1000 and tile 1
// begins there with the same height, so the ground has no gap at a seam.
std::vector<Vec2> tileOutline(int tile) {
    std::vector<Vec2> pts;
    for (int i = 0; i <= 100; ++i) {
        float x = tile * kTileLength + i * 10.0f;
        pts.push_back({x, groundY(x)});
    }
    return pts;
}

struct WheelSpec {
    Vec2 local;
};
// Offsets from the car's centre in world units, shared by both worlds. DirectWorld pairs its wheel
// bodies with these entries by index when it sends the car back.
const WheelSpec kWheels[] = {{{-4, -2}}, {{0, -2}}, {{4, -2}}};
const Vec2 kStart{100, 60};

// --- through the layer

struct Pickup : Component {
    // The handler does next to nothing, so what gets timed is the delivery of the trigger event
    // rather than the work done in it.
    int hits = 0;
    void onTriggerEnter2D(Collider2D&) { ++hits; }
};

struct LayerWorld {
    Engine engine;
    PhysicsWorld2D* world = nullptr;
    Rigidbody2D* body = nullptr;
    GameObject* camera = nullptr;
    bool moveCamera = false;

    // Builds the track, then the car, and runs the first steps itself, so a benchmark receives a
    // world already in motion. Shapes, masses and positions must stay equal to those in
    // DirectWorld, or the ratio compares two different scenes.
    explicit LayerWorld(bool cameraFollows = false) : moveCamera(cameraFollows) {
        camera = &engine.createObject("Main Camera");
        engine.log().setConsoleLevel(LogLevel::None);
        for (int t = 0; t < kTiles; ++t) {
            auto& tile = engine.createObject("tile");
            tile.layer = kGroundLayer;
            auto& edge = tile.addComponent<EdgeCollider2D>();
            edge.setOneSided(true);
            edge.setPoints(tileOutline(t));
            for (int p = 0; p < kPickupsPerTile; ++p) {
                // Pickups run from 12.5 to 987.5 within the tile (12.5 + 39 * 25), so none lies on
                // a seam. DirectWorld repeats this formula.
                float x = t * kTileLength + 12.5f + p * 25.0f;
                auto& coin = engine.createObject("coin", &tile);
                coin.transform().setPosition({x, groundY(x) + 5, 0});
                auto& c = coin.addComponent<CircleCollider2D>();
                // With its centre 5 above the ground and radius 3, a coin spans 2 to 8 units of
                // height, which is where the car body and the tops of the wheels pass.
                c.setRadius(3);
                c.setTrigger(true);
                coin.addComponent<Pickup>();
            }
        }
        auto& car = engine.createObject("car");
        car.transform().setPosition({kStart.x, kStart.y, 0});
        body = &car.addComponent<Rigidbody2D>();
        car.addComponent<BoxCollider2D>().setSize({10, 3});
        body->setMass(7);
        for (const WheelSpec& w : kWheels) {
            auto& wheel = engine.createObject("wheel", &car);
            wheel.transform().setLocalPosition({w.local.x, w.local.y, 0});
            wheel.addComponent<CircleCollider2D>().setRadius(1.5f);
            auto& wrb = wheel.addComponent<Rigidbody2D>();
            wrb.setMass(1);
            wrb.setCollisionDetection(CollisionDetectionMode2D::Continuous);
            auto& j = car.addComponent<WheelJoint2D>();
            j.setConnectedBody(&wrb);
            // The anchor is the wheel's own offset, so the joint acts at the wheel's centre.
            j.setAnchor(w.local);
            // The direct world expresses the same suspension as an upward axis, a damping ratio of
            // 0.7 and a frequency of 4 Hz.
            j.setSuspension({90, 0.7f, 4});
        }
        world = &engine.activeScene().module<PhysicsWorld2D>();
        // A hundred untimed steps are 2 simulated seconds, about 120 units of driving, and keep
        // the cost of the first steps after building out of the measurement.
        for (int i = 0; i < 100; ++i) step();
    }
    void step() {
        // The track ends at 6000, so the car goes back to the start once past 5800. At 1.2 units a
        // step that is a lap of roughly 4750 steps, and a long benchmark never runs off the
        // ground.
        if (body->position().x > kTiles * kTileLength - 200) body->setPosition(kStart);
        // In the game something else (the camera at least) moves every step, so the
        // layer has to look for teleports; without it, it knows nothing moved.
        if (moveCamera) camera->transform().setPosition(Vec3(body->position() + Vec2{40, 10}, -3));
        Vec2 v = body->velocity();
        // Only the horizontal speed is forced; the vertical part is kept so that gravity and the
        // suspension still act. A constant speed makes the distance covered independent of how
        // well the wheels grip.
        body->setVelocity({kDriveSpeed, v.y});
        world->fixedStep(kStep);
    }
};

// --- the same world, directly

struct CountSensors : b2ContactListener {
    int hits = 0;
    void BeginContact(b2Contact* c) override {
        // Either fixture of a pair may be the sensor, so both are asked. Contacts are per fixture,
        // so one coin can count once for the body and once for each wheel.
        if (c->GetFixtureA()->IsSensor() || c->GetFixtureB()->IsSensor()) ++hits;
    }
};

// Sets a body's mass while keeping its shape's mass distribution. Fixtures with a density must be
// attached first, because the mass and inertia being scaled come from them.
void setMass(b2Body* b, float mass) {
    b->ResetMassData();
    b2MassData md;
    b->GetMassData(&md);
    float scale = mass / md.mass;
    // Box2D gives inertia about the body's origin, so the centre's share is taken off before
    // scaling and added back with the new mass. The car box weighs 0.3 at density 1, so for mass 7
    // the scale is 23.3 and its central inertia goes from 0.027 to 0.64.
    float ic = (md.I - md.mass * b2Dot(md.center, md.center)) * scale;
    md.mass = mass;
    md.I = ic + mass * b2Dot(md.center, md.center);
    b->SetMassData(&md);
}

struct DirectWorld {
    // Gravity is 9.81 world units per second squared, which is 0.981 in Box2D's metres.
    b2World world{b2Vec2(0, -9.81f * kM)};
    CountSensors listener;
    b2Body* body = nullptr;
    std::vector<b2Body*> wheels;

    DirectWorld() {
        world.SetContactListener(&listener);
        for (int t = 0; t < kTiles; ++t) {
            b2BodyDef gd;
            b2Body* g = world.CreateBody(&gd);
            auto pts = tileOutline(t);
            std::vector<b2Vec2> v;
            // A Box2D chain collides on one side, to the right of its direction. Adding the points
            // from right to left makes that side the top; in tile order the car would fall
            // through.
            for (auto it = pts.rbegin(); it != pts.rend(); ++it) v.push_back({it->x * kM, it->y * kM});
            b2ChainShape chain;
            size_t n = v.size();
            // The ghost vertices extend the end segments in a straight line. Tile 0 starts here at
            // x 100 with its next point at 99, so the ghost lies at 101.
            chain.CreateChain(v.data(), int32(n), v[0] + (v[0] - v[1]), v[n - 1] + (v[n - 1] - v[n - 2]));
            b2FixtureDef fd;
            fd.shape = &chain;
            fd.friction = 0.4f;
            // CreateFixture clones the shape, so the chain and the vertex list may go out of
            // scope.
            g->CreateFixture(&fd);
            for (int p = 0; p < kPickupsPerTile; ++p) {
                float x = t * kTileLength + 12.5f + p * 25.0f;
                b2BodyDef cd;
                cd.position = {x * kM, (groundY(x) + 5) * kM};
                b2Body* coin = world.CreateBody(&cd);
                b2CircleShape circle;
                circle.m_radius = 3 * kM;
                b2FixtureDef cf;
                cf.shape = &circle;
                cf.isSensor = true;
                coin->CreateFixture(&cf);
            }
        }
        b2BodyDef bd;
        bd.type = b2_dynamicBody;
        bd.position = {kStart.x * kM, kStart.y * kM};
        bd.angularDamping = 0.05f;
        body = world.CreateBody(&bd);
        b2PolygonShape box;
        // SetAsBox takes half extents, so 5 and 1.5 match the layer's 10 by 3 box.
        box.SetAsBox(5 * kM, 1.5f * kM);
        b2FixtureDef bf;
        bf.shape = &box;
        bf.density = 1;
        bf.friction = 0.4f;
        body->CreateFixture(&bf);
        setMass(body, 7);
        for (const WheelSpec& w : kWheels) {
            b2BodyDef wd;
            wd.type = b2_dynamicBody;
            // Counterpart of the Continuous collision mode on the layer's wheels.
            wd.bullet = true;
            wd.angularDamping = 0.05f;
            wd.position = {(kStart.x + w.local.x) * kM, (kStart.y + w.local.y) * kM};
            b2Body* wheel = world.CreateBody(&wd);
            b2CircleShape c;
            c.m_radius = 1.5f * kM;
            b2FixtureDef wf;
            wf.shape = &c;
            wf.density = 1;
            wf.friction = 0.4f;
            wheel->CreateFixture(&wf);
            setMass(wheel, 1);
            b2WheelJointDef jd;
            jd.Initialize(body, wheel, wheel->GetPosition(), b2Vec2(0, 1));
            // Turns 4 Hz and a damping ratio of 0.7 into spring constants using both bodies'
            // masses, so it must follow both setMass calls. Masses 7 and 1 act as 0.875, giving a
            // stiffness near 553 and damping near 31.
            b2LinearStiffness(jd.stiffness, jd.damping, 4, 0.7f, body, wheel);
            world.CreateJoint(&jd);
            wheels.push_back(wheel);
        }
        for (int i = 0; i < 100; ++i) step();
    }
    void step() {
        if (body->GetPosition().x > (kTiles * kTileLength - 200) * kM) {
            b2Vec2 start{kStart.x * kM, kStart.y * kM};
            body->SetTransform(start, 0);
            // SetTransform moves a single body. Wheels left behind would be a whole track away
            // from the car, and the joints would have to pull them back.
            for (size_t i = 0; i < wheels.size(); ++i)
                wheels[i]->SetTransform(start + b2Vec2(kWheels[i].local.x * kM, kWheels[i].local.y * kM), 0);
        }
        b2Vec2 v = body->GetLinearVelocity();
        body->SetLinearVelocity({kDriveSpeed * kM, v.y});
        world.Step(kStep, 8, 3);
    }
};

void BM_Physics2D_Layer(benchmark::State& state) {
    LayerWorld w;
    for (auto _ : state) w.step();
    state.counters["x"] = w.body->position().x;
}
BENCHMARK(BM_Physics2D_Layer);

void BM_Physics2D_DirectBox2D(benchmark::State& state) {
    DirectWorld w;
    for (auto _ : state) w.step();
    // Converted back to world units, so it can be read beside the layer benchmark's counter.
    state.counters["x"] = w.body->GetPosition().x / kM;
}
BENCHMARK(BM_Physics2D_DirectBox2D);

// Both worlds stepped in turn, so the ratio compares them under the same conditions.
// Argument 1: a camera transform is written before every step, as in a run.
void BM_Physics2D_LayerOverBox2D(benchmark::State& state) {
    LayerWorld layer(state.range(0) != 0);
    DirectWorld direct;
    double layerSeconds = 0, directSeconds = 0;
    for (auto _ : state) bench::timeInTurn(layerSeconds, directSeconds, [&] { layer.step(); }, [&] { direct.step(); });
    bench::reportInTurn(state, "layer", layerSeconds, "box2d", directSeconds);
}
BENCHMARK(BM_Physics2D_LayerOverBox2D)->Arg(0)->Arg(1);

// The sync of the step a tile's colliders come in: a ground edge and 26 coins, shown again
// ahead of the car (so they wait) in a world of about 250 colliders. Only they should cost.
void BM_Physics2D_SyncTileComing(benchmark::State& state) {
    LayerWorld w(true);
    auto& tile = w.engine.createObject("new tile");
    tile.layer = kGroundLayer;
    // This tile covers 8000 to 9000 while the car turns back at 5800, so its colliders are
    // processed but never touched. The coins run from 8020 to 8970, inside it.
    tile.addComponent<EdgeCollider2D>().setPoints(tileOutline(kTiles + 2));
    for (int p = 0; p < 26; ++p) {
        float x = (kTiles + 2) * kTileLength + 20 + p * 38.0f;
        auto& coin = w.engine.createObject("coin", &tile);
        coin.transform().setPosition({x, groundY(x) + 5, 0});
        auto& c = coin.addComponent<CircleCollider2D>();
        c.setRadius(3);
        c.setTrigger(true);
    }
    tile.setActive(false);
    // Lets the layer take in the hidden tile before the loop, so the first iteration begins in the
    // same state as the later ones.
    w.step();
    for (auto _ : state) {
        tile.setActive(true);
        // A transform written just before the sync makes the layer look for teleports, as it would
        // in a run.
        w.camera->transform().setPosition(Vec3(w.body->position() + Vec2{40, 10}, -3));
        auto t0 = std::chrono::steady_clock::now();
        w.world->sync();
        // Only the sync is reported; showing the tile, the camera write and the steps that follow
        // stay outside the manual time.
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        w.step();
        tile.setActive(false);
        // The second step runs with the tile hidden again, so the next activation is once more a
        // fresh arrival.
        w.step();
    }
}
BENCHMARK(BM_Physics2D_SyncTileComing)->UseManualTime();

}  // namespace
