#include "editor/ScaledArt.h"
#include "editor/ArtResampling.h"
#include "editor/ArtWork.h"
#include "editor/EditorArt.h"
#include "editor/Picture.h"
#include "support/ComponentImages.h"
#include "support/MessageLoop.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace
{
using Size = juce::Point<int>;

// A horizontal grey ramp, black at the left edge to white at the right, over a blue top half and
// a red bottom half.
juce::Image makeRamp(int width, int height)
{
    juce::Image image(juce::Image::RGB, width, height, false);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const auto level = static_cast<juce::uint8>(255 * x / (width - 1));
            image.setPixelAt(x, y, y < height / 2 ? juce::Colour(level, level, 255) : juce::Colour(255, level, level));
        }
    return image;
}

// Black and white pixels in turn: a smooth resampling to another size greys them, the nearest
// pixel keeps them black or white.
juce::Image makeChecker(int width, int height)
{
    juce::Image image(juce::Image::RGB, width, height, false);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelAt(x, y, (x + y) % 2 == 0 ? juce::Colours::black : juce::Colours::white);
    return image;
}

juce::Image filled(int width, int height, juce::Colour colour)
{
    juce::Image image(juce::Image::RGB, width, height, false);
    image.clear(image.getBounds(), colour);
    return image;
}

// A level that counts how often it is loaded and remembers on which thread it last was. Each load
// gives new pixels, as decoding does.
struct CountedLevel
{
    juce::Image image;
    std::atomic<int> loads{0};
    std::atomic<bool> loadedOnMessageThread{false};

    quorin::Picture::Level level()
    {
        return {{image.getWidth(), image.getHeight()},
                [this]
                {
                    ++loads;
                    loadedOnMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
                    return image.createCopy();
                }};
    }
};

juce::Image drawAt(quorin::ScaledArt& art, juce::Rectangle<int> area, float scale)
{
    juce::Image canvas(juce::Image::ARGB, juce::roundToInt(static_cast<float>(area.getRight()) * scale),
                       juce::roundToInt(static_cast<float>(area.getBottom()) * scale), true);
    juce::Graphics g(canvas);
    g.addTransform(juce::AffineTransform::scale(scale));
    art.draw(g, area.toFloat());
    return canvas;
}

int countGreys(const juce::Image& image)
{
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (const auto level = image.getPixelAt(x, y).getRed(); level > 40 && level < 215)
                ++count;
    return count;
}

// Waits until the process's art worker has done every job queued so far: it takes its jobs in turn,
// so once a level queued after them has been decoded, they are done.
void waitForTheArtWorker(juce::Component& owner)
{
    CountedLevel marker{filled(4, 4, juce::Colours::black)};
    quorin::Picture picture({marker.level()});
    const quorin::ScaledArt art(owner, picture, quorin::ScaledArt::Fit::centred, {4, 4});
    EXPECT_TRUE(test::deliverMessagesUntil([&] { return marker.loads == 1; }));
}

class ScaledArtTest : public ::testing::Test
{
protected:
    juce::Component owner;
};

TEST_F(ScaledArtTest, FitsAndCentresTheArtAtEveryScale)
{
    quorin::Picture picture({{{800, 400}, [] { return makeRamp(800, 400); }}});

    for (const float scale : {1.0f, 1.5f, 2.0f, 3.0f})
    {
        SCOPED_TRACE(scale);
        quorin::ScaledArt fresh(owner, picture, quorin::ScaledArt::Fit::centred);
        // A square area: the 2:1 art fills its width and the middle half of its height.
        const auto canvas = drawAt(fresh, {0, 0, 100, 100}, scale);
        const auto s = [scale](float v) { return juce::roundToInt(v * scale); };

        EXPECT_EQ(test::countDrawnPixels(canvas, {0, 0, canvas.getWidth(), s(24.0f)}), 0);
        EXPECT_EQ(test::countDrawnPixels(canvas, {0, s(76.0f), canvas.getWidth(), s(24.0f)}), 0);

        // The ramp runs across the width; the halves keep their colours.
        const auto upper = canvas.getPixelAt(s(50.0f), s(35.0f));
        const auto lower = canvas.getPixelAt(s(50.0f), s(65.0f));
        EXPECT_TRUE(test::isColour(upper, juce::Colour(128, 128, 255), 6));
        EXPECT_TRUE(test::isColour(lower, juce::Colour(255, 128, 128), 6));
        EXPECT_LT(canvas.getPixelAt(s(2.0f), s(35.0f)).getRed(), 20);
        EXPECT_GT(canvas.getPixelAt(s(98.0f), s(35.0f)).getRed(), 235);
        EXPECT_TRUE(fresh.isSharp());
    }
}

TEST_F(ScaledArtTest, StretchedArtCoversTheWholeArea)
{
    quorin::Picture picture({{{800, 400}, [] { return makeRamp(800, 400); }}});
    quorin::ScaledArt art(owner, picture, quorin::ScaledArt::Fit::stretched);

    const auto canvas = drawAt(art, {0, 0, 100, 100}, 1.5f);
    EXPECT_EQ(test::countDrawnPixels(canvas, canvas.getBounds()), 150 * 150);
    EXPECT_TRUE(test::isColour(canvas.getPixelAt(75, 30), juce::Colour(128, 128, 255), 6));
    EXPECT_TRUE(test::isColour(canvas.getPixelAt(75, 120), juce::Colour(255, 128, 128), 6));
}

TEST_F(ScaledArtTest, NoArtOrNoRoomDrawsNothing)
{
    quorin::Picture broken({quorin::Picture::fromPng("not a picture", 13)});
    EXPECT_EQ(broken.getSize(), Size());
    quorin::ScaledArt none(owner, broken, quorin::ScaledArt::Fit::centred);
    EXPECT_EQ(test::countDrawnPixels(drawAt(none, {0, 0, 50, 50}, 2.0f), {0, 0, 100, 100}), 0);

    quorin::Picture picture({{{80, 40}, [] { return makeRamp(80, 40); }}});
    quorin::ScaledArt art(owner, picture, quorin::ScaledArt::Fit::centred);
    EXPECT_EQ(test::countDrawnPixels(drawAt(art, {0, 0, 0, 50}, 1.0f), {0, 0, 1, 50}), 0);
}

// A copy is made from the smallest level at least as large as the screen's size, and only that
// level is decoded.
TEST_F(ScaledArtTest, DrawsFromTheSmallestLevelLargeEnoughAndDecodesNoOther)
{
    struct Case
    {
        float scale;
        int level;
    };
    // The area is 100 x 50: at scale 1 the small level fits exactly, up to 2 the middle one, beyond
    // the large one, also above its own size.
    const Case cases[] = {{1.0f, 0}, {1.5f, 1}, {2.0f, 1}, {3.0f, 2}, {5.0f, 2}};
    const juce::Colour colours[] = {juce::Colours::red, juce::Colours::green, juce::Colours::blue};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.scale);
        CountedLevel levels[] = {
            {filled(100, 50, colours[0])}, {filled(200, 100, colours[1])}, {filled(400, 200, colours[2])}};
        quorin::Picture picture({levels[0].level(), levels[1].level(), levels[2].level()});
        quorin::ScaledArt art(owner, picture, quorin::ScaledArt::Fit::centred);

        const auto canvas = drawAt(art, {0, 0, 100, 50}, c.scale);
        EXPECT_TRUE(
            test::isColour(canvas.getPixelAt(canvas.getWidth() / 2, canvas.getHeight() / 2), colours[c.level], 0));
        for (int level = 0; level < 3; ++level)
            EXPECT_EQ(levels[level].loads, level == c.level ? 1 : 0) << level;
    }
}

// While the size on screen changes, a coarse copy stands in; once the size has stayed put for a
// moment the sharp copy replaces it, made off the message thread, and the owner is repainted.
TEST_F(ScaledArtTest, ACoarseCopyStandsInUntilTheSizeSettles)
{
    quorin::Picture picture({{{400, 400}, [] { return makeChecker(400, 400); }}});
    quorin::ScaledArt art(owner, picture, quorin::ScaledArt::Fit::centred);

    // The first paint is sharp at once: the checker, smoothed to 3/4 of its size, is grey.
    const auto first = drawAt(art, {0, 0, 100, 100}, 3.0f);
    EXPECT_TRUE(art.isSharp());
    EXPECT_GT(countGreys(first), 300 * 300 / 2);

    // A drag: every new size gets the stand-in at once.
    for (const float scale : {2.5f, 2.7f, 2.9f})
    {
        const auto during = drawAt(art, {0, 0, 100, 100}, scale);
        EXPECT_FALSE(art.isSharp());
        EXPECT_EQ(test::countDrawnPixels(during, during.getBounds()), during.getWidth() * during.getHeight());
    }

    EXPECT_TRUE(test::deliverMessagesUntil([&] { return art.isSharp(); }));
    const auto settled = drawAt(art, {0, 0, 100, 100}, 2.9f);
    EXPECT_TRUE(art.isSharp());
    EXPECT_GT(countGreys(settled), 290 * 290 / 2);

    // Back to a size whose copy is still at hand: sharp at once.
    drawAt(art, {0, 0, 100, 100}, 2.9f);
    EXPECT_TRUE(art.isSharp());
}

// A window opened later at a size already shown (a second instance, or the window reopened soon
// after) gets the copy made for the first one and decodes no level, though it gives the size it
// expects, as the editor does: a level decoded for it would never be drawn, only held. That holds
// also when the size shown is not the size expected (a host that scales the window on a
// high-resolution display). The level the copy was made from has been let go, and is decoded again
// for another size.
TEST_F(ScaledArtTest, ALaterViewerAtTheSameSizeGetsTheCopyMadeBeforeAndDecodesNothing)
{
    struct Case
    {
        const char* what;
        float scale;
        Size laterExpects;
        bool firstStillShown;
    };
    // The area is 100 x 100 and the levels 100 x 100 and 400 x 400.
    const Case cases[] = {
        {"between the levels, a second window", 1.5f, {150, 150}, true},
        {"between the levels, the window reopened", 1.5f, {150, 150}, false},
        {"beyond the largest level", 5.0f, {500, 500}, true},
        {"a level's own size, which the window shows as it is", 1.0f, {100, 100}, true},
        {"expected at half the size shown", 3.0f, {150, 150}, true},
        {"expected at a level's own size", 1.5f, {100, 100}, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CountedLevel levels[] = {{makeRamp(100, 100)}, {makeRamp(400, 400)}};
        quorin::Picture picture({levels[0].level(), levels[1].level()});
        const auto loads = [&] { return levels[0].loads + levels[1].loads; };
        const Size size(juce::roundToInt(100.0f * c.scale), juce::roundToInt(100.0f * c.scale));

        auto first = std::make_unique<quorin::ScaledArt>(owner, picture, quorin::ScaledArt::Fit::centred, size);
        const auto firstCanvas = drawAt(*first, {0, 0, 100, 100}, c.scale);
        if (!c.firstStillShown)
            first.reset();

        quorin::ScaledArt later(owner, picture, quorin::ScaledArt::Fit::centred, c.laterExpects);
        const auto laterCanvas = drawAt(later, {0, 0, 100, 100}, c.scale);
        waitForTheArtWorker(owner);
        EXPECT_EQ(loads(), 1);
        if (size != Size(100, 100)) // else the level may be the copy itself
        {
            EXPECT_EQ(picture.countDecodedLevels(), 0);
        }
        EXPECT_TRUE(later.isSharp());
        const auto probe = juce::roundToInt(70.0f * c.scale);
        EXPECT_TRUE(test::isColour(laterCanvas.getPixelAt(probe, probe), firstCanvas.getPixelAt(probe, probe), 0));

        quorin::ScaledArt other(owner, picture, quorin::ScaledArt::Fit::centred);
        drawAt(other, {0, 0, 100, 100}, c.scale + 0.25f);
        EXPECT_EQ(loads(), 2);
    }
}

// The first window of a picture shown at another size than it expected lets go of the level it had
// decoded ahead, unless its copy is made from that level.
TEST_F(ScaledArtTest, AViewerShownAtAnotherSizeThanExpectedHoldsNoLevelDecodedAhead)
{
    struct Case
    {
        Size expected;
        float scale;
    };
    // The area is 100 x 100 and the levels 100 x 100 and 400 x 400.
    const Case cases[] = {{{100, 100}, 1.5f}, {{100, 100}, 3.0f}, {{150, 150}, 3.0f}, {{300, 300}, 1.5f}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.expected.x << " expected, scale " << c.scale);
        CountedLevel levels[] = {{makeRamp(100, 100)}, {makeRamp(400, 400)}};
        quorin::Picture picture({levels[0].level(), levels[1].level()});

        quorin::ScaledArt art(owner, picture, quorin::ScaledArt::Fit::centred, c.expected);
        const auto canvas = drawAt(art, {0, 0, 100, 100}, c.scale);
        waitForTheArtWorker(owner);
        EXPECT_EQ(picture.countDecodedLevels(), 0);
        EXPECT_EQ(levels[1].loads, 1);
        EXPECT_TRUE(test::isColour(canvas.getPixelAt(canvas.getWidth() / 2, canvas.getHeight() / 4),
                                   juce::Colour(128, 128, 255), 6));
    }
}

TEST_F(ScaledArtTest, APictureNobodyShowsForAWhileLetsGoOfItsLevels)
{
    CountedLevel level{makeRamp(40, 40)};
    quorin::Picture picture({level.level()}, 50);
    const auto showOnce = [&]
    {
        quorin::ScaledArt art(owner, picture, quorin::ScaledArt::Fit::centred);
        drawAt(art, {0, 0, 40, 40}, 1.0f);
    };

    showOnce();
    showOnce();
    EXPECT_EQ(level.loads, 1);

    // However late the machine runs the timer, the picture lets go once it has run.
    EXPECT_TRUE(test::deliverMessagesUntil([&] { return !picture.findCopy({40, 40}).isValid(); }));
    showOnce();
    EXPECT_EQ(level.loads, 2);
}

// The level is decoded by the process's worker while the window is built; a paint that comes
// first takes the decoding on itself, or waits for the worker to finish it.
TEST_F(ScaledArtTest, LevelsAreDecodedOffTheMessageThreadWhenTimeAllows)
{
    {
        CountedLevel level{makeRamp(40, 40)};
        quorin::Picture picture({level.level()});
        quorin::ScaledArt art(owner, picture, quorin::ScaledArt::Fit::centred, {40, 40});
        // Until the copy is in the picture, the worker may still be reading the level, which
        // goes out of scope here.
        EXPECT_TRUE(test::deliverMessagesUntil(
            [&] {
                return level.loads == 1 && picture.findCopy({40, 40}).isValid();
            }));
        EXPECT_FALSE(level.loadedOnMessageThread);
    }

    // The worker busy with a slow level of another picture.
    juce::WaitableEvent release;
    std::atomic<bool> slowStarted{false};
    quorin::Picture slow({{{8, 8},
                           [&]
                           {
                               slowStarted = true;
                               release.wait(5000);
                               return makeRamp(8, 8);
                           }}});
    quorin::ScaledArt slowArt(owner, slow, quorin::ScaledArt::Fit::centred, {8, 8});
    while (!slowStarted)
        std::this_thread::yield();

    // Queued behind it: the paint decodes the level itself.
    CountedLevel queued{makeRamp(40, 40)};
    quorin::Picture picture({queued.level()});
    quorin::ScaledArt art(owner, picture, quorin::ScaledArt::Fit::centred, {40, 40});
    const auto canvas = drawAt(art, {0, 0, 40, 40}, 1.0f);
    EXPECT_EQ(queued.loads, 1);
    EXPECT_TRUE(queued.loadedOnMessageThread);
    EXPECT_EQ(test::countDrawnPixels(canvas, canvas.getBounds()), 40 * 40);

    // Being decoded by the worker: the paint waits for it.
    std::thread releaser(
        [&]
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            release.signal();
        });
    const auto slowCanvas = drawAt(slowArt, {0, 0, 8, 8}, 1.0f);
    releaser.join();
    EXPECT_EQ(test::countDrawnPixels(slowCanvas, slowCanvas.getBounds()), 8 * 8);
}

TEST(ArtResampling, NearestTakesThePixelUnderEachCentre)
{
    // Columns of distinct grey levels, in every pixel format.
    for (const auto format : {juce::Image::RGB, juce::Image::ARGB, juce::Image::SingleChannel})
    {
        SCOPED_TRACE(static_cast<int>(format));
        juce::Image source(format, 6, 2, false);
        for (int x = 0; x < 6; ++x)
            for (int y = 0; y < 2; ++y)
                source.setPixelAt(x, y, juce::Colour::greyLevel(static_cast<float>(x) / 5.0f).withAlpha(1.0f));

        const auto smaller = quorin::art_resampling::nearest(source, 3, 1);
        const auto larger = quorin::art_resampling::nearest(source, 12, 5);
        ASSERT_EQ(smaller.getFormat(), format);
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(smaller.getPixelAt(x, 0), source.getPixelAt(2 * x + 1, 0)) << x;
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 12; ++x)
                EXPECT_EQ(larger.getPixelAt(x, y), source.getPixelAt(x / 2, 0)) << x << "," << y;
    }

    EXPECT_FALSE(quorin::art_resampling::nearest({}, 3, 3).isValid());
    EXPECT_FALSE(quorin::art_resampling::nearest(makeRamp(4, 4), 0, 3).isValid());
}

// The window art is stored at half and a quarter of its size, each as the editor makes it from the
// full size, so a window drawn from a smaller one shows the same pixels. Only the last column may
// differ a little: JUCE's resampling reads a few bytes past the end of each line there, whatever
// they hold.
TEST(EditorArt, TheSmallerWindowArtIsTheLargeOneResampled)
{
    const auto full = juce::ImageFileFormat::loadFrom(BinaryData::bgFull_png, BinaryData::bgFull_pngSize);
    const struct
    {
        const char* data;
        int size;
        int divisor;
    } levels[] = {{BinaryData::bgFullHalf_png, BinaryData::bgFullHalf_pngSize, 2},
                  {BinaryData::bgFullQuarter_png, BinaryData::bgFullQuarter_pngSize, 4}};

    for (const auto& level : levels)
    {
        SCOPED_TRACE(level.divisor);
        const auto stored = juce::ImageFileFormat::loadFrom(level.data, static_cast<size_t>(level.size));
        const auto made =
            quorin::art_resampling::smooth(full, full.getWidth() / level.divisor, full.getHeight() / level.divisor);
        ASSERT_EQ(stored.getBounds(), made.getBounds());

        int differing = 0, largestAtTheEdge = 0;
        for (int y = 0; y < made.getHeight(); ++y)
            for (int x = 0; x < made.getWidth(); ++x)
            {
                const auto a = stored.getPixelAt(x, y), b = made.getPixelAt(x, y);
                const auto difference =
                    std::max({std::abs(a.getRed() - b.getRed()), std::abs(a.getGreen() - b.getGreen()),
                              std::abs(a.getBlue() - b.getBlue())});
                if (x < made.getWidth() - 1)
                    differing += difference != 0 ? 1 : 0;
                else
                    largestAtTheEdge = std::max(largestAtTheEdge, difference);
            }
        EXPECT_EQ(differing, 0);
        EXPECT_LE(largestAtTheEdge, 8);
    }

    EXPECT_EQ(quorin::editor_art::window().getSize(), Size(2100, 2188));
    EXPECT_EQ(quorin::editor_art::activeTab().getSize(), Size(1976, 616));
}
} // namespace

namespace
{
// A PNG of noise, which does not compress: the decoder reads it in many pieces.
juce::MemoryBlock noisePng(int width, int height)
{
    juce::Image image(juce::Image::RGB, width, height, false);
    juce::Random random(42);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelAt(x, y, juce::Colour(static_cast<juce::uint32>(random.nextInt()) | 0xff000000u));
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream(image, out);
    return out.getMemoryBlock();
}

// Waits on a worker job until the worker asks it to stop; gives up after a minute, so that work
// that is never asked to stop fails the test instead of holding it.
void waitForTheStopRequest()
{
    for (int waited = 0; !quorin::art_work::stopRequested() && waited < 60000; ++waited)
        juce::Thread::sleep(1);
}

// A PNG that hands the decoder its first half, then holds it there until the worker asks the job to
// stop.
class HeldHalfway : public juce::MemoryInputStream
{
public:
    using juce::MemoryInputStream::MemoryInputStream;

    int read(void* destination, int maxBytes) override
    {
        if (getPosition() >= getTotalLength() / 2)
        {
            halfway.signal();
            waitForTheStopRequest();
        }
        return juce::MemoryInputStream::read(destination, maxBytes);
    }

    juce::WaitableEvent halfway;
};
} // namespace

// A host unloading the plug-in shuts the art worker down: a decode under way stops at its next
// piece of the image, with the rest unread, and gives no image; a resampling asked to stop makes no
// more rows. The same decode and resampling run through on the message thread.
TEST(ArtWorker, ShutdownStopsTheDecodeAndTheResamplingUnderWay)
{
    const auto png = noisePng(400, 300);
    {
        juce::MemoryInputStream whole(png, false);
        const auto decoded = quorin::art_work::decodePng(whole);
        ASSERT_EQ(decoded.getBounds(), juce::Rectangle<int>(400, 300));
        EXPECT_TRUE(quorin::art_resampling::smooth(decoded, 100, 75).isValid());
        EXPECT_TRUE(quorin::art_resampling::nearest(decoded, 100, 75).isValid());
    }

    HeldHalfway source(png, false);
    const auto ramp = makeRamp(400, 300);
    std::atomic<bool> decodeEnded{false}, resamplingEnded{false};
    juce::Image decoded, smooth, nearest;
    juce::WaitableEvent resamplingStarted;

    auto worker = std::make_unique<quorin::art_work::Worker>();
    worker->pool.addJob(
        [&]
        {
            decoded = quorin::art_work::decodePng(source);
            decodeEnded = true;
        });
    auto resamplingWorker = std::make_unique<quorin::art_work::Worker>();
    resamplingWorker->pool.addJob(
        [&]
        {
            resamplingStarted.signal();
            waitForTheStopRequest();
            smooth = quorin::art_resampling::smooth(ramp, 100, 75);
            nearest = quorin::art_resampling::nearest(ramp, 100, 75);
            resamplingEnded = true;
        });

    ASSERT_TRUE(source.halfway.wait(60000));
    worker.reset();
    EXPECT_TRUE(decodeEnded);
    EXPECT_FALSE(decoded.isValid());
    EXPECT_LT(source.getPosition(), source.getTotalLength());

    // A job not yet started would be dropped, not stopped.
    ASSERT_TRUE(resamplingStarted.wait(60000));
    resamplingWorker.reset();
    EXPECT_TRUE(resamplingEnded);
    EXPECT_FALSE(smooth.isValid());
    EXPECT_FALSE(nearest.isValid());
}
