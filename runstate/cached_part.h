// A component of an object looked up once and kept while it stays.
#pragma once

#include "engine/core/engine.h"

namespace kestrava {

/// Always the answer `o.getComponent<T>()` would give, without the search in a
/// steady frame: components are only ever appended, so the first match stays
/// the first until it is destroyed, and a destroyed one is looked past at once.
/// A miss is looked up again on every call.
template <class T>
class CachedPart {
public:
    T* of(const kes::GameObject& o) {
        if (T* t = part_.get(); t && !t->destroyed_ && owner_ == &o) return t;
        T* t = o.getComponent<T>();
        part_.reset(t);
        owner_ = t ? &o : nullptr;
        return t;
    }

private:
    kes::Ref<T> part_;
    const kes::GameObject* owner_ = nullptr;
};

}  // namespace kestrava
