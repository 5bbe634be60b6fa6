/*
 * Builds the panel-builder template once for each of the seven parameter groups; the header
 * declares these extern, so sources that include it link against these copies instead of compiling
 * their own.
 */
#include "editor/ProcessorDescriptorGui.h"

namespace quorin
{
// A group declared extern in the header but not instantiated here leaves its panel's members
// undefined at link time.
template class ProcessorDescriptorGui<ConfigurationDescriptor::MidBar>;
template class ProcessorDescriptorGui<ConfigurationDescriptor::MainTab>;
template class ProcessorDescriptorGui<ConfigurationDescriptor::Sidechain>;
template class ProcessorDescriptorGui<ConfigurationDescriptor::Detune>;
template class ProcessorDescriptorGui<ConfigurationDescriptor::SidechainDetune>;
template class ProcessorDescriptorGui<ConfigurationDescriptor::Phaser>;
template class ProcessorDescriptorGui<ConfigurationDescriptor::Resonator>;
} // namespace quorin
