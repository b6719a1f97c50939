// Small companions of the track: a trigger that clones a template at a
// marker, a self-removing object and the debug switches of the hazard modes.
#pragma once

#include "engine/core/engine.h"
#include "engine/core/reflect.h"

namespace kestrava {

/// Clones `hoard` at the marker `tile` whenever a "Player" object enters its trigger.
class NextTileGenerator : public kes::Component {
public:
    static constexpr const char* kClassName = "NextTileGenerator";
    kes::TemplateRef hoard;
    kes::Ref<kes::GameObject> tile;

    void onTriggerEnter2D(kes::Collider2D& other);
    static void reflect(kes::ClassBuilder<NextTileGenerator>& c);
};

/// Removes its own object 15 seconds after its first frame tick.
class DestroyTile : public kes::Component {
public:
    static constexpr const char* kClassName = "DestroyTile";
    static constexpr float kLifetime = 15;

    void update();

private:
    bool requested_ = false;
};

/// Debug switches for the hazard modes of the live track generator.
class Testing : public kes::Component {
public:
    static constexpr const char* kClassName = "Testing";

    void stone();
    void mountain();
    void blade();
    void mezile();
    /// Deletes every stored key.
    void clear();
    static void reflect(kes::ClassBuilder<Testing>& c);
};

}  // namespace kestrava
