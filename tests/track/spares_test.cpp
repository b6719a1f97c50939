// Spare tiles built off the scene: a tile let in from a spare is the tile a
// fresh clone would have been, and a run with spares plays as one without.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "content/pickups_content.h"
#include "content/tiles.h"
#include "content/track_content.h"
#include "engine/app/app.h"
#include "engine/physics2d/physics2d.h"
#include "engine/render/renderer.h"
#include "engine/store/settings_store.h"
#include "runstate/RunState.h"
#include "gameflow/GameManager.h"
#include "track/MyTerrain2DGenerator.h"
#include "track/TerrainRenderer.h"
#include "vehicle/VehicleSimpleControl.h"

namespace kestrava {
namespace {

constexpr float kFrame = 0.02f;

// Exact text of floats, so "equal" means bit for bit.
std::string num(float v) {
    char b[32];
    std::snprintf(b, sizeof b, "%a", double(v));
    return b;
}
std::string num(kes::Vec2 v) { return num(v.x) + "," + num(v.y); }
std::string num(kes::Vec3 v) { return num(v.x) + "," + num(v.y) + "," + num(v.z); }
std::string num(kes::Color c) { return num(c.r) + "," + num(c.g) + "," + num(c.b) + "," + num(c.a); }
std::string num(int v) { return std::to_string(v); }
// A list by its length and a hash of its exact text: equal lists, equal words.
template <class T>
std::string list(const std::vector<T>& v) {
    std::string s;
    for (const T& x : v) s += num(x) + " ";
    return "[" + std::to_string(v.size()) + "#" + std::to_string(std::hash<std::string>{}(s)) + "]";
}

void describeComponent(const kes::Component& c, std::ostringstream& out) {
    out << " " << c.className() << (c.enabled() ? "" : "(off)") << " serial " << c.serial_ << " awoken "
        << c.awoken_ << " started " << c.started_;
    nlohmann::json fields;
    kes::dumpFields(c, fields);
    if (c.hooks().dumpState) c.hooks().dumpState(&c, fields);
    out << " " << fields.dump();
    if (auto* col = dynamic_cast<const kes::Collider2D*>(&c)) {
        out << " trigger " << col->isTrigger() << " friction " << num(col->friction()) << " bounce "
            << num(col->bounciness()) << " offset " << num(col->offset()) << " simulated " << col->inSimulation();
        std::vector<kes::ColliderShape2D> shapes;
        col->shapes(shapes);
        for (auto& s : shapes)
            out << " shape " << int(s.kind) << " r " << num(s.radius) << " two " << s.twoSided << " " << list(s.points);
    }
    if (auto* r = dynamic_cast<const kes::Renderer*>(&c))
        out << " colour " << num(r->color) << " order " << r->sortingLayer << "/" << r->sortingOrder << " material "
            << r->sharedMaterial()->name() << " draws " << num(r->drawColor());
    if (auto* m = dynamic_cast<const kes::MeshRenderer*>(&c))
        out << " mesh " << list(m->vertices) << list(m->colors) << list(m->triangles) << " outline "
            << num(m->outlineWidth) << num(m->outlineColor) << list(m->outlinePath) << m->featherEdge;
    if (auto* t = dynamic_cast<const TerrainRenderer*>(&c)) out << " shade " << list(t->shade) << t->feather;
    if (auto* d = dynamic_cast<const kes::CircleRenderer*>(&c))
        out << " disc " << num(d->radius) << num(d->outlineWidth) << num(d->outlineColor);
    if (auto* b = dynamic_cast<const kes::RoundedBoxRenderer*>(&c))
        out << " box " << num(b->size) << num(b->cornerRadius) << num(b->outlineWidth) << num(b->outlineColor)
            << num(b->bottomTint);
    if (auto* l = dynamic_cast<const kes::LineRenderer*>(&c))
        out << " line " << list(l->positions) << num(l->startWidth) << num(l->endWidth) << num(l->startColor)
            << num(l->endColor) << l->useWorldSpace << l->loop;
    if (auto* t = dynamic_cast<const kes::TextMesh*>(&c)) out << " text '" << t->text << "' " << num(t->characterSize);
}

// Every object of the tree in hierarchy order, one line each.
std::vector<std::string> describe(kes::GameObject& root) {
    std::vector<std::string> lines;
    std::vector<kes::GameObject*> stack{&root};
    while (!stack.empty()) {
        kes::GameObject* o = stack.back();
        stack.pop_back();
        std::ostringstream out;
        const kes::Transform& t = o->transform();
        out << o->name << " id " << o->id() << " tag '" << o->tag << "' layer " << int(o->layer) << " active "
            << o->activeSelf() << o->activeInHierarchy() << " at " << num(t.position()) << " turn "
            << num(t.rotation().z) << "/" << num(t.rotation().w) << " scale " << num(t.lossyScale()) << " children "
            << o->childCount();
        for (auto& c : o->components()) describeComponent(*c, out);
        lines.push_back(out.str());
        for (size_t i = o->childCount(); i-- > 0;) stack.push_back(o->child(i));
    }
    return lines;
}

// The first line where two descriptions part, for a readable failure.
std::string firstDifference(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i]) return "line " + std::to_string(i) + ":\n  fresh: " + a[i] + "\n  spare: " + b[i];
    return a.size() == b.size() ? "" : "fresh has " + std::to_string(a.size()) + " lines, spare " + std::to_string(b.size());
}

class SparesTest : public ::testing::Test {
protected:
    void SetUp() override {
        GameManager::_instance.reset();
        MyTerrain2DGenerator::_instance.reset();
        MyTerrain2DGenerator::useSpares = true;
    }
    void TearDown() override {
        GameManager::_instance.reset();
        MyTerrain2DGenerator::_instance.reset();
        MyTerrain2DGenerator::useSpares = true;
    }
};

// Each template built in two engines with the same history; one clones the
// tile when it is due, the other lets in the spare it built over the frames before.
TEST_F(SparesTest, EveryTemplateLetInFromASpareEqualsAFreshClone) {
    auto lay = [](int index, bool spare) {
        kes::Engine e;
        content::registerTrackTemplates(e);
        content::registerPickupTemplates(e);
        e.createObject("Scenery").addComponent<kes::BoxCollider2D>();
        const kes::TemplateRef t{content::tileTemplateName(index)};
        const uint64_t ticket = spare ? e.park(t) : 0;
        for (int i = 0; i < 200 && (!spare || !e.parkedReady(ticket)); ++i) e.frame(kFrame);
        e.createObject("Passing").tag = "Ground";
        const kes::Vec3 at{7000, 0, 0};
        kes::GameObject* tile = spare ? e.unpark(ticket, at) : e.instantiate(t, at);
        EXPECT_NE(tile, nullptr);
        if (!tile) return std::vector<std::string>{};
        auto before = describe(*tile);  // as let in, before any hook ran
        e.frame(kFrame);                 // hooks run, colliders join the world
        auto after = describe(*tile);
        before.insert(before.end(), after.begin(), after.end());
        before.push_back("walk frames only matter for timing; objects " + std::to_string(e.allObjects().size()));
        return before;
    };
    for (int i = 0; i < content::kTileTemplateCount; ++i) {
        SCOPED_TRACE("template " + content::tileTemplateName(i));
        const auto fresh = lay(i, false);
        const auto spare = lay(i, true);
        ASSERT_GT(fresh.size(), 10u);
        EXPECT_EQ(firstDifference(fresh, spare), "");
    }
}

// The bench's stand-in for a run: a store, a controller holding a vehicle
// object that the test moves along, and the real generator over the real tiles.
struct TrackRun {
    kes::Engine engine;
    std::unique_ptr<kes::SettingsStore> store = kes::SettingsStore::openInMemory(engine.log());
    kes::GameObject* car = nullptr;
    MyTerrain2DGenerator* gen = nullptr;

    explicit TrackRun(int level, uint32_t seed) {
        engine.random().reseed(seed);
        engine.setStore(store.get());
        store->setInt("LevelAchieveOfEnv1", level);
        GameManager::EnvirenmentNo = 1;
        GameManager::_instance.reset();
        auto& gmObj = engine.createObject("GameManager");
        gmObj.setActive(false);
        auto& gm = gmObj.addComponent<GameManager>();
        GameManager::_instance = &gm;
        car = &engine.createObject("Car");
        car->tag = "Player";
        auto& body = car->addComponent<kes::Rigidbody2D>();
        body.setGravityScale(0);
        car->addComponent<kes::CircleCollider2D>().setRadius(3);
        car->transform().setPosition({250, 400, 0});
        gm.CurrrentCar = car;
        content::registerPickupTemplates(engine);  // as the game does: their classes known to the dump from the start
        gen = content::buildTrackGenerator(engine).getComponent<MyTerrain2DGenerator>();
        gen->gameObject().setActive(true);
    }
    ~TrackRun() { GameManager::_instance.reset(); }
};

// Drives a run of a few tiles, slow enough for spares to be built between
// them; the tank runs low halfway, so one tile carries a fuel can. Returns the
// state dump's text of every frame, hashed, and the dump of frame `keep`.
struct Drive {
    std::vector<size_t> frames;
    nlohmann::json kept;
    int tiles = 0;
    uint64_t letIn = 0;
};
Drive drive(int level, uint32_t seed, bool spares, int keep = -1) {
    MyTerrain2DGenerator::useSpares = spares;
    run::reset();  // every run from the same class-wide state
    Drive d;
    TrackRun run(level, seed);
    run.engine.setParkedStepsPerFrame(12);  // spares ready for most tiles of a short run
    for (int f = 0; f < 1100; ++f) {
        if (f == 500) VehicleSimpleControl::FuelLevel = 30;
        run.car->transform().setPosition({250 + float(f) * 6, 420, 0});
        const float next = run.gen->_nextTerrainPos.x;
        run.engine.frame(kFrame);
        if (run.gen->_nextTerrainPos.x != next) ++d.tiles;
        const nlohmann::json state = kes::buildState(run.engine);
        d.frames.push_back(std::hash<std::string>{}(state.dump()));
        if (f == keep) d.kept = state;
    }
    d.letIn = run.engine.parkedLetIn();
    MyTerrain2DGenerator::useSpares = true;
    return d;
}

// Frame by frame the state dump of a run with spares equals one without: the
// same tiles, names, positions, pickups, fuel can and set pieces, the same log.
TEST_F(SparesTest, ARunWithSparesDumpsTheSameStateEveryFrameAsOneWithout) {
    struct Case {
        int level;
        uint32_t seed;
    };
    for (Case c : {Case{1, 7}, Case{46, 11}}) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        const Drive plain = drive(c.level, c.seed, false), spared = drive(c.level, c.seed, true);
        EXPECT_GE(plain.tiles, 6);
        EXPECT_EQ(plain.letIn, 0u);
        EXPECT_GE(spared.letIn, uint64_t(plain.tiles) / 2) << "most tiles came from spares";
        ASSERT_EQ(plain.frames.size(), spared.frames.size());
        for (size_t f = 0; f < plain.frames.size(); ++f)
            if (plain.frames[f] != spared.frames[f]) {
                const nlohmann::json a = drive(c.level, c.seed, false, int(f)).kept;
                const nlohmann::json b = drive(c.level, c.seed, true, int(f)).kept;
                ADD_FAILURE() << "frame " << f << ": " << nlohmann::json::diff(a, b).dump().substr(0, 2000);
                break;
            }
    }
}

// A scene load while spares are still being built frees them with the scene
// (the sanitizer build checks that nothing leaks).
TEST_F(SparesTest, ASceneLoadWithSparesPendingLeavesNoneBehind) {
    TrackRun run(90, 3);
    run.engine.addScene("Next", [](kes::Engine& e) { e.createObject("Empty"); });
    for (int i = 0; i < 30; ++i) run.engine.frame(kFrame);
    ASSERT_GT(run.engine.parkedCount(), 40u) << "every template of the band has a spare under way";
    ASSERT_GT(run.engine.parkedLetIn() + run.engine.parkedCount(), 0u);
    run.engine.loadScene(0);
    EXPECT_EQ(run.engine.parkedCount(), 0u);
    EXPECT_EQ(run.engine.find("Empty")->name, "Empty");
    EXPECT_EQ(MyTerrain2DGenerator::Instance(), nullptr);
}

// With spares off the generator parks nothing and lays every tile fresh.
TEST_F(SparesTest, TheSwitchTurnsSparesOff) {
    MyTerrain2DGenerator::useSpares = false;
    TrackRun run(90, 3);
    for (int i = 0; i < 30; ++i) run.engine.frame(kFrame);
    EXPECT_EQ(run.engine.parkedCount(), 0u);
    EXPECT_EQ(run.engine.parkedLetIn(), 0u);
}

}  // namespace
}  // namespace kestrava
