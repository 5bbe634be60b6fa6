/*
 * Builds the shake vibrato from one fixed set of TriVibrato parameters.
 */
#include "dsp/modules/Flutter.h"

const TriVibratoParameters Flutter::parameters{{15.0f, 20.0f, 27.0f}, {2.4111f, 3.7449f, 5.5917f}};

Flutter::Flutter()
    : TriVibrato(parameters)
{
}
