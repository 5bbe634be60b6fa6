#include "gui/EmbeddedTypeface.h"

#if JUCE_LINUX || JUCE_BSD
#include <ft2build.h>
#include FT_FREETYPE_H
#endif

namespace quorin
{
#if JUCE_LINUX || JUCE_BSD
namespace
{
// One face read with FreeType straight from the embedded data: glyph outlines in font units,
// scaled so that ascent plus descent is 1 and flipped so that y grows downwards, the advance
// widths and the kerning pairs of the face's kerning table, each glyph loaded when first drawn.
class EmbeddedTypeface final : public juce::CustomTypeface
{
public:
    EmbeddedTypeface(const void* data, size_t numBytes)
    {
        if (FT_Init_FreeType(&mLibrary) != 0)
        {
            mLibrary = nullptr;
            return;
        }

        if (FT_New_Memory_Face(mLibrary, static_cast<const FT_Byte*>(data), static_cast<FT_Long>(numBytes), 0,
                               &mFace) != 0)
        {
            mFace = nullptr;
            return;
        }

        if (FT_Select_Charmap(mFace, FT_ENCODING_UNICODE) != 0 && mFace->num_charmaps > 0)
            FT_Set_Charmap(mFace, mFace->charmaps[0]);

        const auto height = static_cast<float>(mFace->ascender - mFace->descender);
        mScale = 1.0f / height;
        setCharacteristics(mFace->family_name, mFace->style_name, static_cast<float>(mFace->ascender) / height, L' ');
    }

    ~EmbeddedTypeface() override
    {
        if (mFace != nullptr)
            FT_Done_Face(mFace);
        if (mLibrary != nullptr)
            FT_Done_FreeType(mLibrary);
    }

    bool isValid() const noexcept { return mFace != nullptr; }

protected:
    // A character the face lacks gets the face's own "missing" glyph, as JUCE's FreeType typefaces
    // give it.
    bool loadGlyphIfPossible(juce::juce_wchar character) override
    {
        if (mFace == nullptr)
            return false;

        const auto glyphIndex = FT_Get_Char_Index(mFace, static_cast<FT_ULong>(character));
        if (FT_Load_Glyph(mFace, glyphIndex,
                          FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_IGNORE_TRANSFORM | FT_LOAD_NO_HINTING) != 0 ||
            mFace->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
            return false;

        juce::Path shape;
        if (!outlineToPath(mFace->glyph->outline, shape))
            return false;

        addGlyph(character, shape, static_cast<float>(mFace->glyph->metrics.horiAdvance) * mScale);
        if (FT_HAS_KERNING(mFace))
            addKerningPairsOf(character, glyphIndex);
        return true;
    }

private:
    // The outline as a path in the typeface's units, every contour closed. A TrueType contour runs
    // through its on-curve points; between two off-curve (conic) points lies an implied on-curve
    // point halfway between them.
    bool outlineToPath(const FT_Outline& outline, juce::Path& path) const
    {
        const auto point = [this, &outline](int index)
        {
            const auto& v = outline.points[index];
            return juce::Point<float>(static_cast<float>(v.x) * mScale, -static_cast<float>(v.y) * mScale);
        };
        const auto tag = [&outline](int index) { return FT_CURVE_TAG(outline.tags[index]); };

        for (int contour = 0, first = 0; contour < outline.n_contours; first = outline.contours[contour++] + 1)
        {
            const int last = outline.contours[contour];
            for (int p = first; p <= last; ++p)
            {
                const auto here = point(p);
                if (p == first)
                {
                    // A contour that starts off the curve starts at its last point, or halfway to it
                    // when that is off the curve too.
                    if (tag(p) == FT_CURVE_TAG_CONIC)
                        path.startNewSubPath(tag(last) == FT_CURVE_TAG_ON ? point(last) : (here + point(last)) * 0.5f);
                    else
                        path.startNewSubPath(here);
                }

                if (tag(p) == FT_CURVE_TAG_ON)
                {
                    if (p != first)
                        path.lineTo(here);
                }
                else if (tag(p) == FT_CURVE_TAG_CONIC)
                {
                    const int next = p == last ? first : p + 1;
                    auto end = point(next);
                    if (tag(next) == FT_CURVE_TAG_CONIC)
                        end = (here + end) * 0.5f;
                    else
                        ++p;
                    path.quadraticTo(here, end);
                }
                else
                {
                    const int control = p + 1, end = p == last - 1 ? first : p + 2;
                    if (p >= last || tag(control) != FT_CURVE_TAG_CUBIC || tag(end) != FT_CURVE_TAG_ON)
                        return false;
                    path.cubicTo(here, point(control), point(end));
                    p += 2;
                }
            }
            path.closeSubPath();
        }
        return true;
    }

    // The face's kerning of `character` against every character it has.
    void addKerningPairsOf(juce::juce_wchar character, FT_UInt glyphIndex)
    {
        FT_UInt rightGlyphIndex = 0;
        for (auto rightCharacter = FT_Get_First_Char(mFace, &rightGlyphIndex); rightGlyphIndex != 0;
             rightCharacter = FT_Get_Next_Char(mFace, rightCharacter, &rightGlyphIndex))
        {
            FT_Vector kerning;
            if (FT_Get_Kerning(mFace, glyphIndex, rightGlyphIndex, FT_KERNING_UNSCALED, &kerning) == 0 &&
                kerning.x != 0)
                addKerningPair(character, static_cast<juce::juce_wchar>(rightCharacter),
                               static_cast<float>(kerning.x) * mScale);
        }
    }

    FT_Library mLibrary = nullptr;
    FT_Face mFace = nullptr;
    float mScale = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(EmbeddedTypeface)
};
} // namespace

juce::Typeface::Ptr makeEmbeddedTypeface(const void* data, size_t numBytes)
{
    auto typeface = std::make_unique<EmbeddedTypeface>(data, numBytes);
    return typeface->isValid() ? juce::Typeface::Ptr(typeface.release()) : nullptr;
}
#else
juce::Typeface::Ptr makeEmbeddedTypeface(const void* data, size_t numBytes)
{
    return juce::Typeface::createSystemTypefaceFor(data, numBytes);
}
#endif
} // namespace quorin
