#pragma once

#include "dsp/modules/TriVibrato.h"

// Wow: the slow drift of pitch of a worn tape transport.
class Wow : public TriVibrato
{
public:
    Wow();

    static const TriVibratoParameters parameters;
};
