// A pool of clones of one template: hands out an inactive clone before
// cloning a new one.
#pragma once

#include <string>
#include <vector>

#include "engine/core/engine.h"

namespace kestrava {

class PoolingSystem {
public:
    PoolingSystem(kes::TemplateRef obj, int initialSize, std::string name, kes::GameObject* parent);

    /// The first clone not active in the hierarchy, activated; else a new
    /// clone in the template's own active state (nullptr if the template is unknown).
    kes::GameObject* Create();
    /// Puts a clone back: under the pool's parent, renamed, inactive.
    void Remove(kes::GameObject* obj);
    /// Forgets a clone; the clone itself is left as it is.
    void RemoveFromList(kes::GameObject* obj);

    std::vector<kes::Ref<kes::GameObject>> pooledObjects;
    kes::TemplateRef original;
    std::string objectName;
    kes::Ref<kes::GameObject> objectParent;

private:
    kes::GameObject* cloneOne();
};

}  // namespace kestrava
