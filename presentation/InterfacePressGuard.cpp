/*
 * Watches mouse presses and lowers candraw when one lands on an interface object. PathDrawer reads
 * the flag in its lateUpdate, after this update has judged the press of the same frame. The latest
 * instance to awake is the one it finds.
 */
#include "presentation/InterfacePressGuard.h"

#include <nlohmann/json.hpp>

#include "engine/input/input.h"
#include "engine/ui/ui_system.h"

namespace kestrava {

using namespace kes;

void InterfacePressGuard::awake() { _instance = this; }

void InterfacePressGuard::start() {
    m_InterfaceCaster = UISystem::current() != nullptr;
    m_InterfaceEvents = m_InterfaceCaster;
}

void InterfacePressGuard::update() {
    auto* in = InputSystem::current();
    if (!in) return;
    if (in->getMouseButtonDown(0)) {
        m_PointerData = in->mousePosition();
        if (auto* ui = UISystem::current())
            for (const UIHit& hit : ui->raycastAll(m_PointerData))
                if (hit.object && hit.object->layer == layers::kInterface) {
                    debugLog().info("a");
                    candraw = false;
                }
    }
    // The release raises the flag again, so a press on a control blocks drawing until the button
    // comes up.
    if (in->getMouseButtonUp(0)) candraw = true;
}

void InterfacePressGuard::reflect(ClassBuilder<InterfacePressGuard>& c) {
    c.global("_instance", [] { return toJson(_instance); });
    c.field("m_PointerData", &InterfacePressGuard::m_PointerData);
    c.field("candraw", &InterfacePressGuard::candraw);
    c.instance([] { return _instance.get(); });
}

}  // namespace kestrava
