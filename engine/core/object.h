// Scene objects: name, tag, layer, activation, hierarchy, transform and the
// components attached to them.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace kes {

class Scene;
class Engine;

/// Layers 0..31. The platform's own are "Default" and "UI" (interface
/// controls); a game names the others it uses with setName.
namespace layers {
inline constexpr int kDefault = 0;
inline constexpr int kInterface = 5;
/// Gives layer `layer` (0..31) a name that scenes and queries can look it up by.
void setName(int layer, std::string name);
/// The layer named `name`, or -1 when no layer has that name.
int nameToLayer(std::string_view name);
/// The name of a layer, or an empty text.
std::string layerToName(int layer);
}  // namespace layers

/// An object's layer. It reads and writes as an int; changes are counted, so
/// observers (physics) re-read layers only after one changed.
class LayerValue {
public:
    LayerValue(int v = 0) : v_(v) {}
    LayerValue(const LayerValue&) = default;
    LayerValue& operator=(const LayerValue& o) { return *this = o.v_; }
    LayerValue& operator=(int v) {
        if (v != v_) {
            v_ = v;
            ++changes_;
        }
        return *this;
    }
    operator int() const { return v_; }
    /// Layer changes of any object so far.
    static uint64_t changes() { return changes_; }

private:
    friend class Engine;  // a parked build's layer writes are no change anyone sees
    int v_;
    static inline uint64_t changes_ = 0;
};

/// An object's tag. It reads as a string; each change tells the engine, which
/// keeps objects by tag so finding one never walks the scene.
class TagValue {
public:
    explicit TagValue(GameObject& owner) : owner_(owner) {}
    TagValue(const TagValue&) = delete;
    TagValue& operator=(const TagValue& o) { return *this = o.v_; }
    TagValue& operator=(std::string v);
    operator const std::string&() const { return v_; }
    const std::string& str() const { return v_; }
    bool empty() const { return v_.empty(); }
    bool operator==(std::string_view o) const { return v_ == o; }
    friend std::ostream& operator<<(std::ostream& os, const TagValue& t) { return os << t.v_; }

private:
    GameObject& owner_;
    std::string v_;
};

/// Position, rotation and scale relative to the parent.
class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(owner) {}

    GameObject& gameObject() const { return owner_; }

    Vec3 localPosition() const { return localPos_; }
    void setLocalPosition(Vec3 p);
    Quat localRotation() const { return localRot_; }
    void setLocalRotation(Quat q);
    Vec3 localScale() const { return localScale_; }
    void setLocalScale(Vec3 s);
    /// Local Euler angles in degrees (each 0 up to 360).
    Vec3 localEulerAngles() const { return localRot_.toEuler(); }
    void setLocalEulerAngles(Vec3 deg) { setLocalRotation(Quat::euler(deg)); }

    Vec3 position() const;
    void setPosition(Vec3 p);
    Quat rotation() const;
    void setRotation(Quat q);
    Vec3 eulerAngles() const { return rotation().toEuler(); }
    void setEulerAngles(Vec3 deg) { setRotation(Quat::euler(deg)); }
    /// World z angle in degrees, anticlockwise, read as 0 up to 360.
    float rotationZ() const { return wrapDegrees(eulerAngles().z); }
    void setRotationZ(float deg) { setRotation(Quat::axisAngle({0, 0, 1}, deg)); }
    /// Product of the scales up the hierarchy (rotation ignored).
    Vec3 lossyScale() const;

    Vec3 transformPoint(Vec3 local) const;
    Vec3 inverseTransformPoint(Vec3 world) const;
    Vec3 transformDirection(Vec3 local) const { return rotation().rotate(local); }
    Vec3 right() const { return transformDirection({1, 0, 0}); }
    Vec3 up() const { return transformDirection({0, 1, 0}); }
    Vec3 forward() const { return transformDirection({0, 0, 1}); }

    void translate(Vec3 d) { setPosition(position() + d); }
    /// Turns by `deg` degrees about the world z axis.
    void rotateZ(float deg) { setRotation(Quat::axisAngle({0, 0, 1}, deg) * rotation()); }

    Transform* parent() const;
    size_t childCount() const;
    Transform& child(size_t i) const;

    /// Bumped on every write, so observers (physics) notice teleports.
    uint64_t version() const { return version_; }
    /// Bumped on every write to this transform or to any transform below it, so an
    /// observer can skip a whole untouched subtree by looking at its root.
    uint64_t treeVersion() const { return treeVersion_; }
    /// Writes to any transform so far, so observers can skip a scan when nothing moved.
    static uint64_t writeCount();
    /// Re-parentings and removals of objects so far: cached views of the hierarchy
    /// (who is whose root) are stale once this changes.
    static uint64_t hierarchyChanges();

private:
    friend class GameObject;
    friend class Engine;
    GameObject& owner_;
    Vec3 localPos_{};
    Quat localRot_{};
    Vec3 localScale_{1, 1, 1};
    uint64_t version_ = 0;
    uint64_t treeVersion_ = 0;
    void touch();
    static void hierarchyChanged();
};

class GameObject : public Anchored {
public:
    GameObject(Engine& engine, Scene& scene, std::string name);
    ~GameObject() override;

    std::string name;
    TagValue tag{*this};
    LayerValue layer;

    Engine& engine() const { return engine_; }
    Scene& scene() const { return *scene_; }
    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    uint64_t id() const { return id_; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const;
    void setActive(bool on);

    GameObject* parent() const { return parent_; }
    /// Re-parents; keepWorldPose keeps the world position and rotation.
    void setParent(GameObject* newParent, bool keepWorldPose = true);
    size_t childCount() const { return children_.size(); }
    GameObject* child(size_t i) const { return i < children_.size() ? children_[i] : nullptr; }
    const std::vector<GameObject*>& children() const { return children_; }
    /// First descendant (depth first) with this name, or nullptr.
    GameObject* findChild(std::string_view childName) const;
    bool isDestroyed() const { return destroyPending_; }
    /// Built off the scene and not let in yet (Engine::park).
    bool isParked() const { return parked_; }

    template <class T, class... Args>
    T& addComponent(Args&&... args);
    template <class T>
    T* getComponent() const;
    template <class T>
    std::vector<T*> getComponents() const;
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> getComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    T* getComponentInParent() const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    bool compareTag(std::string_view t) const { return tag == t; }

private:
    friend class Engine;
    friend class Transform;
    Component& attach(std::unique_ptr<Component> c, const HookTable& hooks);
    void collectSubtree(std::vector<GameObject*>& out);

    Engine& engine_;
    Scene* scene_;
    Transform transform_;
    uint64_t id_ = 0;
    bool activeSelf_ = true;
    bool destroyPending_ = false;
    bool survivesLoads_ = false;
    bool parked_ = false;
    GameObject* parent_ = nullptr;
    std::vector<GameObject*> children_;
    std::vector<std::unique_ptr<Component>> components_;
};

inline Transform& Component::transform() const { return object_->transform(); }

template <class T>
T* Component::getComponent() const {
    return object_->getComponent<T>();
}

template <class T, class... Args>
T& GameObject::addComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *c;
    attach(std::move(c), detail::hookTableFor<T>());
    return ref;
}

template <class T>
T* GameObject::getComponent() const {
    for (auto& c : components_)
        if (!c->destroyed_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::getComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
        if (!c->destroyed_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
}

template <class T>
T* GameObject::getComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (auto* t = getComponent<T>()) return t;
    for (auto* ch : children_)
        if (auto* t = ch->getComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::getComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    if (!includeInactive && !activeInHierarchy()) return out;
    for (auto* t : getComponents<T>()) out.push_back(t);
    for (auto* ch : children_)
        for (auto* t : ch->getComponentsInChildren<T>(includeInactive)) out.push_back(t);
    return out;
}

template <class T>
T* GameObject::getComponentInParent() const {
    for (const GameObject* o = this; o; o = o->parent_)
        if (auto* t = o->getComponent<T>()) return t;
    return nullptr;
}

/// Calls `call` on every awoken, live component of `own`, then of `body` when that is another
/// object: a collider's physics events reach its own object and its rigid body's. Each object's
/// list is copied first, so a hook may add components while it runs.
template <class F>
void forEachEventListener(GameObject& own, GameObject* body, F&& call) {
    GameObject* targets[2] = {&own, body != &own ? body : nullptr};
    for (GameObject* o : targets) {
        if (!o || o->isDestroyed()) continue;
        // On the stack for the usual handful of components: events come every step.
        constexpr size_t kFew = 16;
        Component* few[kFew];
        std::vector<Component*> many;
        const auto& list = o->components();
        Component** comps = few;
        if (list.size() > kFew) {
            many.resize(list.size());
            comps = many.data();
        }
        for (size_t i = 0; i < list.size(); ++i) comps[i] = list[i].get();
        const size_t n = list.size();
        for (size_t i = 0; i < n; ++i)
            if (!comps[i]->destroyed_ && comps[i]->awoken_) call(*comps[i]);
    }
}

}  // namespace kes
