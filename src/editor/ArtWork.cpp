#include "editor/ArtWork.h"

#include <png.h>

#include <csetjmp>
#include <limits>
#include <vector>

namespace quorin::art_work
{
namespace
{
// libpng reports a fault by a long jump back into the function that set it up; the functions that
// set one up hold nothing with a destructor, and nothing between them and libpng does.

void readFromStream(png_structp png, png_bytep destination, png_size_t length)
{
    auto& source = *static_cast<juce::InputStream*>(png_get_io_ptr(png));
    if (length > static_cast<png_size_t>(std::numeric_limits<int>::max()) ||
        source.read(destination, static_cast<int>(length)) != static_cast<int>(length))
        png_error(png, "the PNG is cut short");
}

void ignoreWarning(png_structp, png_const_charp) {}

struct Header
{
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    bool hasAlpha = false;
    int passes = 1;
};

// The header, and the rows set to come as JUCE's PNG reader has them: eight-bit red, green, blue and
// alpha, grey and palettes expanded, alpha 255 where the image has none.
bool readHeader(png_structp png, png_infop info, Header& header)
{
    if (setjmp(png_jmpbuf(png)) != 0)
        return false;

    png_read_info(png, info);
    int bitDepth = 0, colourType = 0, interlace = 0;
    png_get_IHDR(png, info, &header.width, &header.height, &bitDepth, &colourType, &interlace, nullptr, nullptr);
    if (bitDepth == 16)
        png_set_strip_16(png);
    if (colourType == PNG_COLOR_TYPE_PALETTE || bitDepth < 8 || png_get_valid(png, info, PNG_INFO_tRNS) != 0)
        png_set_expand(png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    header.hasAlpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    header.passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    return true;
}

enum class Rows
{
    read,
    stopped,
    failed
};

// Every row, each pass of an interlaced image in turn, asking between rows whether to stop.
Rows readRows(png_structp png, png_bytep* rows, png_uint_32 height, int passes)
{
    if (setjmp(png_jmpbuf(png)) != 0)
        return Rows::failed;

    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < height; ++y)
        {
            if (stopRequested())
                return Rows::stopped;
            png_read_row(png, rows[y], nullptr);
        }
    return Rows::read;
}

// The image as JUCE's PNG reader makes it from the same rows.
juce::Image imageOf(const Header& header, const std::vector<png_bytep>& rows)
{
    const auto width = static_cast<int>(header.width), height = static_cast<int>(header.height);
    juce::Image image(header.hasAlpha ? juce::Image::ARGB : juce::Image::RGB, width, height, header.hasAlpha);
    image.getProperties()->set("originalImageHadAlpha", image.hasAlphaChannel());
    const auto withAlpha = image.hasAlphaChannel();

    const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < height; ++y)
    {
        if (stopRequested())
            return {};
        const auto* source = rows[static_cast<size_t>(y)];
        auto* destination = pixels.getLinePointer(y);
        for (int x = 0; x < width; ++x, source += 4, destination += pixels.pixelStride)
            if (withAlpha)
            {
                auto* pixel = reinterpret_cast<juce::PixelARGB*>(destination);
                pixel->setARGB(source[3], source[0], source[1], source[2]);
                pixel->premultiply();
            }
            else
            {
                reinterpret_cast<juce::PixelRGB*>(destination)->setARGB(0, source[0], source[1], source[2]);
            }
    }
    return image;
}

struct ReadStruct
{
    ReadStruct()
        : png(png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, ignoreWarning))
        , info(png != nullptr ? png_create_info_struct(png) : nullptr)
    {
    }

    ~ReadStruct() { png_destroy_read_struct(&png, &info, nullptr); }

    png_structp png;
    png_infop info;

    JUCE_DECLARE_NON_COPYABLE(ReadStruct)
};
} // namespace

bool stopRequested()
{
    const auto* job = juce::ThreadPoolJob::getCurrentThreadPoolJob();
    return job != nullptr && job->shouldExit();
}

juce::Image decodePng(juce::InputStream& source)
{
    ReadStruct reader;
    if (reader.png == nullptr || reader.info == nullptr)
        return {};
    png_set_read_fn(reader.png, &source, readFromStream);

    Header header;
    if (!readHeader(reader.png, reader.info, header) || header.width == 0 || header.height == 0 ||
        header.width > static_cast<png_uint_32>(std::numeric_limits<int>::max() / 4))
        return {};

    const auto lineBytes = static_cast<size_t>(header.width) * 4;
    std::vector<png_byte> pixels(lineBytes * header.height);
    std::vector<png_bytep> rows(header.height);
    for (size_t y = 0; y < rows.size(); ++y)
        rows[y] = pixels.data() + lineBytes * y;

    if (readRows(reader.png, rows.data(), header.height, header.passes) != Rows::read)
        return {};
    return imageOf(header, rows);
}

Worker::~Worker()
{
    pool.removeAllJobs(true, -1);
}
} // namespace quorin::art_work
