// Every tile template driven end to end by a simple automatic driver on a real
// vehicle, through the engine and its physics: a tile that a player cannot
// cross with a strong vehicle is a faulty tile.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>

#include "content/pickups_content.h"
#include "content/tiles.h"
#include "content/track_content.h"
#include "content/vehicles.h"
#include "engine/physics2d/physics2d.h"
#include "engine/store/settings_store.h"
#include "gameflow/GameManager.h"
#include "gameflow/catalogue.h"
#include "track/MyTerrain2DGenerator.h"
#include "track/tile_rules.h"
#include "vehicle/DetectCollision.h"
#include "vehicle/VehicleSimpleControl.h"
#include "runstate/RunState.h"
#include "runstate/layers.h"

namespace kestrava {
namespace {

using content::kTileLength;

constexpr float kStep = 1.0f / 60;  // a frame at the rate a player's display runs
const kes::Vec3 kStart{250, 400, 1};  // where a run puts the vehicle
constexpr float kFinish = 2 * kTileLength;  // the end of the tile under test, laid second
constexpr float kSettle = 0.5f;  // seconds on its wheels past the end that count as crossed

/// Signed degrees in (-180, 180].
float signedDegrees(float z) { return z > 180 ? z - 360 : z; }

/// What a player does with the two pedals: throttle held, eased off when the
/// nose climbs away from the ground (brake if it is about to go over), and in
/// the air throttle (nose up) or brake (nose down) to meet the ground below
/// level. It only chooses pedals, and reads only what a player sees.
struct AutoDriver {
    enum class Pedal { None, Throttle, Brake };

    static Pedal decide(const VehicleSimpleControl& v) {
        auto* body = v.gameObject().getComponent<kes::Rigidbody2D>();
        if (!body) return Pedal::None;
        const float pitch = signedDegrees(v.transform().rotationZ());
        // Where the nose will stand against the ground a quarter second from now.
        const float lead = pitch - groundAngle(v) + 0.25f * body->angularVelocity();
        if (v.grounded) {
            if (lead > 55) return Pedal::Brake;
            // A stalled vehicle needs the throttle to get going again, nose up or not.
            if (lead > 25 && body->velocity().length() > 8) return Pedal::None;
            return Pedal::Throttle;
        }
        if (lead > 10) return Pedal::Brake;
        if (lead < -10) return Pedal::Throttle;
        return Pedal::None;
    }

    /// Slope of the track under the vehicle in degrees, from two rays down
    /// a little behind and ahead of the body's origin.
    static float groundAngle(const VehicleSimpleControl& v) {
        const kes::Vec3 p = v.transform().position();
        const uint32_t track = 1u << kestrava::kTrackLayer;
        auto down = [&](float x) { return kes::Physics2D::raycast({x, p.y + 40}, {0, -1}, 2000, track); };
        kes::RaycastHit2D back = down(p.x - 8), front = down(p.x + 8);
        if (!back || !front) return 0;
        return std::atan2(front.point.y - back.point.y, front.point.x - back.point.x) * 180 / kes::kPi;
    }
};

struct Outcome {
    bool crossed = false;
    std::string why;  ///< what stopped the vehicle, and where
};

/// Which hidden set pieces the tiles show, as the level bands do.
struct Shown {
    bool stones = false;    ///< every tile's stone set (levels 9 to 49)
    bool mountain = false;  ///< the tile under test's hazard slot, if it is a mountain (levels 15 to 24, 45 on)
    int onlyStone = -1;     ///< with stones off: this one stone of the tile under test alone
};

/// An engine with an in-memory store, Earth's gravity, the real tile and
/// vehicle templates, the tile under test laid second in a row of gentle
/// tiles, and vehicle `car` at the run's start point with every part at
/// `upgradeLevel`; the tiles show the set pieces of `shown`.
class TileCrossing {
public:
    TileCrossing(const std::string& tileTemplate, int car, int upgradeLevel,
                 const std::function<void(kes::Engine&)>& moreTemplates = {}, Shown shown = {}) {
        store_ = kes::SettingsStore::openInMemory(engine_.log());
        engine_.setStore(store_.get());
        engine_.addScene("Crossing", [](kes::Engine&) {});
        engine_.loadScene(0);
        kes::Physics2D::resetSettings();
        const EnvironmentEntry* earth = environment(1);
        run::reset();
        GameManager::EnvirenmentNo = 1;
        GameManager::GravityScale = earth ? earth->gravity : 9.81f;
        kes::Physics2D::setGravity({0, -GameManager::GravityScale});
        GameManager::_instance = nullptr;
        GameManager::Car_number = car;
        VehicleSimpleControl::StartPosition = kStart;
        for (const char* part : {"engine", "suspension", "tyres", "farward"})
            store_->setInt("car" + std::to_string(car) + part, upgradeLevel);

        content::registerTrackTemplates(engine_);
        content::registerVehicleTemplates(engine_);
        if (moreTemplates) moreTemplates(engine_);
        const std::string gentle = content::tileTemplateName(0);
        const std::string row[] = {gentle, tileTemplate, gentle, gentle};
        for (int i = 0; i < 4; ++i) {
            kes::GameObject* tile = engine_.instantiate({row[i]}, {float(i) * kTileLength, 0, 0});
            if (!tile) continue;
            if (i == 1) tile_ = tile;
            kes::GameObject* stones = tile->child(tile_child::kStoneSet);
            if (shown.stones) stones->setActive(true);
            if (i == 1 && shown.onlyStone >= 0 && size_t(shown.onlyStone) < stones->childCount()) {
                for (size_t k = 0; k < stones->childCount(); ++k) stones->child(k)->setActive(int(k) == shown.onlyStone);
                stones->setActive(true);
            }
            if (kes::GameObject* slot = tile->child(tile_child::kHazardSlot);
                i == 1 && shown.mountain && slot->compareTag("Ground"))
                slot->setActive(true);
        }
        if (kes::GameObject* o = engine_.instantiate({content::vehicleTemplateName(car)}, kStart))
            vehicle_ = o->getComponent<VehicleSimpleControl>();
    }
    ~TileCrossing() { GameManager::Level_fail = false; }

    /// Drives until the vehicle stands on its wheels past the tile's end, or
    /// is wrecked, on its roof, failed, or out of time.
    Outcome drive() {
        float settledFor = 0;
        return driveUntil([&](VehicleSimpleControl& v) -> std::optional<Outcome> {
            // Past the end and settled on its wheels: not flying or tumbling over it.
            const float pitch = signedDegrees(v.transform().rotationZ());
            const bool settled = std::fabs(pitch) < 45 && v.grounded && v.transform().position().x > kFinish;
            settledFor = settled ? settledFor + kStep : 0;
            if (settledFor >= kSettle) return Outcome{true, ""};
            return std::nullopt;
        });
    }

    /// Drives until the body's origin passes x `atX` of the tile under test
    /// and reports its height there and whether its wheels were on the ground.
    Outcome bodyHeightAt(float atX, float& y, bool& grounded) {
        return driveUntil([&](VehicleSimpleControl& v) -> std::optional<Outcome> {
            const kes::Vec3 p = v.transform().position();
            if (p.x < kTileLength + atX) return std::nullopt;
            y = p.y;
            grounded = v.grounded;
            return Outcome{true, ""};
        });
    }

    /// What happened at one stone of the tile under test.
    struct StoneMeeting {
        float x = 0;                 ///< the stone, along the tile
        bool passed = false;         ///< both wheels got past it
        float entrySpeed = 0;        ///< as the front wheel reaches it
        float exitSpeed = 0;         ///< as the back wheel has left it
        float clearance = -1;        ///< the most a wheel rose clear of the ground just past it
    };

    /// Drives the tile as drive() does, with the throttle held from 40 units
    /// before each of `stones` (tile x and size) until both wheels are past
    /// it, and reports what happened at each.
    std::vector<StoneMeeting> meetStones(const std::vector<content::StoneSpot>& stones, const content::TileDesc& desc) {
        std::vector<StoneMeeting> out;
        for (const content::StoneSpot& st : stones) out.push_back({st.x});
        driveUntil([&](VehicleSimpleControl& v) -> std::optional<Outcome> {
            if (v.wheels.size() < 2 || !v.wheels[0] || !v.wheels[1]) return fail("the vehicle has no wheels");
            const float back = v.wheels[0]->transform().position().x - kTileLength;
            const float front = v.wheels[1]->transform().position().x - kTileLength;
            const float speed = v.gameObject().getComponent<kes::Rigidbody2D>()->velocity().length();
            fullGas_ = false;
            for (size_t i = 0; i < stones.size(); ++i) {
                const content::StoneSpot& st = stones[i];
                StoneMeeting& m = out[i];
                const float r = wheelRadius(*v.wheels[1]);
                const float reach = content::stoneShape(st.size).halfWidth;
                const float nearEdge = st.x - reach, farEdge = st.x + reach;
                if (front > nearEdge - 40 && back < farEdge + r) fullGas_ = true;
                if (m.entrySpeed == 0 && front >= nearEdge - r) m.entrySpeed = speed;
                if (!m.passed && back >= farEdge + r + 2) {
                    m.passed = true;
                    m.exitSpeed = speed;
                }
                for (kes::GameObject* w : {v.wheels[0].get(), v.wheels[1].get()}) {
                    const kes::Vec3 p = w->transform().position();
                    const float x = p.x - kTileLength;
                    if (x < farEdge + 1 || x > farEdge + 20) continue;
                    const float slope = desc.slope(x);
                    m.clearance = std::max(m.clearance, p.y - desc.height(x) - wheelRadius(*w) * std::sqrt(1 + slope * slope));
                }
            }
            if (v.transform().position().x > kFinish) return Outcome{true, ""};
            return std::nullopt;
        });
        fullGas_ = false;
        return out;
    }

    static float wheelRadius(const kes::GameObject& wheel) {
        auto* c = wheel.getComponent<kes::CircleCollider2D>();
        return c ? c->radius() * std::fabs(wheel.transform().lossyScale().x) : 0;
    }

    /// Shows the tile under test's fuel can at candidate spot `spot` (1 or 2),
    /// as the generator does, and drives until the vehicle has picked it up
    /// (the tank is full again) or has gone past it.
    Outcome collectCan(int spot) {
        kes::GameObject* holder = tile_ ? tile_->findChild("FuelHolder") : nullptr;
        if (!holder || holder->childCount() < 3) return {false, "the tile has no fuel holder with two spots"};
        kes::GameObject* can = holder->child(0);
        const kes::Vec3 at = holder->child(size_t(spot))->transform().position();
        can->setActive(true);
        can->transform().setPosition(at);
        float before = -1;
        return driveUntil([&](VehicleSimpleControl& v) -> std::optional<Outcome> {
            if (before < 0) VehicleSimpleControl::FuelLevel = 60;  // after the start hook filled the tank
            if (before >= 0 && VehicleSimpleControl::FuelLevel > before + 5) return Outcome{true, ""};
            before = VehicleSimpleControl::FuelLevel;
            if (v.transform().position().x > at.x + 60) return fail("drove past the can at x " + std::to_string(at.x - kTileLength));
            return std::nullopt;
        });
    }

    /// Works the pedals frame by frame until `goal` says how it ended.
    Outcome driveUntil(const std::function<std::optional<Outcome>(VehicleSimpleControl&)>& goal) {
        if (!vehicle_) return {false, "the vehicle template did not build"};
        engine_.frame(kStep);  // the start hook applies the upgrades
        // Twice the time the distance takes at top speed: enough for every
        // climb and landing, not for a vehicle that is stuck.
        const float limit = 2 * (kFinish - kStart.x) / std::max(vehicle_->maxSpeed, 1.f);
        for (time_ = kStep; time_ < limit; time_ += kStep) {
            VehicleSimpleControl* v = vehicle_.get();
            if (!v || v->a || !v->enabled()) return fail("wrecked");
            if (GameManager::Level_fail) return fail("the run failed");
            const bool upright = std::fabs(signedDegrees(v->transform().rotationZ())) < 90;
            if (!upright && VehicleSimpleControl::BodyColide) return fail("on its roof");
            if (std::optional<Outcome> end = goal(*v)) return *end;
            const AutoDriver::Pedal p = fullGas_ ? AutoDriver::Pedal::Throttle : AutoDriver::decide(*v);
            v->RacePress = p == AutoDriver::Pedal::Throttle;
            v->BrakePress = p == AutoDriver::Pedal::Brake;
            engine_.frame(kStep);
        }
        return fail("out of time");
    }

private:
    Outcome fail(const std::string& what) const {
        std::ostringstream s;
        s << what << " after " << time_ << " s";
        if (VehicleSimpleControl* v = vehicle_.get()) {
            const kes::Vec3 p = v->transform().position();
            s << " at x " << p.x - kTileLength << " of the tile (y " << p.y << "), angle "
              << signedDegrees(v->transform().rotationZ()) << ", fuel " << VehicleSimpleControl::FuelLevel;
        }
        return {false, s.str()};
    }

    kes::Engine engine_;
    std::unique_ptr<kes::SettingsStore> store_;
    kes::Ref<VehicleSimpleControl> vehicle_;
    kes::Ref<kes::GameObject> tile_;  // the tile under test
    float time_ = 0;
    bool fullGas_ = false;  // throttle held whatever the driver would do
};

std::string tileLabel(int i) {
    const auto& d = content::tileDescs();
    return content::tileTemplateName(i) + (size_t(i) < d.size() ? " '" + d[size_t(i)].name + "'" : "");
}

// The strong vehicle (the Monster Truck) with every part at the garage's highest level.
constexpr int kStrongCar = 10;
constexpr int kFullUpgrades = 10;
constexpr int kOrdinaryCar = 6;  // the City Bus

class StrongVehicleCrosses : public ::testing::TestWithParam<int> {};

TEST_P(StrongVehicleCrosses, EndToEndAndLandsUpright) {
    TileCrossing rig(content::tileTemplateName(GetParam()), kStrongCar, kFullUpgrades);
    Outcome o = rig.drive();
    EXPECT_TRUE(o.crossed) << tileLabel(GetParam()) << ": " << o.why;
}

INSTANTIATE_TEST_SUITE_P(EveryTemplate, StrongVehicleCrosses, ::testing::Range(0, content::kTileTemplateCount),
                         [](const auto& info) { return content::tileTemplateName(info.param); });

std::vector<int> templatesWith(content::HazardSpec::Kind kind) {
    std::vector<int> out;
    const auto& d = content::tileDescs();
    for (size_t i = 0; i < d.size(); ++i)
        if (d[i].hazard.kind == kind) out.push_back(int(i));
    return out;
}

// A mountain is solid ground to drive over: the strong vehicle crosses every
// template with its mountain shown, among the stones shown with it.
class MountainsAreCrossable : public ::testing::TestWithParam<int> {};

TEST_P(MountainsAreCrossable, TheStrongVehicleDrivesOverTheMountain) {
    TileCrossing rig(content::tileTemplateName(GetParam()), kStrongCar, kFullUpgrades, {},
                     {.stones = true, .mountain = true});
    Outcome o = rig.drive();
    EXPECT_TRUE(o.crossed) << tileLabel(GetParam()) << " with its mountain: " << o.why;
}

INSTANTIATE_TEST_SUITE_P(EveryMountain, MountainsAreCrossable,
                         ::testing::ValuesIn(templatesWith(content::HazardSpec::Kind::Mountain)),
                         [](const auto& info) { return content::tileTemplateName(info.param); });

// The control that the mountains are there at all: over the top of the
// hump, the body rides higher by most of the mountain's height than it does
// on the same tile without it. Mountains that the plain run flies over (off
// a kicker or across a valley) say nothing either way and are left out.
TEST(TileCrossingTest, AMountainLiftsTheBodyOverIt) {
    std::vector<std::string> compared;
    for (int tile : templatesWith(content::HazardSpec::Kind::Mountain)) {
        const content::HazardSpec& m = content::tileDescs()[size_t(tile)].hazard;
        float plain = 0, over = 0;
        bool onGround = false, ignored = false;
        {
            TileCrossing rig(content::tileTemplateName(tile), kOrdinaryCar, kFullUpgrades);
            Outcome o = rig.bodyHeightAt(m.x, plain, onGround);
            ASSERT_TRUE(o.crossed) << tileLabel(tile) << ": " << o.why;
        }
        if (!onGround) continue;
        TileCrossing rig(content::tileTemplateName(tile), kOrdinaryCar, kFullUpgrades, {}, {.mountain = true});
        Outcome o = rig.bodyHeightAt(m.x, over, ignored);
        ASSERT_TRUE(o.crossed) << tileLabel(tile) << ": " << o.why;
        EXPECT_GT(over - plain, 0.6f * m.height) << tileLabel(tile) << ": " << plain << " without, " << over << " with";
        compared.push_back(tileLabel(tile));
    }
    // Long Valley's mountain lies on a gentle crest that every vehicle drives over.
    EXPECT_NE(std::find(compared.begin(), compared.end(), tileLabel(6)), compared.end());
    EXPECT_GE(compared.size(), 8u);
}

// Every template a tile with stones can come from (levels 9 to 49).
std::vector<int> templatesWithStonesShown() {
    std::vector<int> out;
    for (int level = 1; level <= 100; ++level) {
        if (!hazardModesFor(level, {}).stone) continue;
        for (bool firstDone : {false, true}) {
            const TemplateChoice c = templateChoice(level, false, firstDone);
            const int lo = c.special ? kSpecialTemplate : c.lo, hi = c.special ? kSpecialTemplate : c.hi;
            for (int i = lo; i <= hi; ++i)
                if (std::find(out.begin(), out.end(), i) == out.end()) out.push_back(i);
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

// A stone stands in the way: met at full gas by the free vehicle at base
// levels, it costs at least a tenth of the speed it came with (over what the
// same stretch costs without it), or it throws a wheel clear of the ground
// where the bare track keeps the wheels down. Each stone is met on its own.
class StonesStandInTheWay : public ::testing::TestWithParam<int> {};

TEST_P(StonesStandInTheWay, EachStoneSlowsTheFreeVehicleOrThrowsAWheel) {
    const content::TileDesc& desc = content::tileDescs()[size_t(GetParam())];
    TileCrossing bare(content::tileTemplateName(GetParam()), 0, 1);
    const auto plain = bare.meetStones(desc.stones, desc);
    int met = 0;
    for (size_t k = 0; k < plain.size(); ++k) {
        if (!plain[k].passed) continue;  // the bare ground stops the vehicle before it gets there
        TileCrossing rig(content::tileTemplateName(GetParam()), 0, 1, {}, {.onlyStone = int(k)});
        const auto with = rig.meetStones(desc.stones, desc)[k];
        const float lossPlain = 1 - plain[k].exitSpeed / plain[k].entrySpeed;
        const float cost = with.passed ? 1 - with.exitSpeed / with.entrySpeed - lossPlain : 1;
        const bool thrown = with.clearance >= 1 && plain[k].clearance < 0.5f;
        EXPECT_TRUE(cost >= 0.1f || thrown)
            << tileLabel(GetParam()) << ", stone at x " << desc.stones[k].x << ": speed " << with.entrySpeed << " -> "
            << with.exitSpeed << " (" << plain[k].entrySpeed << " -> " << plain[k].exitSpeed << " without it), a wheel "
            << with.clearance << " clear of the ground (" << plain[k].clearance << " without it)";
        ++met;
    }
    if (met == 0) GTEST_SKIP() << "the free vehicle at base levels gets to none of this tile's stones";
}

INSTANTIATE_TEST_SUITE_P(EveryTemplateWithStones, StonesStandInTheWay, ::testing::ValuesIn(templatesWithStonesShown()),
                         [](const auto& info) { return content::tileTemplateName(info.param); });

// Stones are obstacles, not walls: the driver takes the free vehicle at base
// levels, the City Bus at base levels and the City Bus with a good garage
// (every part at level 10) over every stone set on ground it crosses bare.
struct StoneDriver {
    int car, level;
};
void PrintTo(const StoneDriver& d, std::ostream* os) { *os << "car " << d.car << " at level " << d.level; }

class StonesAreClimbable : public ::testing::TestWithParam<std::tuple<int, StoneDriver>> {};

TEST_P(StonesAreClimbable, TheVehicleDrivesOverThem) {
    const auto [tile, d] = GetParam();
    {
        TileCrossing bare(content::tileTemplateName(tile), d.car, d.level);
        if (!bare.drive().crossed) GTEST_SKIP() << "the bare ground already stops it";
    }
    TileCrossing rig(content::tileTemplateName(tile), d.car, d.level, {}, {.stones = true});
    Outcome o = rig.drive();
    EXPECT_TRUE(o.crossed) << tileLabel(tile) << " with its stones: " << o.why;
}

INSTANTIATE_TEST_SUITE_P(EveryTemplate, StonesAreClimbable,
                         ::testing::Combine(::testing::Range(0, content::kTileTemplateCount),
                                            ::testing::Values(StoneDriver{0, 1}, StoneDriver{kOrdinaryCar, 1},
                                                              StoneDriver{kOrdinaryCar, kFullUpgrades})),
                         [](const auto& info) {
                             const StoneDriver d = std::get<1>(info.param);
                             return content::tileTemplateName(std::get<0>(info.param)) + "_car" +
                                    std::to_string(d.car) + "_level" + std::to_string(d.level);
                         });

// A fuel can shown at either candidate spot of any template lies where the
// free vehicle (every part at level 10), driven as a player would, drives
// through it rather than over it.
class FuelCansAreReachable : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(FuelCansAreReachable, TheFreeVehiclePicksTheCanUp) {
    const auto [tile, spot] = GetParam();
    TileCrossing rig(content::tileTemplateName(tile), 0, kFullUpgrades);
    Outcome o = rig.collectCan(spot);
    EXPECT_TRUE(o.crossed) << tileLabel(tile) << ", can at spot " << spot << ": " << o.why;
}

INSTANTIATE_TEST_SUITE_P(EveryTemplate, FuelCansAreReachable,
                         ::testing::Combine(::testing::Range(0, content::kTileTemplateCount), ::testing::Values(1, 2)),
                         [](const auto& info) {
                             return content::tileTemplateName(std::get<0>(info.param)) + "_spot" +
                                    std::to_string(std::get<1>(info.param));
                         });

// The free vehicle at base levels on the tiles every run opens with.
class FirstVehicleCrosses : public ::testing::TestWithParam<int> {};

TEST_P(FirstVehicleCrosses, TheOpeningTilesAtBaseLevels) {
    TileCrossing rig(content::tileTemplateName(GetParam()), 0, 1);
    Outcome o = rig.drive();
    EXPECT_TRUE(o.crossed) << tileLabel(GetParam()) << ": " << o.why;
}

INSTANTIATE_TEST_SUITE_P(OpeningTiles, FirstVehicleCrosses, ::testing::Range(0, 4),
                         [](const auto& info) { return content::tileTemplateName(info.param); });

// The driver and the criterion are not a formality: a pit with sheer walls,
// too wide to jump, stops even the strong vehicle.
TEST(TileCrossingTest, APitTooWideToJumpIsNotCrossed) {
    std::vector<content::TileDesc> pit;
    std::string error;
    const auto j = nlohmann::json::parse(
        R"([{"name":"Pit","profile":[[0,0],[450,0],[460,-270],[700,-270],[710,0],[1000,0]],"fuel":[300,800]}])");
    ASSERT_TRUE(content::parseTileDescs(j, pit, error)) << error;
    TileCrossing rig("Pit", kStrongCar, kFullUpgrades, [&](kes::Engine& e) {
        e.registerTemplate("Pit", [&](kes::Engine& en) -> kes::GameObject& { return content::buildTile(en, pit[0], "Pit"); });
    });
    Outcome o = rig.drive();
    EXPECT_FALSE(o.crossed);
    EXPECT_FALSE(o.why.empty());
}

}  // namespace
}  // namespace kestrava
