// Preloaded into the Standalone by standalone-without-a-usual-rate.sh: every ALSA device offers none
// of the sample rates JUCE tries, as some devices do, so JUCE opens it at 0 Hz. It also tells the
// script that blocks reach the device: every 200 blocks it creates the file named in
// VORNALT_BLOCKS_SEEN, should the script have removed it.

#include <dlfcn.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace
{
constexpr int blocksToSee = 200;
std::atomic<int> blocksSeen{0};

void countBlock()
{
    if (++blocksSeen % blocksToSee != 0)
        return;
    if (const char* path = std::getenv("VORNALT_BLOCKS_SEEN"))
        if (auto* file = std::fopen(path, "w"))
            std::fclose(file);
}

template<typename Function>
Function next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}
} // namespace

extern "C"
{
    int snd_pcm_hw_params_test_rate(void*, void*, unsigned int, int)
    {
        return -EINVAL;
    }

    long snd_pcm_writei(void* pcm, const void* buffer, unsigned long frames)
    {
        static const auto real = next<long (*)(void*, const void*, unsigned long)>("snd_pcm_writei");
        countBlock();
        return real(pcm, buffer, frames);
    }

    long snd_pcm_writen(void* pcm, void** buffers, unsigned long frames)
    {
        static const auto real = next<long (*)(void*, void**, unsigned long)>("snd_pcm_writen");
        countBlock();
        return real(pcm, buffers, frames);
    }
}
