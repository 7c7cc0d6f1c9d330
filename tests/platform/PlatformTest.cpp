#include "platform/Platform.h"

#include <gtest/gtest.h>

using namespace kerno;

TEST(Platform, HeadlessTakesScriptedAnswersThenDefaults) {
    TScopedHeadless ui;
    ui->ScriptedAnswers = {TDialogAnswer::No};
    ui->ScriptedInputs = {std::string("42"), std::nullopt};
    EXPECT_EQ(Platform().AskYesNo("Confirm", "OK?"), TDialogAnswer::No);
    EXPECT_EQ(Platform().AskYesNo("Confirm", "OK?"), TDialogAnswer::Yes);
    EXPECT_EQ(Platform().InputBox("t", "p", "d"), std::optional<std::string>("42"));
    EXPECT_EQ(Platform().InputBox("t", "p", "d"), std::nullopt);
    EXPECT_EQ(Platform().InputBox("t", "p", "d"), std::optional<std::string>("d"));
    ui->CancelInputs = true;
    EXPECT_EQ(Platform().InputBox("t", "p", "d"), std::nullopt);
    ASSERT_EQ(ui->Log.size(), 6u);
    EXPECT_EQ(ui->Log.front(), "question: Confirm: OK?");
}

TEST(Platform, ScopedHeadlessRestoresThePrevious) {
    TPlatform* before = &Platform();
    {
        TScopedHeadless ui;
        EXPECT_NE(&Platform(), before);
    }
    EXPECT_EQ(&Platform(), before);
}

TEST(Platform, ProgramFolderEndsWithSlash) {
    auto folder = Platform().ProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
}
