#pragma once

#include <optional>
#include <utility>

// A field of copyWith that may be left alone, or set (to a value or to none).
template <typename T> struct Change {
    bool given = false;
    std::optional<T> value;

    Change() = default;
    Change(T newValue) : given(true), value(std::move(newValue)) {} // NOLINT: implicit by design
    Change(std::nullopt_t) : given(true) {}                         // NOLINT: implicit by design

    std::optional<T> applyTo(const std::optional<T> &current) const {
        return given ? value : current;
    }
};
