// The editor's document logic without a window: its file and unsaved-changes
// state, loading, saving, the save-changes prompt, set as default and the
// context-menu decisions.
#include "search/editor/SearchParametersEditing.h"

#include "config/Settings.h"
#include "core/FakeDialogs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace ale {
namespace {

// The window's controls as plain data.
class FakeControls : public SearchParametersControls {
public:
    // Stands for what the window displays: a test sets it as a user would, and the document reads
    // it on save and fills it on load.
    SearchParametersDocument shown;
    SearchParametersDocument contents() const override { return shown; }
    void showContents(const SearchParametersDocument &document) override { shown = document; }
};

SearchParametersDocument sample() {
    SearchParametersDocument doc;
    // USB, step 5, a range and single frequencies: applying this changes several parts of an empty
    // record, so tests can tell whether it was applied.
    doc.boxes[SearchParametersDocument::kUsbBox] = true;
    doc.boxes[SearchParametersDocument::kFirstStepBox + 5] = true;
    doc.includeRows = {QStringLiteral("6000-7000"), QStringLiteral("7100")};
    doc.excludeRows = {QStringLiteral("6500")};
    return doc;
}

class EditorDocumentTest : public ::testing::Test {
protected:
    // The source that answers the test's active search parameters.
    ActiveSearchParametersSource active() {
        // Points at the fixture's own record, so a test sees what a document applied by looking at
        // active_. Further documents built with active() share that record.
        return [this] { return &active_; };
    }

    QString path(const QString &name = QStringLiteral("params.txt")) const { return dir_.filePath(name); }
    static QByteArray readText(const QString &filePath) {
        QFile file(filePath);
        // A file that can't be opened gives an empty array, not a failure, since the prompt test
        // also reads a path where nothing has been saved.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // A record as applying the document would make it.
    static SearchParametersClass appliedFrom(const SearchParametersDocument &doc) {
        SearchParametersClass record;
        UpdateParameters(doc, record);
        return record;
    }
    static void expectSameRecord(const SearchParametersClass &a, const SearchParametersClass &b) {
        EXPECT_EQ(a.doLSB, b.doLSB);
        EXPECT_EQ(a.doUSB, b.doUSB);
        EXPECT_EQ(a.freqSteps, b.freqSteps);
        EXPECT_EQ(a.includeFreq, b.includeFreq);
        EXPECT_EQ(a.includesLowFreq, b.includesLowFreq);
        EXPECT_EQ(a.includesHighFreq, b.includesHighFreq);
        EXPECT_EQ(a.excludeFreq, b.excludeFreq);
    }

    Settings settings_;
    FakeDialogs dialogs_;
    SearchParametersClass active_;
    FakeControls controls_;
    // Declared after the members it is given: C++ constructs members in declaration order and
    // destroys them in reverse, so the controls, dialogs, settings and record outlive it.
    SearchParametersEditorDocument document_{controls_, dialogs_, settings_, active()};
    QTemporaryDir dir_;
};

TEST_F(EditorDocumentTest, ANewDocumentHasNoFileAndSavesNothing) {
    EXPECT_TRUE(document_.ourFile().isEmpty());
    EXPECT_FALSE(document_.dirty());
    document_.markEdited();
    // Without a file SaveFile returns false and asks nothing; choosing a name is left to
    // saveAsChosenFile and the closing prompt.
    EXPECT_FALSE(document_.SaveFile());
    EXPECT_TRUE(document_.dirty());
    EXPECT_TRUE(QDir(dir_.path()).isEmpty());
    document_.setAsDefault();
    EXPECT_TRUE(settings_.prefsDefaultParametersFile.isEmpty());
    EXPECT_TRUE(dialogs_.calls.isEmpty());
}

TEST_F(EditorDocumentTest, SaveThenLoadIntoAnotherDocumentGivesTheSameControls) {
    controls_.shown = sample();
    document_.markEdited();
    ASSERT_TRUE(document_.SaveAsFile(path()));
    EXPECT_EQ(document_.ourFile(), path());
    EXPECT_FALSE(document_.dirty());
    // A successful save also applies the controls to the active record.
    expectSameRecord(active_, appliedFrom(sample()));

    // Emptied so that the match after the load can come from the load alone.
    active_ = SearchParametersClass{};
    FakeControls otherControls;
    // This leftover row and the edited mark set below have to disappear: a load replaces the
    // controls and leaves the document unedited.
    otherControls.shown.includeRows = {QStringLiteral("1")};
    SearchParametersEditorDocument other(otherControls, dialogs_, settings_, active());
    other.markEdited();
    EXPECT_EQ(other.LoadFile(path()), SearchFileLoad::Loaded);
    EXPECT_EQ(otherControls.shown, sample());
    EXPECT_EQ(other.ourFile(), path());
    EXPECT_FALSE(other.dirty());
    expectSameRecord(active_, appliedFrom(sample()));
}

TEST_F(EditorDocumentTest, ALoadThatDoesNotCompleteKeepsStateAndActiveParameters) {
    controls_.shown = sample();
    document_.markEdited();
    // 4000 isn't in the sample, so it would vanish if either failed load applied anything to the
    // record.
    active_.includeFreq = {4000};

    EXPECT_EQ(document_.LoadFile(path(QStringLiteral("missing.txt"))), SearchFileLoad::NoFile);
    EXPECT_EQ(controls_.shown, sample());

    // A folder under the file's name exists but can't be read as a file. Failed empties the lists
    // in the controls, where NoFile leaves them, yet the document stays edited and takes no file
    // name.
    ASSERT_TRUE(QDir(path(QStringLiteral("folder.txt"))).mkpath(QStringLiteral(".")));
    EXPECT_EQ(document_.LoadFile(path(QStringLiteral("folder.txt"))), SearchFileLoad::Failed);
    EXPECT_TRUE(controls_.shown.includeRows.isEmpty());
    EXPECT_TRUE(controls_.shown.excludeRows.isEmpty());
    EXPECT_TRUE(document_.ourFile().isEmpty());
    EXPECT_TRUE(document_.dirty());
    EXPECT_EQ(active_.includeFreq, std::vector<int64_t>{4000});
}

// A file none of whose lines a search-parameters file holds is refused in
// one message: controls, file, changes and active parameters stay as they were.
TEST_F(EditorDocumentTest, AFileOfAnotherKindIsRefusedAndChangesNothing) {
    // Gives the document a file to keep. This has to come before active_ is set, because a
    // successful save rewrites the record.
    ASSERT_TRUE(document_.SaveAsFile(path(QStringLiteral("own.txt"))));
    controls_.shown = sample();
    document_.markEdited();
    active_.includeFreq = {4000};
    // The binary bytes are passed with their length, 18, because they contain zeros: as a plain C
    // string they would end after the first 8.
    const std::pair<const char *, QByteArray> files[] = {
        {"empty.txt", QByteArray()},
        {"binary.txt", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xfe", 18)},
        {"decodes.txt", "[7102.5 USB 2026-01-01 00:00:10 00] TO ABC | TIS XYZ\n"
                        "2026-01-01-00:00:17 7125.0 USB: TWAS K4Q\n\n"},
    };
    for (const auto &[name, bytes] : files) {
        SCOPED_TRACE(name);
        QFile file(path(QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        dialogs_.messages.clear();
        EXPECT_EQ(document_.LoadFile(file.fileName()), SearchFileLoad::NotParameters);
        ASSERT_EQ(dialogs_.messages.size(), 1);
        EXPECT_TRUE(dialogs_.messages[0].startsWith(QStringLiteral("Could not load search parameters file ") +
                                                    QDir::toNativeSeparators(file.fileName())));
        EXPECT_EQ(controls_.shown, sample());
        EXPECT_EQ(document_.ourFile(), path(QStringLiteral("own.txt")));
        EXPECT_TRUE(document_.dirty());
        EXPECT_EQ(active_.includeFreq, std::vector<int64_t>{4000});
    }
}

TEST_F(EditorDocumentTest, AFailedSaveIsReportedAndKeepsTheChanges) {
    // A plain file stands where the path needs a folder, so params.txt can't be created beneath
    // it.
    QFile blocker(path(QStringLiteral("plain")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString unwritable = path(QStringLiteral("plain/params.txt"));
    controls_.shown = sample();
    document_.markEdited();

    EXPECT_FALSE(document_.SaveAsFile(unwritable));
    ASSERT_EQ(dialogs_.messages.size(), 1);
    EXPECT_TRUE(dialogs_.messages[0].startsWith(QStringLiteral("Could not save search parameters file ") +
                                                QDir::toNativeSeparators(unwritable) + QLatin1Char('\n')))
        << dialogs_.messages[0].toStdString();
    EXPECT_TRUE(dialogs_.messages[0].contains(QStringLiteral("Error: ")));
    EXPECT_TRUE(document_.dirty());
    EXPECT_EQ(document_.ourFile(), unwritable); // a later Save tries the chosen file again
    // A save that fails doesn't apply the controls: the sample's 7100 hasn't reached the record.
    EXPECT_TRUE(active_.includeFreq.empty());
}

TEST_F(EditorDocumentTest, SaveChangesPromptAnswers) {
    // hasFile: the document was saved once before the edit; saveAnswer: the
    // file chosen in the prompt's own save dialog ("" cancels it).
    struct Case {
        const char *name;
        bool hasFile;
        DialogChoice choice;
        const char *saveAnswer;
        // The expected result of HandleClose: true means the document has to stay open.
        bool keepsOpen;
        bool written;
    };
    // Closing goes ahead after Don't Save or a successful save. Cancelling either dialog, or a
    // save that fails, keeps the document open, since closing then would lose the edits.
    const Case cases[] = {
        {"cancel", true, DialogChoice::Cancel, "", true, false},
        {"don't save", true, DialogChoice::Alternate, "", false, false},
        {"save to own file", true, DialogChoice::Action, "", false, true},
        {"save, dialog cancelled", false, DialogChoice::Action, "", true, false},
        {"save to chosen file", false, DialogChoice::Action, "chosen.txt", false, true},
        {"save fails", false, DialogChoice::Action, "plain/x.txt", true, false},
    };
    QFile blocker(path(QStringLiteral("plain")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeControls controls;
        SearchParametersEditorDocument document(controls, dialogs_, settings_, active());
        const QString own = path(QStringLiteral("own.txt"));
        if (c.hasFile) {
            // Saved while the controls are empty, so the file's text differs from the sample and a
            // later write shows.
            ASSERT_TRUE(document.SaveAsFile(own));
        }
        controls.shown = sample();
        document.markEdited();
        const QString before = QString::fromUtf8(readText(own));
        dialogs_.choices.push_back(c.choice);
        const bool promptsForFile = !c.hasFile && c.choice == DialogChoice::Action;
        if (promptsForFile)
            dialogs_.saveFileAnswers.push_back(*c.saveAnswer ? path(QLatin1String(c.saveAnswer)) : QString());
        dialogs_.calls.clear();

        EXPECT_EQ(document.HandleClose(), c.keepsOpen);
        // Don't Save lets the document close but leaves it marked as edited; a completed write is
        // what clears the mark.
        EXPECT_EQ(document.dirty(), !c.written);
        const QString target = c.hasFile ? own : path(QLatin1String(c.saveAnswer));
        if (c.written) {
            EXPECT_EQ(readText(target), searchParametersFileText(sample()));
        } else if (c.hasFile) {
            EXPECT_EQ(QString::fromUtf8(readText(own)), before);
        }
        // One call for the prompt, a second if it leads to a save dialog, a third for a failure
        // message. The failing case gives 2 + 1 = 3; the cancelled dialog has an empty answer and
        // gives 2 + 0 = 2.
        EXPECT_EQ(dialogs_.calls.size(), promptsForFile ? 2 + (c.keepsOpen && *c.saveAnswer ? 1 : 0) : 1);
        // The cases share one folder, so own.txt is removed before the next one starts.
        QFile::remove(own);
    }
    const DialogSpec &prompt = dialogs_.dialogSpecs.last();
    EXPECT_EQ(prompt.icon, DialogIcon::Caution);
    EXPECT_EQ(prompt.actionButton, QStringLiteral("Save"));
    EXPECT_EQ(prompt.alternateButton, QStringLiteral("Don't Save"));
    EXPECT_FALSE(prompt.cancelButton.isEmpty());
    EXPECT_EQ(prompt.message, QStringLiteral("Do you want to save changes to this document before closing?"));
    EXPECT_EQ(prompt.explanation, QStringLiteral("If you don't save, your changes will be lost. "));
    EXPECT_EQ(prompt.explanation.size(), 46);
    // The calls were cleared within the last case, so this is that case's save dialog. Its title
    // differs from the one saveAsChosenFile uses.
    EXPECT_TRUE(dialogs_.calls.contains(QStringLiteral("saveFile: Save As")));
}

TEST_F(EditorDocumentTest, SaveAsOffersUntitledAndCancelChangesNothing) {
    ASSERT_TRUE(document_.SaveAsFile(path(QStringLiteral("first.txt"))));
    controls_.shown = sample();
    document_.markEdited();
    document_.saveAsChosenFile(); // cancelled
    EXPECT_EQ(document_.ourFile(), path(QStringLiteral("first.txt")));
    EXPECT_TRUE(document_.dirty());
    // The first save applied empty controls, and the cancelled one hasn't applied the sample.
    EXPECT_TRUE(active_.includeFreq.empty());

    dialogs_.saveFileAnswers.push_back(path(QStringLiteral("second.txt")));
    document_.saveAsChosenFile();
    EXPECT_EQ(document_.ourFile(), path(QStringLiteral("second.txt")));
    EXPECT_FALSE(document_.dirty());
    EXPECT_EQ(readText(path(QStringLiteral("second.txt"))), searchParametersFileText(sample()));
    EXPECT_EQ(dialogs_.calls, (QStringList{QStringLiteral("saveFile: Save Bands As Text File"),
                                           QStringLiteral("saveFile: Save Bands As Text File")}));
    // The suggestion doesn't follow the document's file: it is untitled.txt even after first.txt
    // was saved.
    EXPECT_EQ(dialogs_.suggestedNames,
              (QStringList{QStringLiteral("untitled.txt"), QStringLiteral("untitled.txt")}));
}

// A name typed without a suffix is saved with ".txt", the files the open
// dialog shows; replacing an existing file of that name is asked first.
TEST_F(EditorDocumentTest, SaveAsAddsTxtToANameWithoutASuffix) {
    controls_.shown = sample();
    const QString typed = path(QStringLiteral("bands"));
    const QString named = path(QStringLiteral("bands.txt"));
    // Answers are used in order, one per save dialog: the bare name first, then the one with its
    // own suffix.
    dialogs_.saveFileAnswers = {typed, path(QStringLiteral("bands.list"))};
    document_.saveAsChosenFile();
    EXPECT_EQ(document_.ourFile(), named);
    EXPECT_EQ(readText(named), searchParametersFileText(sample()));
    EXPECT_FALSE(QFile::exists(typed));
    document_.saveAsChosenFile(); // a suffix of its own is kept
    EXPECT_EQ(document_.ourFile(), path(QStringLiteral("bands.list")));
    EXPECT_TRUE(dialogs_.dialogSpecs.isEmpty());

    // "bands.txt" exists now: Cancel keeps it, Replace writes it.
    controls_.shown.includeRows = {QStringLiteral("7300")};
    // Cancel comes first, while bands.txt still holds the sample and the document belongs to
    // bands.list; Replace then changes both. The check has to use the name with its suffix, since
    // no file called plain bands exists and the typed name alone would raise no question.
    for (const DialogChoice choice : {DialogChoice::Cancel, DialogChoice::Action}) {
        dialogs_.saveFileAnswers.push_back(typed);
        dialogs_.choices.push_back(choice);
        document_.saveAsChosenFile();
        const bool replaced = choice == DialogChoice::Action;
        EXPECT_EQ(document_.ourFile(), replaced ? named : path(QStringLiteral("bands.list")));
        EXPECT_EQ(readText(named), searchParametersFileText(replaced ? controls_.shown : sample()));
    }
    ASSERT_EQ(dialogs_.dialogSpecs.size(), 2);
    EXPECT_EQ(dialogs_.dialogSpecs[0].message,
              QStringLiteral("\"bands.txt\" already exists. Do you want to replace it?"));
    EXPECT_EQ(dialogs_.dialogSpecs[0].actionButton, QStringLiteral("Replace"));

    // The save prompt's own dialog adds the suffix too.
    dialogs_.choices.push_back(DialogChoice::Action);
    // A document without a file, so Save in the closing prompt has to ask for a name.
    SearchParametersEditorDocument fresh(controls_, dialogs_, settings_, active());
    fresh.markEdited();
    dialogs_.saveFileAnswers.push_back(path(QStringLiteral("closing")));
    EXPECT_FALSE(fresh.HandleClose());
    EXPECT_EQ(fresh.ourFile(), path(QStringLiteral("closing.txt")));
}

TEST_F(EditorDocumentTest, SetAsDefaultStoresOnlyAnExistingFile) {
    ASSERT_TRUE(document_.SaveAsFile(path(QStringLiteral("a.txt"))));
    // Setting the default neither saves the edit nor clears its mark.
    document_.markEdited();
    document_.setAsDefault();
    EXPECT_EQ(settings_.prefsDefaultParametersFile, QDir::toNativeSeparators(path(QStringLiteral("a.txt"))));
    EXPECT_TRUE(document_.dirty());

    // Leaves the document with the name of a file that is then deleted; the setting has to keep
    // a.txt.
    ASSERT_TRUE(document_.SaveAsFile(path(QStringLiteral("b.txt"))));
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("b.txt"))));
    document_.setAsDefault();
    EXPECT_EQ(settings_.prefsDefaultParametersFile, QDir::toNativeSeparators(path(QStringLiteral("a.txt"))));
}

TEST_F(EditorDocumentTest, WithoutActiveParametersApplyingChangesNothing) {
    // This source answers null, and the one further down is an empty function that can't be
    // called. Applying has to cope with both, and saving still succeeds without a record.
    SearchParametersEditorDocument document(controls_, dialogs_, settings_, [] { return nullptr; });
    controls_.shown = sample();
    document.UpdateParameters();
    ASSERT_TRUE(document.SaveAsFile(path()));
    EXPECT_TRUE(active_.includeFreq.empty());
    SearchParametersEditorDocument withoutSource(controls_, dialogs_, settings_, {});
    withoutSource.UpdateParameters();
}

TEST(ContextMenuPlan, NegativePointsShowNoMenuAndOnlyRealRowsOfferDelete) {
    struct Case {
        int64_t x, y, rowAtPoint, rowCount;
        ContextMenuPlan plan;
    };
    // A negative x or y gives no menu and row -1, even with row 2 at the point, while 0,0 still
    // shows one. With five rows the real ones are 0 to 4, so row 5 is passed on in the plan but
    // offers no delete.
    const Case cases[] = {
        {-1, -1, 2, 5, {false, false, -1}}, {10, -1, 2, 5, {false, false, -1}},
        {-3, 4, 2, 5, {false, false, -1}},  {10, 40, 2, 5, {true, true, 2}},
        {10, 90, -1, 5, {true, false, -1}}, {10, 90, 5, 5, {true, false, 5}},
        {0, 0, -1, 0, {true, false, -1}},
    };
    for (const Case &c : cases) {
        bool asked = false;
        const ContextMenuPlan plan = planContextMenu(
            c.x, c.y,
            [&] {
                // Notes that the row was looked up: when no menu is shown, the callback must not
                // run.
                asked = true;
                return c.rowAtPoint;
            },
            c.rowCount);
        EXPECT_EQ(plan, c.plan) << c.x << "," << c.y;
        EXPECT_EQ(asked, c.plan.show);
    }
}

} // namespace
} // namespace ale
