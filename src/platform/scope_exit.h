// ScopeExit: runs a callable when the scope it lives in ends, however it ends (a
// return, an exception), unless dismissed first. For undoing one step; where an
// object owns a resource, a class of its own says more.
#pragma once

#include <utility>

namespace zrk {

template <class Action> class ScopeExit {
public:
    explicit ScopeExit(Action action) : action_(std::move(action)) {}
    ~ScopeExit() {
        if (armed_) action_();
    }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

    // The step succeeded; nothing is to be undone.
    void dismiss() { armed_ = false; }

private:
    Action action_;
    bool armed_ = true;
};

} // namespace zrk
