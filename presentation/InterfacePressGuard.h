// Tells the path drawing whether the last press began on an interface control.
#pragma once

#include "engine/core/engine.h"

namespace kestrava {

class InterfacePressGuard : public kes::Component {
public:
    static constexpr const char* kClassName = "InterfacePressGuard";

    /// The interface ray caster: the engine's interface service serves every scene object.
    bool m_InterfaceCaster = false;
    /// Screen position of the last press, pixels from the top left.
    kes::Vec2 m_PointerData{};
    /// The interface event system; the same service.
    bool m_InterfaceEvents = false;
    /// True while the last press did not begin on an interface control.
    bool candraw = false;
    static inline kes::Ref<InterfacePressGuard> _instance;

    static InterfacePressGuard* Instance() { return _instance.get(); }

    void awake();
    void start();
    void update();

    static void reflect(kes::ClassBuilder<InterfacePressGuard>& c);
};

}  // namespace kestrava
