// Weak references to scene objects and components.
//
// Every object and component owns an Anchor; a Ref watches it and reads as
// absent as soon as the target leaves the scene (the engine clears the
// anchor's target then) or is destroyed, so nothing holds a dangling pointer
// to a scene object. A Ref shares ownership of the small anchor, not of its
// target, so reading one is a plain load: game code reads Refs many times a frame.
#pragma once

#include <memory>

namespace kes {

struct Anchor {
    void* target = nullptr;
};

/// Base of everything a Ref can point at.
class Anchored {
public:
    Anchored() : anchor_(std::make_shared<Anchor>(Anchor{this})) {}
    Anchored(const Anchored&) = delete;
    Anchored& operator=(const Anchored&) = delete;
    virtual ~Anchored() { anchor_->target = nullptr; }
    const std::shared_ptr<Anchor>& anchor() const { return anchor_; }

private:
    std::shared_ptr<Anchor> anchor_;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) { reset(p); }
    template <class U>
        requires std::is_convertible_v<U*, T*>
    Ref(const Ref<U>& o) {
        reset(o.get());
    }

    void reset(T* p = nullptr) {
        ptr_ = p;
        if (p)
            anchor_ = static_cast<const Anchored*>(p)->anchor();  // a component may have its own anchor()
        else
            anchor_.reset();
    }
    /// The target, or nullptr once it is destroyed.
    T* get() const { return (anchor_ && anchor_->target) ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }

private:
    std::shared_ptr<Anchor> anchor_;
    T* ptr_ = nullptr;
};

}  // namespace kes
