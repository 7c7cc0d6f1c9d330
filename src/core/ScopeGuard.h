// Runs a clean-up when a scope ends, however it ends: the one way to put
// state back after steps that may throw.
#pragma once
#include <utility>

namespace kerno {

template <class F>
class ScopeGuard {
public:
    explicit ScopeGuard(F f) : f_(std::move(f)) {}
    ~ScopeGuard() { f_(); }
    ScopeGuard(const ScopeGuard&) = delete;
    ScopeGuard& operator=(const ScopeGuard&) = delete;

private:
    F f_;
};

}  // namespace kerno
