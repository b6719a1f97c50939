/*
 * Gives physics layers 8, 9 and 10 the names that lookups by name need.
 */
#include "runstate/layers.h"

#include "engine/core/object.h"

namespace kestrava {

void registerLayerNames() {
    kes::layers::setName(kTrackLayer, "Track");
    kes::layers::setName(kDeadlyLayer, "Deadly");
    kes::layers::setName(kGroundLayer, "Ground");
}

}  // namespace kestrava
