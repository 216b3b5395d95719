#pragma once

#include <utility>

// Stores `value` and emits `changed` only when it differs, so bindings and listeners see one
// notification per real change.
template <typename Owner, typename Member, typename Value>
bool setIfChanged(Owner *owner, Member &member, Value &&value, void (Owner::*changed)()) {
    if (member == value)
        return false;
    member = std::forward<Value>(value);
    (owner->*changed)();
    return true;
}
