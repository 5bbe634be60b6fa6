#include "gui/EmbeddedTypeface.h"

#if JUCE_LINUX || JUCE_BSD
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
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
    // The outline as a path in the typeface's units, every contour closed.
    bool outlineToPath(FT_Outline& outline, juce::Path& path) const
    {
        PathBuilder builder{path, mScale * 0.5f};
        if (FT_Outline_Decompose(&outline, &PathBuilder::callbacks, &builder) != 0)
            return false;
        builder.closeContour();
        return true;
    }

    // Receives FreeType's walk of an outline: a move to the start of each contour (also of one that
    // starts off the curve), then its lines and curves. FreeType hands the points over doubled, so
    // that the on-curve point it puts halfway between two conic control points is exact.
    struct PathBuilder
    {
        juce::Path& path;
        float scalePerDoubledUnit;
        bool inContour = false;

        juce::Point<float> toPoint(const FT_Vector& v) const
        {
            return {static_cast<float>(v.x) * scalePerDoubledUnit, -static_cast<float>(v.y) * scalePerDoubledUnit};
        }

        void closeContour()
        {
            if (inContour)
                path.closeSubPath();
            inContour = false;
        }

        static PathBuilder& of(void* user) { return *static_cast<PathBuilder*>(user); }

        static int moveTo(const FT_Vector* to, void* user)
        {
            auto& builder = of(user);
            builder.closeContour();
            builder.path.startNewSubPath(builder.toPoint(*to));
            builder.inContour = true;
            return 0;
        }

        static int lineTo(const FT_Vector* to, void* user)
        {
            auto& builder = of(user);
            builder.path.lineTo(builder.toPoint(*to));
            return 0;
        }

        static int conicTo(const FT_Vector* control, const FT_Vector* to, void* user)
        {
            auto& builder = of(user);
            builder.path.quadraticTo(builder.toPoint(*control), builder.toPoint(*to));
            return 0;
        }

        static int cubicTo(const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to, void* user)
        {
            auto& builder = of(user);
            builder.path.cubicTo(builder.toPoint(*control1), builder.toPoint(*control2), builder.toPoint(*to));
            return 0;
        }

        static constexpr FT_Outline_Funcs callbacks{moveTo, lineTo, conicTo, cubicTo, 1, 0};
    };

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
