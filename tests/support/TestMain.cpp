#include "support/ChildTask.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#if JUCE_LINUX || JUCE_BSD
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#endif

namespace
{
#if JUCE_LINUX || JUCE_BSD
// What a host does for the plug-ins in its process, JUCE leaves to the host: X errors are reported
// and the process goes on. Without a handler Xlib's own ends the process at the first error, and the
// test processes share one X server, so a question about a window that another test process has just
// closed (JUCE asks about windows under the pointer and around the focus) would end a test at random.
int reportXErrorAndGoOn(Display* display, XErrorEvent* error)
{
    std::fprintf(stderr, "X error %d (request %d.%d) on resource 0x%lx of display %p, passed over as a host does\n",
                 error->error_code, error->request_code, error->minor_code, error->resourceid,
                 static_cast<void*>(display));
    return 0;
}

// Xlib, loaded for the whole run and never unloaded: an error handler set through it must stay in
// force until the process ends.
void* xlib()
{
    static void* const library = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    return library;
}

// Sets the process's X error handler as a host would. Child tasks open windows too, so this comes
// before anything else runs; it needs no display.
void reportXErrorsAsAHostDoes()
{
    if (xlib() == nullptr)
        return;
    if (const auto setErrorHandler =
            reinterpret_cast<XErrorHandler (*)(XErrorHandler)>(dlsym(xlib(), "XSetErrorHandler")))
        setErrorHandler(reportXErrorAndGoOn);
}

// On a bare X server (xvfb-run starts one without a window manager) the atom WM_PROTOCOLS does not
// exist until some client creates it, and JUCE, which only looks it up, then fails to open any
// window. A desktop's window manager always has it. This creates the atoms JUCE looks up for its
// windows and keeps the connection open, so that the server keeps them until the tests end (and the
// child tasks the tests start find them).
class BareXServerAtoms
{
public:
    BareXServerAtoms()
    {
        if (std::getenv("DISPLAY") == nullptr || xlib() == nullptr)
            return;

        const auto openDisplay = reinterpret_cast<void* (*)(const char*)>(dlsym(xlib(), "XOpenDisplay"));
        const auto internAtom =
            reinterpret_cast<unsigned long (*)(void*, const char*, int)>(dlsym(xlib(), "XInternAtom"));
        closeDisplay = reinterpret_cast<int (*)(void*)>(dlsym(xlib(), "XCloseDisplay"));
        if (openDisplay == nullptr || internAtom == nullptr || closeDisplay == nullptr ||
            (display = openDisplay(nullptr)) == nullptr)
            return;

        for (const char* name :
             {"WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE", "WM_STATE"})
            internAtom(display, name, 0);
    }

    ~BareXServerAtoms()
    {
        if (display != nullptr)
            closeDisplay(display);
    }

private:
    void* display = nullptr;
    int (*closeDisplay)(void*) = nullptr;
};
#endif
} // namespace

int main(int argc, char** argv)
{
#if JUCE_LINUX || JUCE_BSD
    reportXErrorsAsAHostDoes();
#endif

    // Started again by a test to run one of its child tasks: that task alone runs, before anything
    // else (as another user, when it asks for that).
    if (const auto childTaskStatus = test::runChildTaskIfAsked(argc, argv))
        return *childTaskStatus;

#if JUCE_LINUX || JUCE_BSD
    BareXServerAtoms atoms;
#endif

    // Parameter state, value trees and the message manager need JUCE's singletons. A display is
    // opened only when a test shows a window.
    juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
