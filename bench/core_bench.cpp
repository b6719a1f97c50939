// One engine frame over many objects with ticking components.
#include <benchmark/benchmark.h>

#include "engine/core/engine.h"

namespace {

struct Spinner : kes::Component {
    float angle = 0;
    void update() {
        angle += 90.0f * kes::gameTime().deltaTime;
        transform().setRotationZ(angle);
    }
    void fixedUpdate() { transform().translate({0.01f, 0, 0}); }
};

void BM_FrameOfTickingObjects(benchmark::State& state) {
    kes::Engine engine;
    const int count = int(state.range(0));
    for (int i = 0; i < count; ++i) {
        auto& o = engine.createObject("o" + std::to_string(i));
        // Half of them sit under a parent, as real scenes nest their parts.
        if (i % 2 == 1) o.setParent(engine.find("o" + std::to_string(i - 1)), false);
        o.addComponent<Spinner>();
    }
    engine.frame(1.0f / 60);
    for (auto _ : state) engine.frame(1.0f / 60);
    state.counters["objects"] = count;
}
BENCHMARK(BM_FrameOfTickingObjects)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
