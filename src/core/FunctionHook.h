#pragma once
// A process-wide hook into a layer above: that layer registers a plain
// function once it exists, lower code calls through the hook from any thread.
// Until a function is registered (and in the tests, the preview and the
// syntax check) a call does nothing or yields its fallback. The pointer is
// atomic, so registration may race with calls on another thread.
#include <atomic>
#include <utility>

template <typename Fn>
class FunctionHook {
public:
    constexpr FunctionHook() = default;
    FunctionHook(const FunctionHook&) = delete;
    FunctionHook& operator=(const FunctionHook&) = delete;

    // Null removes the function.
    void Set(Fn function) { current.store(function); }
    Fn Get() const { return current.load(); }

    // Calls the registered function, if any, discarding its result.
    template <typename... Args>
    void Call(Args&&... args) const
    {
        if (const Fn function = current.load())
            function(std::forward<Args>(args)...);
    }

    // The registered function's result, or fallback without one.
    template <typename R, typename... Args>
    R CallOr(R fallback, Args&&... args) const
    {
        const Fn function = current.load();
        return function != nullptr ? function(std::forward<Args>(args)...) : fallback;
    }

private:
    std::atomic<Fn> current{nullptr};
};
