// A kept component lookup answers as a fresh getComponent would, whatever
// happened to the components since.
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "runstate/cached_part.h"

namespace kestrava {
namespace {

// Special derives from Part, so a lookup for Part can also find a Special.
struct Part : kes::Component {};
struct Special : Part {};

TEST(CachedPart, AnswersAsAFreshLookupThroughAddsRemovalsAndOwners) {
    kes::Engine engine;
    kes::GameObject& o = engine.createObject("wheel");
    kes::GameObject& other = engine.createObject("spare");
    CachedPart<Part> cache;
    // Asks twice, because the first call may refresh the kept answer while the second can be
    // served from it; both must equal a fresh lookup.
    auto same = [&](kes::GameObject& on, const char* when) {
        EXPECT_EQ(cache.of(on), on.getComponent<Part>()) << when;
        EXPECT_EQ(cache.of(on), on.getComponent<Part>()) << when << ", asked again";
    };
    same(o, "none yet");
    Part& first = o.addComponent<Part>();
    // A kept miss must not hide a component that is added later.
    same(o, "added after a miss");
    Special& second = o.addComponent<Special>();
    same(o, "a second one appended");
    EXPECT_EQ(cache.of(o), &first);
    // The component is only marked here and goes away with the next frame, so the cache is checked
    // on both sides of that step.
    engine.destroy(&first);
    same(o, "the first destroyed, still in the frame");
    engine.frame(0.016f);
    same(o, "the first gone");
    EXPECT_EQ(cache.of(o), &second);
    same(other, "another object");
    other.addComponent<Part>();
    same(other, "the other object's own");
    same(o, "back on the first object");
    engine.destroy(&o);
    engine.frame(0.016f);
    same(other, "the first object gone");
    for (int i = 0; i < 10; ++i) engine.frame(0.016f);
    // A cache that recognises its owner by address alone could return the destroyed wheel's part
    // here.
    kes::GameObject& fresh = engine.createObject("fresh");  // may reuse the freed memory
    same(fresh, "a new object without one");
}

}  // namespace
}  // namespace kestrava
