/*
 * Reads a window's or the root's pixels back from the X server, on a connection opened for each
 * call, and turns them into a JUCE RGB image. grabWindow first paints the peer's pending repaints.
 * Both entry points then hand grabArea a drawable and an area. grabArea asks for a ZPixmap image,
 * and Channel pulls each colour out of every pixel by the masks that image reports.
 */
#include "support/WindowPixels.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>

namespace test
{
namespace
{
// The position of a colour channel within a pixel value, and its width in bits.
struct Channel
{
    // Counts the zero bits below the mask's lowest set bit as the shift, and keeps the bits above
    // it as the channel's largest value: a 16-bit red mask of 0xF800 gives shift 11 and maximum
    // 31.
    explicit Channel(unsigned long mask)
    {
        while (mask != 0 && (mask & 1) == 0)
        {
            mask >>= 1;
            ++shift;
        }
        maximum = mask;
    }

    juce::uint8 of(unsigned long pixel) const
    {
        // Scales the channel to 0..255: with maximum 31, a raw 31 gives 255 and a raw 16 gives
        // 131. A mask of no bits gives 0 rather than dividing by zero.
        return maximum == 0 ? 0 : static_cast<juce::uint8>(((pixel >> shift) & maximum) * 255 / maximum);
    }

    int shift = 0;
    unsigned long maximum = 0;
};

// The pixels of `area` of the drawable (a window) as an RGB image.
juce::Image grabArea(Display* display, ::Drawable drawable, juce::Rectangle<int> area)
{
    auto* pixels = XGetImage(display, drawable, area.getX(), area.getY(), static_cast<unsigned int>(area.getWidth()),
                             static_cast<unsigned int>(area.getHeight()), AllPlanes, ZPixmap);
    // When the server gives no image, the result is an invalid image.
    if (pixels == nullptr)
        return {};

    const Channel red(pixels->red_mask), green(pixels->green_mask), blue(pixels->blue_mask);
    juce::Image image(juce::Image::RGB, area.getWidth(), area.getHeight(), false);
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
        {
            const auto pixel = XGetPixel(pixels, x, y);
            image.setPixelAt(x, y, juce::Colour(red.of(pixel), green.of(pixel), blue.of(pixel)));
        }

    // The XImage is freed once copied, since the JUCE image holds its own pixels.
    XDestroyImage(pixels);
    return image;
}
} // namespace

juce::Image grabWindow(juce::Component& window)
{
    auto* peer = window.getPeer();
    if (peer == nullptr)
        return {};
    // Paints what is pending now, so the read-back shows the component's latest state rather than
    // an earlier frame.
    peer->performAnyPendingRepaintsNow();

    const std::unique_ptr<Display, decltype(&XCloseDisplay)> display(XOpenDisplay(nullptr), XCloseDisplay);
    if (display == nullptr)
        return {};

    // On X11 the peer's native handle carries the X window id in a pointer.
    const auto id = static_cast<::Window>(reinterpret_cast<juce::pointer_sized_uint>(peer->getNativeHandle()));
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display.get(), id, &attributes) == 0)
        return {};
    // The area starts at the window's own origin, because XGetImage takes coordinates inside the
    // drawable.
    return grabArea(display.get(), id, {attributes.width, attributes.height});
}

juce::Image grabScreenArea(juce::Rectangle<int> area)
{
    const std::unique_ptr<Display, decltype(&XCloseDisplay)> display(XOpenDisplay(nullptr), XCloseDisplay);
    if (display == nullptr || area.isEmpty())
        return {};
    // The root takes screen coordinates, so every program's windows in the area are read as shown.
    return grabArea(display.get(), DefaultRootWindow(display.get()), area);
}
} // namespace test
