// Unattended dialogs never wait: messages go to standard error and the
// decode area they were given, and questions get their cancel answer.
#include "core/DecodeArea.h"
#include "core/UnattendedDialogs.h"

#include <gtest/gtest.h>

namespace ale {
namespace {

TEST(UnattendedDialogs, ReportWithoutAsking) {
    RecordingDecodeArea decodeText;
    testing::internal::CaptureStderr();
    {
        UnattendedDialogs unattended(decodeText);
        Dialogs &asked = unattended;
        asked.messageBox(QStringLiteral("The log cannot be opened."));
        DialogSpec question;
        question.message = QStringLiteral("Save changes?");
        question.cancelButton = QStringLiteral("Cancel");
        EXPECT_EQ(asked.modalDialog(question), DialogChoice::Cancel);
        EXPECT_TRUE(asked.openFiles(QStringLiteral("t"), QString(), true).isEmpty());
        EXPECT_FALSE(asked.pickColour(Rgb{1, 2, 3}, QStringLiteral("c")).has_value());
    }
    const std::string errorOutput = testing::internal::GetCapturedStderr();
    EXPECT_EQ(errorOutput, "The log cannot be opened.\nSave changes?\n");
    EXPECT_EQ(decodeText.text, QStringLiteral("The log cannot be opened.") + lineEnd() +
                                   QStringLiteral("Save changes?") + lineEnd());
}

} // namespace
} // namespace ale
