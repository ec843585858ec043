/*
 * Checks that CBFunctor calls a bound member function on its target object and calls free
 * functions. It also checks that a call reaches virtual overrides and that an empty functor throws
 * std::bad_function_call. Functors compare equal only for the same function on the same target,
 * also through a CBFunctorBase reference.
 */
#include "CBFunctor.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Two methods with one signature, so equality can tell the methods apart while the target stays
// the same.
struct Counter {
    int total = 0;
    void add(int n) { total += n; }
    void sub(int n) { total -= n; }
    int get() const { return total; }
};

// name is virtual, to check dispatch to the override; touch is non-virtual and takes a reference,
// to check that arguments reach the method by reference.
struct Shape {
    virtual ~Shape() = default;
    virtual std::string name() const { return "shape"; }
    void touch(int& n) { ++n; }
};

struct Circle : Shape {
    std::string name() const override { return "circle"; }
};

// Two free functions of one type, for equality between different functions.
int twice(int n) {
    return 2 * n;
}
int thrice(int n) {
    return 3 * n;
}

}  // namespace

TEST(CBFunctor, CallsTheMethodOnItsTarget) {
    Counter c;
    KORV::CBFunctor<void(int)> add(&c, &Counter::add);
    add(3);
    add(4);
    EXPECT_EQ(c.total, 7);

    auto get = KORV::makeFunctor(&c, &Counter::get);
    EXPECT_EQ(get(), 7);
}

TEST(CBFunctor, CallsFreeFunctionsAndVirtualOverrides) {
    EXPECT_EQ(KORV::makeFunctor(&twice)(21), 42);

    Circle circle;
    const Shape* shape = &circle;
    // The functor is built from a const Shape pointer, yet it calls Circle's override.
    EXPECT_EQ(KORV::makeFunctor(shape, &Shape::name)(), "circle");

    int touched = 0;
    KORV::CBFunctor<void(int&)> touch(&circle, &Shape::touch);  // base method, derived target
    touch(touched);
    EXPECT_EQ(touched, 1);
}

TEST(CBFunctor, EmptyFunctorThrowsWhenCalled) {
    KORV::CBFunctor<void(int)> empty;
    EXPECT_FALSE(empty);
    EXPECT_THROW(empty(1), std::bad_function_call);
}

TEST(operatorEquals, SameFunctionOnSameTarget) {
    Counter a, b;
    const KORV::CBFunctor<void(int)> addA(&a, &Counter::add);
    const KORV::CBFunctor<void(int)> copy = addA;

    EXPECT_TRUE(addA == KORV::CBFunctor<void(int)>(&a, &Counter::add));
    EXPECT_TRUE(addA == copy);
    EXPECT_FALSE(addA != copy);
    EXPECT_FALSE(addA == KORV::CBFunctor<void(int)>(&b, &Counter::add));  // other target
    EXPECT_FALSE(addA == KORV::CBFunctor<void(int)>(&a, &Counter::sub));  // other method
    EXPECT_FALSE(addA == KORV::CBFunctor<void(int)>());                   // empty

    EXPECT_TRUE(KORV::CBFunctor<void(int)>() == KORV::CBFunctor<void(int)>());
    EXPECT_TRUE(KORV::makeFunctor(&twice) == KORV::makeFunctor(&twice));
    EXPECT_FALSE(KORV::makeFunctor(&twice) == KORV::makeFunctor(&thrice));
}

TEST(operatorEquals, ComparesThroughTheBase) {
    Circle c1, c2;
    // n1 is seen only as CBFunctorBase, so these comparisons go through the base type.
    const KORV::CBFunctorBase& n1 = KORV::makeFunctor(static_cast<const Shape*>(&c1), &Shape::name);
    const KORV::CBFunctor<std::string()> n1again(static_cast<const Shape*>(&c1), &Shape::name);
    const KORV::CBFunctor<std::string()> n2(static_cast<const Shape*>(&c2), &Shape::name);
    EXPECT_TRUE(n1 == n1again);
    EXPECT_FALSE(n1 == n2);
}
