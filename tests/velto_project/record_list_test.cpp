/*
 * Checks two helpers. RecordList keeps its current item on the same record through Insert, Delete
 * and Exchange, and drops it to -1 once that record is extracted. ScriptedPrompt answers each
 * question from a queue filled in advance, records every call, and throws std::logic_error when
 * the queue is empty or the next answer is of the wrong kind.
 */
#include "common/prompt_scripted.h"
#include "velto/core/record_list.h"

#include <gtest/gtest.h>

using namespace velto;

TEST(RecordList, CurrentItemFollowsInsertsAndDeletes)
{
    RecordList<int> list;
    list.Append("a", std::make_unique<int>(1));
    list.Append("c", std::make_unique<int>(3));
    list.SelectOnly(1);
    // Record c is current at index 1. Inserting b at 1 pushes it to 2, and deleting a below it
    // pulls it back to 1.
    list.Insert(1, "b", std::make_unique<int>(2));
    EXPECT_EQ(list.ItemIndex(), 2);
    EXPECT_TRUE(list.Selected(2));
    EXPECT_EQ(list.SelectedCount(), 1);
    list.Delete(0);
    EXPECT_EQ(list.ItemIndex(), 1);
    EXPECT_EQ(list[1], 3);
    list.Exchange(0, 1);
    EXPECT_EQ(list.ItemIndex(), 0);
    EXPECT_EQ(list.Text(0), "c");
    std::unique_ptr<int> taken = list.Extract(0);
    EXPECT_EQ(*taken, 3);
    EXPECT_EQ(list.ItemIndex(), -1);
    EXPECT_EQ(list.Count(), 1);
    list.Clear();
    EXPECT_TRUE(list.Empty());
}

TEST(ScriptedPrompt, AnswersInOrderAndRejectsUnexpectedQuestions)
{
    vshared::ScriptedPrompt prompt;
    prompt.answerYes();
    prompt.answerCancel();
    prompt.answerText("name");
    prompt.answerText(std::nullopt);
    EXPECT_TRUE(prompt.askYesNo("Save?"));
    EXPECT_EQ(prompt.askYesNoCancel("Quit?"), vshared::PromptAnswer::Cancel);
    EXPECT_EQ(prompt.askText("Preset", "Name:", ""), "name");
    // The queued nullopt text answer serves the open-file question, so one queue feeds text and
    // file questions alike.
    EXPECT_EQ(prompt.askOpenFile("Projects|*.vpj", ""), std::nullopt);
    prompt.showError("bad");
    EXPECT_TRUE(prompt.allAnswersUsed());
    EXPECT_THROW(prompt.askYesNo("unexpected"), std::logic_error);
    // Six matches the six ask and show calls above, the throwing question among them.
    ASSERT_EQ(prompt.records().size(), 6u);
    EXPECT_EQ(prompt.records()[1].text, "Quit?");
    EXPECT_EQ(prompt.errors(), std::vector<std::string>{"bad"});
    prompt.answerText("x");
    EXPECT_THROW(prompt.askYesNo("wrong kind"), std::logic_error);
}
