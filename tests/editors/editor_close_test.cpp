#include "editors/EditorClose.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace tavo;

TEST(EditorClose, AsksOnlyWhenSomethingCanBeStoredAndStaysOpenWhenTheSaveFailsOrIsCancelled)
{
    using A = Prompt::Answer;
    struct Case {
        bool saved, mayEdit;
        std::deque<A> answers;
        int saveResult;  // 1 stored, 0 refused, -1 throws
        bool mayClose;
        size_t questions;
        int saves;
    };
    const Case cases[] = {
        {true, true, {}, 1, true, 0, 0},            // nothing unsaved
        {false, false, {}, 1, true, 0, 0},          // a guest stores nothing
        {false, true, {A::No}, 1, true, 1, 0},      // No: close, nothing written
        {false, true, {A::Yes}, 1, true, 1, 1},     // Yes and stored
        {false, true, {A::Yes}, 0, false, 1, 1},    // Yes but refused: stays open
        {false, true, {A::Yes}, -1, false, 1, 1},   // Yes but the save throws: stays open
        {false, true, {A::Cancel}, 1, false, 1, 0}, // Cancel: stays open, nothing written
    };
    int i = 0;
    for (const auto& c : cases) {
        test::RecordingPrompt prompt;
        prompt.choices = c.answers;
        int saves = 0;
        const bool close = mayCloseEditor(c.saved, c.mayEdit, [&] {
            ++saves;
            if (c.saveResult < 0) throw std::runtime_error("disk gone");
            return c.saveResult == 1;
        });
        EXPECT_EQ(close, c.mayClose) << "case " << i;
        EXPECT_EQ(saves, c.saves) << "case " << i;
        size_t questions = 0;
        for (const auto& r : prompt.records)
            if (r.kind == test::PromptRecord::YesNoCancel) {
                ++questions;
                EXPECT_EQ(r.text, "The data has not been saved. Save it now?");
                EXPECT_EQ(r.caption, "Not Saved");
            }
        EXPECT_EQ(questions, c.questions) << "case " << i;
        ++i;
    }
}
