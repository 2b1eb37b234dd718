#pragma once
// A visitor built from lambdas, one per alternative of a variant.

namespace platform::detail {

template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};

// Spelled out: clang 14 does not deduce the arguments of an aggregate template.
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace platform::detail
