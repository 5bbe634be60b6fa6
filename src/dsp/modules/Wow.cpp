/*
 * Gives Wow fixed delays and base rates for its three vibratos.
 */
#include "dsp/modules/Wow.h"

const TriVibratoParameters Wow::parameters{{15.0f, 20.0f, 27.0f}, {0.235f, 0.365f, 0.545f}};

Wow::Wow()
    : TriVibrato(parameters)
{
}
