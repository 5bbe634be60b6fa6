// Values typed in a host's text entry, through the built VST3's edit controller as a host asks for
// them (getParamStringByValue, getParamValueByString).

#include "Vst3RawController.h"
#include "Vst3RawHost.h"
#include "support/ScopedLocale.h"
#include "support/TypedValueTexts.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace
{
using Steinberg::kResultFalse;
using Steinberg::kResultTrue;

std::string utf8Of(const std::u16string& text)
{
    return juce::String(
               juce::CharPointer_UTF16(reinterpret_cast<const juce::CharPointer_UTF16::CharType*>(text.c_str())))
        .toStdString();
}

std::u16string utf16Of(const std::string& text)
{
    // The UTF-16 text lives in the string's own storage: the string must outlive its copy.
    const auto string = juce::String::fromUTF8(text.c_str(), static_cast<int>(text.size()));
    return reinterpret_cast<const char16_t*>(string.toUTF16().getAddress());
}

// What the plug-in shows for a value.
std::string textOf(const host::Vst3RawController& controller, Steinberg::Vst::ParamID id, double normalised)
{
    const auto text = controller.textOf(id, normalised);
    return text ? utf8Of(*text) : "(no text)";
}

class Vst3TypedText : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(host.isLoaded());
        ASSERT_TRUE(controller.isLoaded());
        ASSERT_FALSE(controller.parameters().empty());
    }

    host::Vst3RawHost host{VORNALT_VST3_BUNDLE};
    host::Vst3RawController controller{host, VORNALT_VST3_BUNDLE};
};

// Whatever the plug-in shows for a value, typed back in, is taken and shows the same again.
void expectShownTextsReadBack(const host::Vst3RawController& controller)
{
    for (const auto& parameter : controller.parameters())
    {
        std::vector<double> values{parameter.defaultNormalizedValue};
        for (int step = 0; step <= 8; ++step)
            values.push_back(step / 8.0);

        for (const auto value : values)
        {
            const auto shown = controller.textOf(parameter.id, value);
            ASSERT_TRUE(shown.has_value()) << utf8Of(parameter.title);
            const auto typed = controller.valueOf(parameter.id, *shown);
            const auto where =
                utf8Of(parameter.title) + " at " + std::to_string(value) + " shows \"" + utf8Of(*shown) + "\"";

            EXPECT_EQ(typed.answer, kResultTrue) << where;
            ASSERT_TRUE(typed.normalised.has_value()) << where;
            EXPECT_EQ(textOf(controller, parameter.id, *typed.normalised), utf8Of(*shown)) << where;
        }
    }
}

TEST_F(Vst3TypedText, ShownTextsReadBackAsTheSameValue)
{
    expectShownTextsReadBack(controller);
}

// A host that runs in a locale with a decimal comma.
TEST_F(Vst3TypedText, ShownTextsReadBackAsTheSameValueInALocaleWithADecimalComma)
{
    const test::ScopedLocale german("de_DE.UTF-8");
    ASSERT_TRUE(german.isSet()) << "scripts/setup.sh generates the locale de_DE.UTF-8";
    expectShownTextsReadBack(controller);
}

// A typed text that names a value sets it; one that is no value of the parameter is refused, and
// the host is told so.
TEST_F(Vst3TypedText, TypedTextsSetTheValueTheyNameOrAreRefused)
{
    for (const auto& row : test::typedValueTexts())
    {
        const auto id = host::Vst3RawHost::parameterIdOf(row.id);
        const auto typed = controller.valueOf(id, utf16Of(row.typed));
        const auto where = std::string(row.id) + " typed \"" + row.typed + "\"";

        if (row.shownAfterwards == nullptr)
        {
            EXPECT_EQ(typed.answer, kResultFalse) << where;
            continue;
        }

        EXPECT_EQ(typed.answer, kResultTrue) << where;
        ASSERT_TRUE(typed.normalised.has_value()) << where;
        EXPECT_EQ(textOf(controller, id, *typed.normalised), row.shownAfterwards) << where;
    }
}

// The host's Bypass, which the wrapper adds, reads a switch's texts, On or Off (or 1 or 0) in any
// case; any other text is refused and sets nothing, where it used to switch the plug-in off or on.
TEST_F(Vst3TypedText, TheBypassReadsOnlyASwitchsTexts)
{
    const auto parameters = controller.parameters();
    const auto bypass = std::find_if(parameters.begin(), parameters.end(),
                                     [](const auto& parameter)
                                     { return (parameter.flags & Steinberg::Vst::ParameterInfo::kIsBypass) != 0; });
    ASSERT_NE(bypass, parameters.end());

    const std::pair<std::u16string, double> taken[]{
        {u"On", 1.0}, {u"ON", 1.0}, {u" on ", 1.0}, {u"1", 1.0}, {u"Off", 0.0}, {u"off", 0.0}, {u"0", 0.0},
    };
    for (const auto& [text, normalised] : taken)
    {
        const auto typed = controller.valueOf(bypass->id, text);
        EXPECT_EQ(typed.answer, kResultTrue) << utf8Of(text);
        EXPECT_EQ(typed.normalised, normalised) << utf8Of(text);
    }

    for (const auto* text : {u"abc", u"nan", u"x4", u"yes", u"no", u"true", u"3 Hz", u"1,5", u"2", u"-1", u""})
    {
        const auto typed = controller.valueOf(bypass->id, text);
        EXPECT_EQ(typed.answer, kResultFalse) << utf8Of(text);
        EXPECT_FALSE(typed.normalised.has_value()) << utf8Of(text);
    }
}

// A broken host's text: none at all, or one that runs on without an end. The plug-in reads no
// further than any value's text goes: this one ends at a page nothing may read.
TEST_F(Vst3TypedText, AMissingOrEndlessTextIsRefusedUnread)
{
    const auto id = host::Vst3RawHost::parameterIdOf("mix");
    EXPECT_EQ(controller.valueOf(id, nullptr).answer, kResultFalse);

    const auto pageSize = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    void* pages = ::mmap(nullptr, 2 * pageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(pages, MAP_FAILED);
    const std::unique_ptr<void, std::function<void(void*)>> unmap(pages,
                                                                  [pageSize](void* p) { ::munmap(p, 2 * pageSize); });
    auto* guard = static_cast<char*>(pages) + pageSize;
    ASSERT_EQ(::mprotect(guard, pageSize, PROT_NONE), 0);

    // A text of digits that fills its page up to the guard, without a terminating zero.
    const auto units = pageSize / sizeof(char16_t);
    auto* text = reinterpret_cast<char16_t*>(pages);
    for (size_t unit = 0; unit < units; ++unit)
        text[unit] = u'1';

    for (const size_t length : {size_t{129}, size_t{1000}, units})
        EXPECT_EQ(controller.valueOf(id, text + units - length).answer, kResultFalse) << length << " characters";
}
} // namespace
