#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace quorin::node_graph
{
// A few answers of work that depends on nothing but its question, kept while
// they may be asked for again, the least recently used given up first. Each
// `Entry` holds a question and its answer; keeping them changes no answer,
// only how often the work is done. Classes that answer from const methods
// hold it mutable. Nothing allocates.
template<typename Entry, std::size_t size>
class KeptAnswers
{
public:
    // The entry `isFor` accepts or else, made by `work` for the question
    // asked, one in place of the least recently used (or never used).
    template<typename IsFor, typename Work>
    Entry& find(IsFor&& isFor, Work&& work) noexcept
    {
        auto* replaced = &slots.front();
        for (auto& slot : slots)
        {
            if (slot.valid && isFor(static_cast<const Entry&>(slot.entry)))
            {
                slot.lastUse = ++uses;
                return slot.entry;
            }
            if (!slot.valid || (replaced->valid && slot.lastUse < replaced->lastUse))
                replaced = &slot;
        }
        work(replaced->entry);
        replaced->lastUse = ++uses;
        replaced->valid = true;
        return replaced->entry;
    }

    // Gives every answer up, as when what they depend on changes.
    void forget() noexcept
    {
        for (auto& slot : slots)
            slot.valid = false;
    }

private:
    struct Slot
    {
        Entry entry{};
        std::uint64_t lastUse = 0;
        bool valid = false;
    };
    std::array<Slot, size> slots{};
    std::uint64_t uses = 0;
};
} // namespace quorin::node_graph
