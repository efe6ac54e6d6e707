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

// Rows stored for a record that was never saved go with it: No names them
// and deletes them; every other answer leaves them to the record's fate.
TEST(EditorClose, WhatClosingWithoutSavingTakesAlongIsNamedAndGoesOnlyThen)
{
    using A = Prompt::Answer;
    struct Case {
        bool saved, mayEdit;
        std::deque<A> answers;
        int saveResult;     // 1 stored, 0 refused
        int discardResult;  // 1 deleted, 0 failed (told), -1 throws
        bool mayClose;
        size_t questions;
        int discards;
        int saves;
    };
    const Case cases[] = {
        {false, true, {A::No}, 1, 1, true, 1, 1, 0},
        {false, true, {A::No}, 1, 0, true, 1, 1, 0},      // not deleted: closes all the same (told)
        {false, true, {A::No}, 1, -1, true, 1, 1, 0},     // the delete throws: told, closes
        {false, true, {A::Cancel}, 1, 1, false, 1, 0, 0}, // Cancel: all stays
        {false, true, {A::Yes}, 1, 1, true, 1, 0, 1},     // saved: they stay with the record
        {false, true, {A::Yes}, 0, 1, false, 1, 0, 1},    // refused: open, they stay
        {true, true, {A::No}, 1, 1, true, 1, 1, 0},       // the record itself was never saved: asked
        {false, false, {}, 1, 1, true, 0, 1, 0},          // nothing the user could save: they go
    };
    int i = 0;
    for (const auto& c : cases) {
        test::RecordingPrompt prompt;
        prompt.choices = c.answers;
        int saves = 0, discards = 0;
        CloseDiscard discard;
        discard.What = "No also deletes the lab analysis Metals saved for this new sample.";
        discard.Discard = [&] {
            ++discards;
            if (c.discardResult < 0) throw std::runtime_error("disk gone");
            return c.discardResult == 1;
        };
        const bool close = mayCloseEditor(
            c.saved, c.mayEdit,
            [&] {
                ++saves;
                return c.saveResult == 1;
            },
            discard);
        EXPECT_EQ(close, c.mayClose) << "case " << i;
        EXPECT_EQ(saves, c.saves) << "case " << i;
        EXPECT_EQ(discards, c.discards) << "case " << i;
        size_t questions = 0;
        for (const auto& r : prompt.records)
            if (r.kind == test::PromptRecord::YesNoCancel) {
                ++questions;
                EXPECT_EQ(r.text, "The data has not been saved. Save it now?\n\nNo also deletes the lab analysis "
                                  "Metals saved for this new sample.");
            }
        EXPECT_EQ(questions, c.questions) << "case " << i;
        ++i;
    }
}
