#pragma once

#include <cstddef>
#include <cstring>
#include <functional>
#include <type_traits>
#include <utility>

// Comparable callbacks: a functor calls one function on one target, and two
// functors are equal when they call the same function on the same target.
// (std::function cannot be compared, so it cannot identify an observer.)
namespace KORV {

// Holds the target and the function as plain bytes, so that functors of every
// signature compare the same way. An empty functor equals only an empty one.
class CBFunctorBase {
  public:
    explicit operator bool() const { return size_ != 0; }

    friend bool operator==(const CBFunctorBase& a, const CBFunctorBase& b);
    friend bool operator!=(const CBFunctorBase& a, const CBFunctorBase& b) { return !(a == b); }

  protected:
    // Room for a pointer to a member function of any class.
    static constexpr std::size_t kMaxFunctionSize = 4 * sizeof(void*);

    CBFunctorBase() = default;
    CBFunctorBase(const void* callee, const void* function, std::size_t size);

    const void* callee() const { return callee_; }
    template <class F>
    F function() const {
        F f;
        std::memcpy(&f, function_, sizeof(F));
        return f;
    }

  private:
    const void* callee_ = nullptr;
    std::size_t size_ = 0;
    alignas(std::max_align_t) unsigned char function_[kMaxFunctionSize] = {};
};

template <class Signature>
class CBFunctor;

// A callback with the given signature: a method on a target object, or a free
// function (no target). Calling an empty functor throws std::bad_function_call.
template <class R, class... Args>
class CBFunctor<R(Args...)> : public CBFunctorBase {
  public:
    CBFunctor() = default;

    template <class T, class C>
    CBFunctor(T* target, R (C::*method)(Args...))
        : CBFunctorBase(static_cast<C*>(target), &method, sizeof(method)),
          thunk_(&callMethod<C, R (C::*)(Args...)>) {
        static_assert(sizeof(method) <= kMaxFunctionSize, "member pointer too large");
    }

    template <class T, class C>
    CBFunctor(const T* target, R (C::*method)(Args...) const)
        : CBFunctorBase(static_cast<const C*>(target), &method, sizeof(method)),
          thunk_(&callConstMethod<C, R (C::*)(Args...) const>) {
        static_assert(sizeof(method) <= kMaxFunctionSize, "member pointer too large");
    }

    explicit CBFunctor(R (*fn)(Args...))
        : CBFunctorBase(nullptr, &fn, sizeof(fn)), thunk_(&callFunction) {}

    R operator()(Args... args) const {
        if (thunk_ == nullptr) {
            throw std::bad_function_call();
        }
        return thunk_(*this, std::forward<Args>(args)...);
    }

  private:
    using Thunk = R (*)(const CBFunctor&, Args...);

    template <class C, class M>
    static R callMethod(const CBFunctor& f, Args... args) {
        C* target = const_cast<C*>(static_cast<const C*>(f.callee()));
        return (target->*f.template function<M>())(std::forward<Args>(args)...);
    }
    template <class C, class M>
    static R callConstMethod(const CBFunctor& f, Args... args) {
        const C* target = static_cast<const C*>(f.callee());
        return (target->*f.template function<M>())(std::forward<Args>(args)...);
    }
    static R callFunction(const CBFunctor& f, Args... args) {
        return (f.template function<R (*)(Args...)>())(std::forward<Args>(args)...);
    }

    Thunk thunk_ = nullptr;
};

// makeFunctor(&object, &Class::method): the functor type follows the method.
template <class T, class C, class R, class... Args>
CBFunctor<R(Args...)> makeFunctor(T* target, R (C::*method)(Args...)) {
    return CBFunctor<R(Args...)>(target, method);
}
template <class T, class C, class R, class... Args>
CBFunctor<R(Args...)> makeFunctor(const T* target, R (C::*method)(Args...) const) {
    return CBFunctor<R(Args...)>(target, method);
}
template <class R, class... Args>
CBFunctor<R(Args...)> makeFunctor(R (*function)(Args...)) {
    return CBFunctor<R(Args...)>(function);
}

}  // namespace KORV
