#pragma once

#include "engine/VectorUnits.h"

#include <gtest/gtest.h>

/**
    Runs body with the engine's baseline block loops and again, where the processor has
    AVX2, with the AVX2 loops, so a test checks every compilation the plug-in may run.
*/
template <typename Body>
void forEachVectorUnit (Body&& body)
{
    for (bool wide : { false, true })
    {
        VectorUnits::allowWide (wide);
        if (wide && ! VectorUnits::wide())
            break; // no AVX2 here: the baseline run was the only one
        SCOPED_TRACE (wide ? "AVX2 block loops" : "baseline block loops");
        body();
    }
    VectorUnits::allowWide (true);
}
