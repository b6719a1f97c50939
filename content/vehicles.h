// The fourteen vehicles: one data table of numbers and outlines, validated
// when it is loaded, the templates "car0".."car13" built from it and the
// garage previews.
#pragma once

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "vehicle/drive_rules.h"

namespace kestrava::content {

/// One piece of a vehicle's look, in the body's space (world units).
struct VehiclePart {
    enum class Kind { Polygon, Bar, Dot, Belt } kind = Kind::Polygon;
    kes::Color color;
    std::vector<kes::Vec2> points;  ///< polygon outline, or a bar's two ends
    float size = 0;                 ///< bar width, dot radius, belt line width
    kes::Vec2 center, extent;       ///< belt: centre and size
};

struct WheelSpec {
    kes::Vec2 position;
    float radius = 3;
};

/// Everything one vehicle template is made of.
struct VehicleSpec {
    std::string title;
    kes::Color paint, trim, glass, tyre, rim;
    std::vector<kes::Vec2> hull;  ///< the body's collider outline, also its main fill
    std::vector<VehiclePart> parts;
    std::vector<WheelSpec> wheels;
    int front = 1, back = 0;  ///< wheel entries carrying the front and back tyre probes
    kes::Vec2 com, exhaust;
    DriveTuning drive;
    bool reverse = true;
    float torqueforce = 2000, torqueforce1 = 2000;
    float grip = 0.8f;   ///< tyre friction
    float bounce = 0;    ///< tyre restitution
};

/// The number of vehicles (0..13).
inline constexpr int kVehicleCount = 14;

/// The game's vehicle table, as JSON text.
extern const char* const kVehicleTableJson;

/// Parses and checks a vehicle table; every fault adds a line naming the
/// vehicle and the field, and that field keeps a safe default.
std::vector<VehicleSpec> loadVehicleTable(const std::string& json, std::vector<std::string>& errors);
/// The game's own table, loaded once (its faults go to the debug log).
const std::vector<VehicleSpec>& vehicleTable();

/// Template name of vehicle n ("car0".."car13").
std::string vehicleTemplateName(int n);
/// Registers the fourteen templates.
void registerVehicleTemplates(kes::Engine& engine);
/// The fourteen templates in vehicle order, for the game controller's Vehicles.
std::vector<kes::TemplateRef> vehicleTemplates();
/// Builds one look-only preview per vehicle under `parent` ("CarPreview0".."CarPreview13"), only the first active.
void buildVehiclePreviews(kes::Engine& engine, kes::GameObject& parent);

/// Builds one look-only copy per vehicle under `parent` (named `prefix` + n), every one inactive, its colours'
/// opacity times `opacity`: the ghost's and the replay's vehicles.
void buildVehicleLooks(kes::Engine& engine, kes::GameObject& parent, const std::string& prefix, float opacity);

/// Builds vehicle n's template tree at the root of the active scene.
kes::GameObject& buildVehicle(kes::Engine& engine, const VehicleSpec& desc);

}  // namespace kestrava::content
