// Unattended dialogs never wait: messages go to standard error and the
// decode area, questions get their cancel answer, and the previous dialogs
// come back when the scope ends.
#include "core/DecodeArea.h"
#include "core/FakeDialogs.h"
#include "core/UnattendedDialogs.h"

#include <gtest/gtest.h>

namespace ale {
namespace {

TEST(UnattendedDialogs, ReportWithoutAskingAndRestoreThePreviousDialogs) {
    ScopedFakeDialogs attended;
    RecordingDecodeArea decodeText;
    ScopedDecodeArea decodeScope(&decodeText);
    testing::internal::CaptureStderr();
    {
        const ScopedUnattendedDialogs unattended;
        dialogs().messageBox(QStringLiteral("The log cannot be opened."));
        DialogSpec question;
        question.message = QStringLiteral("Save changes?");
        question.cancelButton = QStringLiteral("Cancel");
        EXPECT_EQ(dialogs().modalDialog(question), DialogChoice::Cancel);
        EXPECT_TRUE(dialogs().openFiles(QStringLiteral("t"), QString(), true).isEmpty());
        EXPECT_FALSE(dialogs().pickColour(Rgb{1, 2, 3}, QStringLiteral("c")).has_value());
    }
    const std::string errorOutput = testing::internal::GetCapturedStderr();
    EXPECT_EQ(errorOutput, "The log cannot be opened.\nSave changes?\n");
    EXPECT_EQ(decodeText.text, QStringLiteral("The log cannot be opened.") + lineEnd() +
                                   QStringLiteral("Save changes?") + lineEnd());
    EXPECT_TRUE(attended.calls.isEmpty());
    EXPECT_EQ(&dialogs(), &attended);
}

} // namespace
} // namespace ale
