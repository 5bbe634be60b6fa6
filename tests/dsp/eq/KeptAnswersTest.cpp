#include "dsp/eq/KeptAnswers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using quorin::node_graph::KeptAnswers;

struct Square
{
    int question = 0;
    long answer = 0;
};

// Room for three answers, asked in turn: each answer is the one the work gives
// afresh, and the work is done again only for a question whose answer was
// given up, the least recently used first (one never used before any).
TEST(KeptAnswers, AnswerAsTheWorkDoesAndGiveUpTheLeastRecentlyUsed)
{
    struct Ask
    {
        int question;
        bool worked;
    };
    const std::vector<Ask> asks{
        {1, true},
        {2, true},
        {1, false},
        {3, true},
        // 2 is the least recently used of the three kept: 4 takes its place.
        {4, true},
        {1, false},
        {3, false},
        // Now 4 is: 2 takes its place, and 4 is worked out again.
        {2, true},
        {1, false},
        {4, true},
    };

    KeptAnswers<Square, 3> kept;
    int works = 0;
    for (std::size_t i = 0; i < asks.size(); ++i)
    {
        const auto question = asks[i].question;
        const auto worksBefore = works;
        const auto& entry = kept.find([question](const Square& square) { return square.question == question; },
                                      [question, &works](Square& square)
                                      {
                                          ++works;
                                          square = {question, static_cast<long>(question) * question};
                                      });
        EXPECT_EQ(entry.answer, static_cast<long>(question) * question) << "ask " << i;
        EXPECT_EQ(works > worksBefore, asks[i].worked) << "ask " << i << " (question " << question << ")";
    }

    // Given up all at once, every answer is worked out again.
    kept.forget();
    kept.find([](const Square& square) { return square.question == 1; },
              [&works](Square& square)
              {
                  ++works;
                  square = {1, 1};
              });
    EXPECT_EQ(works, 7);
}
} // namespace
