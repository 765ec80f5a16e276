#pragma once

#include <climits>
#include <nlohmann/json.hpp>

/**
    Converts a JSON number or Boolean to int the way the JSON library does, with
    one difference: a floating-point value outside the range of int saturates at
    INT_MIN or INT_MAX instead of being converted with undefined behaviour.

    true gives 1, false 0; an integer keeps its low 32 bits; a floating-point value
    is truncated toward zero. Null, a string, an array or an object throws the
    library's type error. Any thread.
*/
inline int jsonToInt (const nlohmann::json& value)
{
    if (value.is_number_float())
    {
        const auto d = value.get<double>();

        if (d <= static_cast<double> (INT_MIN))
            return INT_MIN;

        if (d >= static_cast<double> (INT_MAX))
            return INT_MAX;

        return static_cast<int> (d);
    }

    return value.get<int>();
}
