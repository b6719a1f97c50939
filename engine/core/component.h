// Components: behaviour attached to scene objects.
//
// A component type declares only the hooks it needs, as plain member
// functions with the names below; addComponent<T>() detects them at compile
// time and the engine calls nothing else, so a type pays only for its hooks:
//
//   awake()            creation hook, once, when the object is first active
//   onEnable()         each time the component becomes enabled and active
//   onDisable()        each time it stops being enabled and active
//   start()            once, before the component's first tick
//   update()           frame tick
//   fixedUpdate()      physics tick, before each physics step
//   lateUpdate()       after every frame tick of the frame
//   onDestroy()        when the component or its object is removed
//   onCollisionEnter2D(const Collision2D&) / onCollisionExit2D(...)
//   onTriggerEnter2D(Collider2D&) / onTriggerExit2D(Collider2D&)
//   onCollisionEnter/Stay/Exit(const Collision3D&)   3D contacts
//   onTriggerEnter/Stay/Exit(Collider3D&)             3D trigger overlaps
//   dumpState(nlohmann::json&) const       extra keys for the state dump
#pragma once

#include <coroutine>
#include <string>
#include <string_view>

#include <typeinfo>

#include "engine/core/reflect.h"
#include "engine/core/ref.h"

namespace kes {

class GameObject;
class Component;
class Transform;
class Collider2D;
class Collider3D;
struct Collision2D;
struct Collision3D;
class Routine;

/// Function table of the hooks a component type defines; null where absent.
struct HookTable {
    const char* typeName = "";
    ClassInfo* info = nullptr;
    void (*awake)(Component*) = nullptr;
    void (*onEnable)(Component*) = nullptr;
    void (*onDisable)(Component*) = nullptr;
    void (*start)(Component*) = nullptr;
    void (*update)(Component*) = nullptr;
    void (*fixedUpdate)(Component*) = nullptr;
    void (*lateUpdate)(Component*) = nullptr;
    void (*onDestroy)(Component*) = nullptr;
    void (*collisionEnter2D)(Component*, const Collision2D&) = nullptr;
    void (*collisionExit2D)(Component*, const Collision2D&) = nullptr;
    void (*triggerEnter2D)(Component*, Collider2D&) = nullptr;
    void (*triggerExit2D)(Component*, Collider2D&) = nullptr;
    void (*collisionEnter3D)(Component*, const Collision3D&) = nullptr;
    void (*collisionStay3D)(Component*, const Collision3D&) = nullptr;
    void (*collisionExit3D)(Component*, const Collision3D&) = nullptr;
    void (*triggerEnter3D)(Component*, Collider3D&) = nullptr;
    void (*triggerStay3D)(Component*, Collider3D&) = nullptr;
    void (*triggerExit3D)(Component*, Collider3D&) = nullptr;
    void (*dumpState)(const Component*, nlohmann::json&) = nullptr;
};

class Component : public Anchored {
public:
    ~Component() override = default;

    GameObject& gameObject() const { return *object_; }
    Transform& transform() const;
    /// The component's registered class name ("Camera", "AudioSource").
    const char* className() const { return hooks_->typeName; }
    const HookTable& hooks() const { return *hooks_; }

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    /// Enabled and its object active in the hierarchy.
    bool isActiveAndEnabled() const;

    /// Runs the registered operation `name` of this component after `seconds`
    /// of scaled time. An unknown name logs a warning and does nothing.
    void invoke(std::string_view name, float seconds);
    /// Cancels pending delayed calls of this component (all, or by name).
    void cancelInvoke(std::string_view name = {});
    bool isInvoking(std::string_view name) const;
    /// `invoke` once per cause: while a call of `name` is pending on this
    /// component, another request is ignored, so the first fires at its time.
    /// For rules that ask again every frame while a condition holds.
    void invokeOnce(std::string_view name, float seconds);
    /// Starts a timed routine owned by this component; it runs at once up to
    /// its first wait and ends when the component is destroyed.
    void startRoutine(Routine routine);
    /// `startRoutine` once per cause: while a routine this component started
    /// under `cause` still runs, `routine` is dropped unstarted.
    void startRoutineOnce(std::string_view cause, Routine routine);
    bool isRoutineRunning(std::string_view cause) const;
    void stopAllRoutines();

    template <class T>
    T* getComponent() const;

    // Engine bookkeeping below; game code has no use for it.
    bool awoken_ = false;
    bool started_ = false;
    bool wasLive_ = false;  // last enable/disable hook sent was onEnable
    bool startQueued_ = false;
    bool destroyed_ = false;
    uint64_t serial_ = 0;

private:
    friend class GameObject;
    friend class Engine;
    GameObject* object_ = nullptr;
    const HookTable* hooks_ = nullptr;
    bool enabled_ = true;
};

/// Writes the component's reflected instance fields under its class name: a dumpState for any component.
void dumpFields(const Component& c, nlohmann::json& j);

namespace detail {

std::string demangle(const char* mangled);

template <class T>
const char* defaultTypeName() {
    static const std::string name = demangle(typeid(T).name());
    return name.c_str();
}

template <class T>
const HookTable& hookTableFor() {
    static const HookTable table = [] {
        HookTable h;
        if constexpr (requires { T::kClassName; })
            h.typeName = T::kClassName;
        else
            h.typeName = defaultTypeName<T>();
        h.info = &ClassRegistry::get().entry(h.typeName);
        if constexpr (requires(ClassBuilder<T>& b) { T::reflect(b); }) {
            ClassBuilder<T> b(*h.info);
            T::reflect(b);
        }
        if constexpr (requires(T& t) { t.awake(); }) h.awake = [](Component* c) { static_cast<T*>(c)->awake(); };
        if constexpr (requires(T& t) { t.onEnable(); })
            h.onEnable = [](Component* c) { static_cast<T*>(c)->onEnable(); };
        if constexpr (requires(T& t) { t.onDisable(); })
            h.onDisable = [](Component* c) { static_cast<T*>(c)->onDisable(); };
        if constexpr (requires(T& t) { t.start(); }) h.start = [](Component* c) { static_cast<T*>(c)->start(); };
        if constexpr (requires(T& t) { t.update(); }) h.update = [](Component* c) { static_cast<T*>(c)->update(); };
        if constexpr (requires(T& t) { t.fixedUpdate(); })
            h.fixedUpdate = [](Component* c) { static_cast<T*>(c)->fixedUpdate(); };
        if constexpr (requires(T& t) { t.lateUpdate(); })
            h.lateUpdate = [](Component* c) { static_cast<T*>(c)->lateUpdate(); };
        if constexpr (requires(T& t) { t.onDestroy(); })
            h.onDestroy = [](Component* c) { static_cast<T*>(c)->onDestroy(); };
        if constexpr (requires(T& t, const Collision2D& k) { t.onCollisionEnter2D(k); })
            h.collisionEnter2D = [](Component* c, const Collision2D& k) { static_cast<T*>(c)->onCollisionEnter2D(k); };
        if constexpr (requires(T& t, const Collision2D& k) { t.onCollisionExit2D(k); })
            h.collisionExit2D = [](Component* c, const Collision2D& k) { static_cast<T*>(c)->onCollisionExit2D(k); };
        if constexpr (requires(T& t, Collider2D& k) { t.onTriggerEnter2D(k); })
            h.triggerEnter2D = [](Component* c, Collider2D& k) { static_cast<T*>(c)->onTriggerEnter2D(k); };
        if constexpr (requires(T& t, Collider2D& k) { t.onTriggerExit2D(k); })
            h.triggerExit2D = [](Component* c, Collider2D& k) { static_cast<T*>(c)->onTriggerExit2D(k); };
        if constexpr (requires(T& t, const Collision3D& k) { t.onCollisionEnter(k); })
            h.collisionEnter3D = [](Component* c, const Collision3D& k) { static_cast<T*>(c)->onCollisionEnter(k); };
        if constexpr (requires(T& t, const Collision3D& k) { t.onCollisionStay(k); })
            h.collisionStay3D = [](Component* c, const Collision3D& k) { static_cast<T*>(c)->onCollisionStay(k); };
        if constexpr (requires(T& t, const Collision3D& k) { t.onCollisionExit(k); })
            h.collisionExit3D = [](Component* c, const Collision3D& k) { static_cast<T*>(c)->onCollisionExit(k); };
        if constexpr (requires(T& t, Collider3D& k) { t.onTriggerEnter(k); })
            h.triggerEnter3D = [](Component* c, Collider3D& k) { static_cast<T*>(c)->onTriggerEnter(k); };
        if constexpr (requires(T& t, Collider3D& k) { t.onTriggerStay(k); })
            h.triggerStay3D = [](Component* c, Collider3D& k) { static_cast<T*>(c)->onTriggerStay(k); };
        if constexpr (requires(T& t, Collider3D& k) { t.onTriggerExit(k); })
            h.triggerExit3D = [](Component* c, Collider3D& k) { static_cast<T*>(c)->onTriggerExit(k); };
        if constexpr (requires(const T& t, nlohmann::json& j) { t.dumpState(j); })
            h.dumpState = [](const Component* c, nlohmann::json& j) { static_cast<const T*>(c)->dumpState(j); };
        return h;
    }();
    return table;
}

}  // namespace detail

}  // namespace kes
