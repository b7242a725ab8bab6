#pragma once
// What the program is holding in memory at the moment, for the message when
// memory runs out: "out of memory while reading the seats file 'x.csv'
// (12 MB)". Each step that may need much memory names itself for its
// duration; steps nest, the innermost is named.

#include <string>
#include <utility>

namespace ksrhost {

class MemoryUse {
public:
    // advice says how to need less ("take fewer seats"); empty for a step
    // whose size the user does not choose.
    explicit MemoryUse(std::string what, std::string advice = {})
        : outer_(std::exchange(current(), std::move(what))), outerAdvice_(std::exchange(currentAdvice(), std::move(advice))) {}
    ~MemoryUse() {
        current() = std::move(outer_);
        currentAdvice() = std::move(outerAdvice_);
    }
    MemoryUse(const MemoryUse&) = delete;
    MemoryUse& operator=(const MemoryUse&) = delete;

    // The innermost step's description; "the work of the command" outside any.
    static const std::string& described() {
        static const std::string none = "the work of the command";
        return current().empty() ? none : current();
    }

    // The innermost step's advice; empty when it has none.
    static const std::string& advice() { return currentAdvice(); }

private:
    static std::string& current() {
        thread_local std::string step;
        return step;
    }
    static std::string& currentAdvice() {
        thread_local std::string advice;
        return advice;
    }

    std::string outer_, outerAdvice_;
};

}  // namespace ksrhost
