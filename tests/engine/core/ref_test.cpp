#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/engine.h"

using namespace kes;

namespace {

struct Part : Component {};

// A Ref reads empty from the frame its target leaves the scene, through its
// copies and base-class views too, and stays empty after the target's memory
// is given back and after the engine itself is gone.
TEST(RefTest, EveryViewOfARemovedTargetReadsEmptyAndStaysEmpty) {
    Ref<GameObject> object;
    Ref<Part> part;
    Ref<Component> asBase;
    std::vector<Ref<GameObject>> copies;
    {
        Engine engine;
        auto& o = engine.createObject("thing");
        object = &o;
        part = &o.addComponent<Part>();
        asBase = part;
        copies.assign(3, object);
        auto& stays = engine.createObject("stays");
        Ref<GameObject> kept(&stays);

        ASSERT_EQ(object.get(), &o);
        ASSERT_EQ(asBase.get(), part.get());
        engine.destroy(&o);
        EXPECT_TRUE(object) << "still in the scene until the end of the frame";
        engine.frame(0.016f);
        EXPECT_FALSE(object);
        EXPECT_FALSE(part);
        EXPECT_FALSE(asBase);
        for (const auto& c : copies) EXPECT_EQ(c.get(), nullptr);
        EXPECT_EQ(Ref<GameObject>(copies[0]).get(), nullptr) << "a copy made after the removal";
        EXPECT_EQ(kept.get(), &stays);

        for (int i = 0; i < 10; ++i) engine.frame(0.016f);  // the removed object's memory is given back
        EXPECT_FALSE(object);
        EXPECT_FALSE(part);
        object = kept;
        EXPECT_EQ(object.get(), &stays) << "a Ref set again follows its new target";
    }
    EXPECT_FALSE(object) << "the engine and everything in it are gone";
    EXPECT_FALSE(asBase);
    object.reset();
    EXPECT_FALSE(object);
}

}  // namespace
