/*
 * Reuses clones of one template by switching them off and on instead of destroying them. The
 * constructor fills the pool with inactive clones, Create looks for a free one in list order, and
 * Remove makes one free again.
 */
#include "track/PoolingSystem.h"

#include <algorithm>

namespace kestrava {

PoolingSystem::PoolingSystem(kes::TemplateRef obj, int initialSize, std::string name, kes::GameObject* parent)
    : original(std::move(obj)), objectName(std::move(name)), objectParent(parent) {
    for (int i = 0; i < initialSize; ++i) {
        kes::GameObject* clone = cloneOne();
        // One failed clone ends the filling; Create tries again on demand.
        if (!clone) break;
        clone->setActive(false);
    }
}

kes::GameObject* PoolingSystem::cloneOne() {
    kes::GameObject* clone = kes::engine().instantiate(original, {0, 0, 0});
    if (!clone) return nullptr;
    clone->name = objectName;
    clone->setParent(objectParent.get(), true);
    pooledObjects.push_back(clone);
    return clone;
}

kes::GameObject* PoolingSystem::Create() {
    for (auto& ref : pooledObjects) {
        kes::GameObject* o = ref.get();
        if (o && !o->isDestroyed() && !o->activeInHierarchy()) {
            o->setActive(true);
            return o;
        }
    }
    return cloneOne();
}

// Name and parent are restored in case the borrower changed them. The list is not touched, so an
// object the pool does not hold is never handed out.
void PoolingSystem::Remove(kes::GameObject* obj) {
    if (!obj) return;
    obj->setParent(objectParent.get(), true);
    obj->name = objectName;
    obj->setActive(false);
}

void PoolingSystem::RemoveFromList(kes::GameObject* obj) {
    std::erase_if(pooledObjects, [obj](const kes::Ref<kes::GameObject>& r) { return r.get() == obj; });
}

}  // namespace kestrava
