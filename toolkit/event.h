// Event bindings: a plain handler called with the object that a counted owner
// points at. Emptying the owner's pointer silences every binding that holds it.
#pragma once

#include <functional>
#include <memory>
#include <utility>

namespace quellin::toolkit {

template <class T>
struct SelfReference {
    T* object;
};

template <class T>
using OwnerReference = std::shared_ptr<SelfReference<T>>;

template <class T>
OwnerReference<T> MakeSelfReference(T* object) {
    return std::make_shared<SelfReference<T>>(SelfReference<T>{object});
}

class Event {
public:
    // The handler may take the owner or any base of it.
    template <class T, class Target>
    void Bind(int (*handler)(Target&), OwnerReference<T> owner) {
        fire_ = [handler, owner = std::move(owner)]() -> int { return owner->object ? handler(*owner->object) : 0; };
    }
    void Unbind() noexcept { fire_ = nullptr; }
    bool Bound() const noexcept { return static_cast<bool>(fire_); }

    // The handler's result is not used by any caller.
    void Fire() const {
        if (fire_) fire_();
    }

private:
    std::function<int()> fire_;
};

}  // namespace quellin::toolkit
