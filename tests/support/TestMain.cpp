#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#if defined(__linux__)
#include <X11/Xlib.h>
#include <dlfcn.h>

namespace
{
// An X error that is not fatal (a request naming a window-manager atom that a bare X server, such
// as Xvfb without a window manager, does not have) ends the process under Xlib's default handler.
// Hosts install a handler of their own for their plug-ins, and JUCE does for its applications only,
// so the tests install one that ignores such errors, as those do. libX11 is the library JUCE loads
// for its windows; the handler is process-wide.
int ignoreXError(Display*, XErrorEvent*)
{
    return 0;
}

void installXErrorHandler()
{
    if (auto* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL))
        if (auto* setHandler = reinterpret_cast<decltype(&XSetErrorHandler)>(dlsym(x11, "XSetErrorHandler")))
            setHandler(ignoreXError);
}
} // namespace
#endif

int main(int argc, char** argv)
{
#if defined(__linux__)
    installXErrorHandler();
#endif
    // Parameter state, value trees and the message manager need JUCE's
    // singletons; no display is opened by this.
    juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
