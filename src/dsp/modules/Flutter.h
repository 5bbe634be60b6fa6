#pragma once

#include "dsp/modules/TriVibrato.h"

// Shake: the faster flutter of a worn tape transport.
class Flutter : public TriVibrato
{
public:
    Flutter();

    static const TriVibratoParameters parameters;
};
