// Labels that show records: the run-over panel's table of this run against
// the best (with "NEW BEST!"), a world tile's best distance and the vehicle
// panel's records of the selected vehicle in the selected world.
#pragma once

#include <string>

#include "engine/core/engine.h"
#include "engine/core/reflect.h"
#include "records/RunLog.h"

namespace kes {
class Text;
}

namespace kestrava {

using kes::GameObject;

/// Distances and times as the panels print them.
std::string distanceText(float units);
std::string airTimeText(float seconds);

class RunOverRecords : public kes::Component {
public:
    static constexpr const char* kClassName = "RunOverRecords";

    /// This run's value and the best, for distance, air time, combo and score, in that order.
    kes::Ref<kes::Text> runValues[4], bestValues[4];
    /// A "NEW BEST!" badge per row, and the banner over the panel when any record fell.
    kes::Ref<GameObject> newBest[4];
    kes::Ref<GameObject> banner;

    void update();
};

class WorldBestLabel : public kes::Component {
public:
    static constexpr const char* kClassName = "WorldBestLabel";

    int world = 1;
    kes::Ref<kes::Text> label;
    /// Shown only while the world has a record.
    kes::Ref<GameObject> pill;

    void update();
    static void reflect(kes::ClassBuilder<WorldBestLabel>& c);
};

class VehicleRecordsLabel : public kes::Component {
public:
    static constexpr const char* kClassName = "VehicleRecordsLabel";

    kes::Ref<kes::Text> label;

    void update();
};

/// The best distance of a world over every vehicle, 0 without a record.
float bestDistanceOfWorld(int world);

}  // namespace kestrava
