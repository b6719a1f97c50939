// Inside the 3D physics layer only: Bullet and the world's internals. No
// header outside engine/physics3d includes this.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <map>
#include <string>
#include <vector>

#include "engine/physics3d/physics3d.h"

namespace kes {

namespace phys3d {

inline btVector3 bt(Vec3 v) { return {v.x, v.y, v.z}; }
inline btQuaternion bt(Quat q) { return {q.x, q.y, q.z, q.w}; }
inline Vec3 toV(const btVector3& v) { return {float(v.x()), float(v.y()), float(v.z())}; }
inline Quat toQ(const btQuaternion& q) { return {float(q.x()), float(q.y()), float(q.z()), float(q.w())}; }
inline bool finite(Vec3 v) { return v.finite(); }
inline bool finite(Quat q) { return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w); }

/// "Kind on 'object'" for warnings.
std::string who(const Component& c);
void warn(const std::string& text);
/// Sum of transform versions from `o` up the chain: changes on any write along it.
uint64_t stamp(const GameObject& o);

// What a collision object stands for, in its user index.
inline constexpr int kBodyObject = 1;
inline constexpr int kColliderObject = 2;

}  // namespace phys3d

struct ContactEvent3D {
    enum Phase { Enter, Stay, Exit } phase = Enter;
    bool trigger = false;
    Ref<Collider3D> a, b;
    Vec3 relativeVelocity;
    std::vector<ContactPoint3D> points;  // as seen by a
};

struct PhysicsWorld3D::Impl {
    Impl(PhysicsWorld3D& owner, Scene& scene);
    ~Impl();

    PhysicsWorld3D& owner;
    Scene& scene;
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};

    std::vector<Rigidbody3D*> bodies;
    std::vector<Collider3D*> colliders;
    bool membersChanged = true;  // something joined or left: owners to resolve again
    bool anyDirty = true;

    struct Touch {
        bool trigger = false;
        bool seen = false;
    };
    using TouchKey = std::pair<Collider3D*, Collider3D*>;
    std::map<TouchKey, Touch> touching;
    std::vector<ContactEvent3D> events;

    void addBody(Rigidbody3D& rb);
    void removeBody(Rigidbody3D& rb);
    void addCollider(Collider3D& c);
    void removeCollider(Collider3D& c);
    void forgetPairs(Collider3D& c);
    /// Ends (with an Exit event) every touch `ends(key, touch)` picks.
    template <class Ends>
    void endTouches(Ends&& ends);

    void sync();
    void step(float dt);
    void deliver();
    RaycastHit3D raycast(Vec3 origin, Vec3 direction, float distance, uint32_t mask);

    void resolveOwners();
    void buildColliderShape(Collider3D& c);
    void destroyColliderNative(Collider3D& c);
    void placeColliderObject(Collider3D& c);
    void rebuildBody(Rigidbody3D& rb);
    void destroyBodyNative(Rigidbody3D& rb);
    void applyBodyFlags(Rigidbody3D& rb);
    void teleportBody(Rigidbody3D& rb);
    void writePose(Rigidbody3D& rb);
    Collider3D* colliderOf(const btCollisionObject* o, int childIndex) const;
};

}  // namespace kes
