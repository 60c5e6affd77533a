/*
 * Checks how a bound window answers the refresh and post requests sent to it as messages.
 * PostRefresh and PostAfterSelection only queue a message; the window acts when ProcessEvents
 * delivers it. An active window refreshes at once, while an inactive one keeps the table in
 * RefrescosPendientes until it is activated. A post request writes the edited record and commits
 * it. The tests read the outcome from the dataset's openings and state, the recorded refreshes
 * and, for committed data, the second connection.
 */
#include "tests/frameworkform/fixture.h"
#include "tests/support/tracecapture.h"

namespace {

// The first line of the text is the table and the others are keys: "FB_LINEAS", "1" and "2" on
// separate lines ask for FB_LINEAS with keys 1 and 2.
void PostRefresh(TFormBase* form, const QString& text) {
    auto* message = new TVexMessageEvent(vmTableRefresh);
    message->Text = text;
    PostVexMessage(form, message);
}

// The object may be the dataset or one of its fields; with a field, its value is traced and its
// DelayPost is respected.
void PostAfterSelection(TFormBase* form, QObject* datasetOrField) {
    auto* message = new TVexMessageEvent(vmPostAfterSelection);
    message->Object = datasetOrField;
    PostVexMessage(form, message);
}

int CurrentId(TDataSet* dataSet) {
    return dataSet->FieldByName(QStringLiteral("ID"))->AsInteger();
}

class RequestsTest : public FrameworkFormTest {
protected:
    void SetUp() override {
        FrameworkFormTest::SetUp();
        module = ConnectedModule();
        NextModule() = module.get();
    }
    void TearDown() override {
        // The module goes last, so that it still exists while the base fixture cleans up.
        FrameworkFormTest::TearDown();
        module.reset();
    }
    // A bound window with its datasets open on the second header row.
    TFormFB* OpenForm() {
        TFormFB* form = CreateForm<TFormFB>(nullptr);
        form->RefrescarDatasets = true;
        // Reopening puts a dataset on its first row, so only a window standing on another row can
        // show that the record was kept.
        form->cab->Next();
        EXPECT_EQ(CurrentId(form->cab), 2);
        return form;
    }
    void EditNota(TFormFB* form, const QString& nota) {
        form->cab->Edit();
        form->cab->FieldByName(QStringLiteral("NOTA"))->SetAsString(nota);
    }

    std::unique_ptr<TDM> module;
};

TEST_F(RequestsTest, AWindowThatDoesNotRefreshIgnoresRequests) {
    TFormFB* form = OpenForm();
    form->RefrescarDatasets = false;
    ASSERT_TRUE(ShowActive(form));
    PostRefresh(form, QStringLiteral("FB_PRUEBA"));
    ProcessEvents();
    EXPECT_EQ(form->RefrescosPendientes->Count(), 0);
    EXPECT_TRUE(form->refreshes.isEmpty());
    EXPECT_EQ(form->cab->openings, 1);
}

TEST_F(RequestsTest, AnInactiveWindowRefreshesOnceAtItsActivationKeepingTheRecord) {
    TFormFB* form = OpenForm();
    PostRefresh(form, QStringLiteral("FB_PRUEBA"));
    PostRefresh(form, QStringLiteral("FB_PRUEBA"));
    ProcessEvents();
    // Two requests for the same table leave one pending entry, so activation opens the header once
    // more and not twice.
    EXPECT_EQ(form->RefrescosPendientes->Count(), 1);
    EXPECT_EQ(form->cab->openings, 1);
    ASSERT_TRUE(ShowActive(form));
    EXPECT_EQ(form->cab->openings, 2);
    EXPECT_EQ(CurrentId(form->cab), 2);
    EXPECT_EQ(form->lineas->openings, 1);
    // The part after the last bar holds the keys, empty here because the request named only the
    // table.
    EXPECT_EQ(form->refreshes, QStringList{"FB_PRUEBA|FB_PRUEBA|"});
    EXPECT_EQ(form->RefrescosPendientes->Count(), 0);
}

TEST_F(RequestsTest, TheActiveWindowRefreshesAtOnceWithTheKeyLines) {
    TFormFB* form = OpenForm();
    ASSERT_TRUE(ShowActive(form));
    PostRefresh(form, QStringLiteral("FB_LINEAS\r\n1\r\n2"));
    ProcessEvents();
    EXPECT_EQ(form->lineas->openings, 2);
    EXPECT_EQ(form->cab->openings, 1);
    EXPECT_EQ(form->refreshes, QStringList{"FB_LINEAS|FB_LINEAS|1,2"});
}

TEST_F(RequestsTest, APostRequestPostsAndCommitsWithRetain) {
    TFormFB* form = OpenForm();
    // Back to the first row, because the query below reads the note of ID 1.
    form->cab->First();
    EditNota(form, QStringLiteral("elegida"));
    PostAfterSelection(form, form->cab);
    ProcessEvents();
    EXPECT_EQ(form->cab->State(), dsBrowse);
    // The second connection sees only committed rows, so this proves the commit. The transaction
    // still active and the single opening below prove that it kept its context, since a full
    // commit would have closed the dataset.
    EXPECT_EQ(Elsewhere(QStringLiteral("select NOTA from FB_PRUEBA where ID = 1")), "elegida");
    EXPECT_TRUE(form->IBT->InTransaction());
    EXPECT_EQ(form->cab->openings, 1);
    EXPECT_FALSE(form->cab->ControlsDisabled());
}

TEST_F(RequestsTest, AFieldPostRequestTracesTheFieldAndWaitsWhenItsPostIsDelayed) {
    TFormFB* form = OpenForm();
    form->cab->First();
    EditNota(form, QStringLiteral("con traza"));
    TField* nota = form->cab->FieldByName(QStringLiteral("NOTA"));
    ASSERT_NE(qobject_cast<TCampoPrueba*>(nota), nullptr);
    qobject_cast<TCampoPrueba*>(nota)->DelayPost = true;
    PostAfterSelection(form, nota);
    ProcessEvents();
    EXPECT_EQ(form->cab->State(), dsEdit);

    qobject_cast<TCampoPrueba*>(nota)->DelayPost = false;
    // Starts after the delayed request, so the two lines counted below belong to the second one.
    TraceCapture trace;
    PostAfterSelection(form, nota);
    ProcessEvents();
    EXPECT_EQ(form->cab->State(), dsBrowse);
    EXPECT_EQ(trace.Text().count(
                  QStringLiteral("TFormBase.OnUWMPostDataSet NOTA IsNull: 0, AsString: con traza")),
              2)
        << trace.Text().toStdString();
}

TEST_F(RequestsTest, AManualInsertionDatasetReopensOnTheSameRecord) {
    TFormFB* form = OpenForm();
    form->cab->InsercionManual = true;
    EditNota(form, QStringLiteral("manual"));
    PostAfterSelection(form, form->cab);
    ProcessEvents();
    // The second opening is the reopening after the post, and the window must find ID 2 again by
    // itself.
    EXPECT_EQ(form->cab->openings, 2);
    EXPECT_EQ(CurrentId(form->cab), 2);
    EXPECT_EQ(form->cab->FieldByName(QStringLiteral("NOTA"))->AsString(), "manual");
    // The post was committed to the database that the tests share, so the note is cleared for
    // those that follow.
    testDb->Isql(QStringLiteral("update FB_PRUEBA set NOTA = NULL where ID = 2;"));
}

TEST_F(RequestsTest, APostErrorReachesTheHookWithTheControlsEnabledAgain) {
    TFormFB* form = OpenForm();
    EditNota(form, QStringLiteral("falla"));
    // Makes InternalPost throw before anything is written. The record therefore stays in edit with
    // its text, and Cancel drops it at the end.
    form->cab->failPostWith = QStringLiteral("No se puede grabar");
    PostAfterSelection(form, form->cab);
    ProcessEvents();
    EXPECT_EQ(caught.Errors(), QStringList{"No se puede grabar"});
    EXPECT_FALSE(form->cab->ControlsDisabled());
    EXPECT_EQ(form->cab->State(), dsEdit);
    form->cab->Cancel();
}

TEST_F(RequestsTest, ARequestWhoseTargetIsGoneDoesNothing) {
    TFormFB* form = OpenForm();
    auto* gone = new TDataSetPrueba(nullptr, QStringLiteral("FB_PRUEBA"));
    PostAfterSelection(form, gone);
    // The target is deleted between posting and delivery, so the window must notice that it is
    // gone and not use the old pointer.
    delete gone;
    ProcessEvents();
    EXPECT_TRUE(caught.Errors().isEmpty());
}

} // namespace
