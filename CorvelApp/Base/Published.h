#pragma once

#include <utility>

// Stores `value` in `field` when it differs; true when it did, so the caller emits.
template <typename T, typename U> bool assignIfChanged(T& field, U&& value)
{
    if (field == value)
        return false;
    field = std::forward<U>(value);
    return true;
}
