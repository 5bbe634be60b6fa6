// A save through a link, or to a file another program swaps for one, while that program (a sync
// client, a second machine writing into a shared folder) keeps swapping it: the file the save judged
// is the file it writes, so a file outside the tree that is no preset is never written.

#include "plugin/PresetTestFixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace
{
using namespace preset_test;

// Swaps two entries again and again, each swap atomic, until it goes.
class Swapper
{
public:
    Swapper(const juce::File& first, const juce::File& second)
        : a(first.getFullPathName().toStdString())
        , b(second.getFullPathName().toStdString())
    {
        supported = exchange();
        if (supported)
            thread = std::thread(
                [this]
                {
                    while (!stopping.load())
                        if (exchange())
                            swaps.fetch_add(1);
                });
    }

    ~Swapper()
    {
        stopping.store(true);
        if (thread.joinable())
            thread.join();
    }

    // Waits until the swaps have started, so that the saves meet them.
    void waitForSwaps() const
    {
        while (swaps.load() < 10)
            std::this_thread::yield();
    }

    bool supported = false;
    std::atomic<long> swaps{0};

private:
    bool exchange() { return ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0; }

    const std::string a, b;
    std::atomic<bool> stopping{false};
    std::thread thread;
};

class PresetSaveRaceTest : public preset_test::PresetManagerTest
{
protected:
    void SetUp() override
    {
        PresetManagerTest::SetUp();
        home = root.getChildFile("Home");
        victim = home.getChildFile(".profile");
        external = root.getChildFile("Other/External.qvx");
        spares = root.getChildFile("Spares");
        ASSERT_TRUE(home.createDirectory());
        writeFile(victim, victimText);
        writeFile(external, preset);
        ASSERT_TRUE(spares.createDirectory());
    }

    static void link(const juce::File& link, const juce::File& target)
    {
        ASSERT_EQ(::symlink(target.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0)
            << link.getFullPathName();
    }

    // Saves to `file` a few thousand times while another thread keeps swapping `swapped` with
    // `spare`; each save is written or refused, and the swapping has stopped when this returns.
    void saveWhileSwapping(const juce::File& file, const juce::File& swapped, const juce::File& spare)
    {
        Swapper swapper(swapped, spare);
        if (!swapper.supported)
            GTEST_SKIP() << "the file system cannot swap two entries at once";

        auto manager = makeManager();
        swapper.waitForSwaps();
        for (int save = 0; save < saves; ++save)
            manager->savePresetInternal(pathOf(file));
        EXPECT_GT(swapper.swaps.load(), 10);
    }

    // The file outside the tree is as it was, and so is its folder: no temporary file either.
    void expectVictimUntouched()
    {
        EXPECT_EQ(readFile(victim), victimText);
        EXPECT_EQ(home.findChildFiles(juce::File::findFilesAndDirectories, false, "*").size(), 1);
    }

    static constexpr int saves = 2000;
    static constexpr const char* victimText = "export PATH=$HOME/bin:$PATH\n";
    static constexpr const char* preset = "Vornalt 2\n1\nmix\n0.5\n";

    juce::File home, victim, external, spares;
};

TEST_F(PresetSaveRaceTest, ALinkRetargetedDuringSavesNeverLeadsTheWriteOut)
{
    // Ext.qvx leads to a preset outside the tree, then to the victim, and back.
    const auto ext = folder.getChildFile("Ext.qvx");
    link(ext, external);
    link(spares.getChildFile("Ext.qvx"), victim);
    saveWhileSwapping(ext, ext, spares.getChildFile("Ext.qvx"));
    expectVictimUntouched();
}

TEST_F(PresetSaveRaceTest, ALinkInTheMiddleOfAChainRetargetedDuringSavesNeverLeadsTheWriteOut)
{
    const auto middle = root.getChildFile("Chain/Middle.qvx");
    ASSERT_TRUE(middle.getParentDirectory().createDirectory());
    link(folder.getChildFile("Ext.qvx"), middle);
    link(middle, external);
    link(spares.getChildFile("Middle.qvx"), victim);
    saveWhileSwapping(folder.getChildFile("Ext.qvx"), middle, spares.getChildFile("Middle.qvx"));
    expectVictimUntouched();
}

TEST_F(PresetSaveRaceTest, APresetSwappedForALinkDuringSavesNeverLeadsTheWriteOut)
{
    // Plain.qvx is a preset, then a link to the victim, and back. A save that replaces the link
    // leaves a preset in both places, so the link comes back anew each time: a second name of
    // the spare preset and a fresh link, each renamed over Plain.qvx.
    const auto plain = folder.getChildFile("Plain.qvx");
    writeFile(spares.getChildFile("Plain.qvx"), preset);
    const auto plainPath = pathOf(plain), sparePath = pathOf(spares.getChildFile("Plain.qvx"));
    const auto namePath = pathOf(spares.getChildFile("name")), linkPath = pathOf(spares.getChildFile("link"));
    const auto victimPath = pathOf(victim);
    std::atomic<bool> stopping{false};
    std::atomic<long> swaps{0};
    std::thread swapper(
        [&]
        {
            while (!stopping.load())
            {
                ::link(sparePath.c_str(), namePath.c_str());
                ::rename(namePath.c_str(), plainPath.c_str());
                ::symlink(victimPath.c_str(), linkPath.c_str());
                if (::rename(linkPath.c_str(), plainPath.c_str()) == 0)
                    swaps.fetch_add(1);
            }
        });

    auto manager = makeManager();
    while (swaps.load() < 10)
        std::this_thread::yield();
    for (int save = 0; save < saves; ++save)
        manager->savePresetInternal(plainPath);
    stopping.store(true);
    swapper.join();

    expectVictimUntouched();
}

TEST_F(PresetSaveRaceTest, AFolderOnTheWaySwappedForALinkDuringSavesNeverLeadsTheWriteOut)
{
    // Ext.qvx leads to Other/External.qvx; Other is swapped for a link to a folder where a file of
    // that name is a link to the victim. Judged there, the save is refused; judged in Other, it must
    // be written in Other, not where Other leads by the time of the write.
    const auto decoy = root.getChildFile("Decoy");
    ASSERT_TRUE(decoy.createDirectory());
    link(decoy.getChildFile("External.qvx"), victim);
    link(folder.getChildFile("Ext.qvx"), external);
    link(spares.getChildFile("Other"), decoy);
    saveWhileSwapping(folder.getChildFile("Ext.qvx"), external.getParentDirectory(), spares.getChildFile("Other"));
    expectVictimUntouched();

    // The decoy folder holds its link and nothing else.
    const auto entries =
        decoy.findChildFiles(juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_TRUE(entries[0].isSymbolicLink());
    EXPECT_EQ(entries[0].getLinkedTarget(), victim);
}
} // namespace
