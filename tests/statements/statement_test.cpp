/*
 * Runs statements against a real test database and checks cursors, names, parameters, row counts,
 * plans, errors and monitor output. Query gives each statement the fixture's open database and
 * running transaction; parameters can then be set and the statement run without an explicit
 * Prepare. Many tests ask which state outlives an event: closing the cursor or ending the
 * transaction keeps the statement prepared, while a new text or a disconnect frees its handle.
 * Expected values rest on the rows, keys and procedures that the suite's script creates.
 */
#include "tests/statements/stmttest.h"

#include "fbaccess/IB.h"
#include "fbaccess/IBSQLMonitor.h"
#include "fbaccess/vexsqlparser.h"

namespace {

class Statements : public StatementTest {};

TEST_F(Statements, SelectReadsRowsThroughACursor) {
    auto q = Query(QStringLiteral("select ID, NAME from ST_ROWS where GRP = :G order by ID"));
    q->ParamByName(QStringLiteral("G"))->SetAsLong(1);
    q->ExecQuery();
    EXPECT_EQ(q->SQLType(), sstSelect);
    EXPECT_TRUE(q->Open());
    QStringList names;
    // ExecQuery has already fetched the first row, so the loop reads before it calls Next.
    while (!q->GetEOF()) {
        names << q->FieldByName(QStringLiteral("name"))->GetAsString();
        q->Next();
    }
    EXPECT_EQ(names, (QStringList{"uno", "dos", "tres"}));
    // Counts the rows fetched so far, not the size of the result; it reaches 3 only because the
    // loop read to the end.
    EXPECT_EQ(q->RecordCount(), 3);
    // Reading past the end gives null and raises nothing.
    EXPECT_EQ(q->Next(), nullptr);
    q->Close();
    EXPECT_FALSE(q->Open());
    EXPECT_TRUE(q->Prepared()); // closing keeps the statement prepared
}

TEST_F(Statements, WithoutGoingToTheFirstRecord) {
    auto q = Query(QStringLiteral("select ID from ST_ROWS order by ID"));
    // With this off, ExecQuery opens the cursor but fetches nothing: the count stays 0 and Bof
    // holds until the first Next brings row 1.
    q->GoToFirstRecordOnExecute = false;
    q->ExecQuery();
    EXPECT_TRUE(q->Bof());
    EXPECT_EQ(q->RecordCount(), 0);
    ASSERT_EQ(q->Next(), q->Current());
    EXPECT_FALSE(q->Bof());
    EXPECT_EQ(q->GetFields(0)->GetAsLong(), 1);
}

// Reading in turns shows that each statement keeps its own position and row data; a shared cursor
// or buffer would mix the ascending and descending IDs.
TEST_F(Statements, TwoCursorsOpenAtOnce) {
    auto a = Query(QStringLiteral("select ID from ST_ROWS order by ID"));
    auto b = Query(QStringLiteral("select ID from ST_ROWS order by ID desc"));
    EXPECT_NE(a->CursorName(), b->CursorName());
    a->ExecQuery();
    b->ExecQuery();
    EXPECT_EQ(a->GetFields(0)->GetAsLong(), 1);
    EXPECT_EQ(b->GetFields(0)->GetAsLong(), 4);
    a->Next();
    b->Next();
    EXPECT_EQ(a->GetFields(0)->GetAsLong(), 2);
    EXPECT_EQ(b->GetFields(0)->GetAsLong(), 3);
}

// The server finds the row for "where current of" by the cursor's name, so the update works only
// if the name the statement reports is the one the server knows.
TEST_F(Statements, CursorNameReachesTheServer) {
    auto select = Query(QStringLiteral("select ID, NAME from ST_ROWS where ID = 2 for update"));
    select->ExecQuery();
    // The cursor has to stand on a row, or the update would have no current row to change.
    ASSERT_FALSE(select->GetEOF());
    // The quotes make the server take the name exactly as written, without folding it to upper
    // case.
    auto update = Query(QStringLiteral("update ST_ROWS set NAME = 'DOS' where current of \"") +
                        select->CursorName() + QLatin1Char('"'));
    update->ExecQuery();
    EXPECT_EQ(update->RowsAffected(), 1);
    select->Close();
    EXPECT_EQ(Scalar(QStringLiteral("select NAME from ST_ROWS where ID = 2")),
              QStringLiteral("DOS"));
}

TEST_F(Statements, SelectForUpdateReadsItsRows) {
    auto q = Query(QStringLiteral("select ID from ST_ROWS where GRP = 1 for update"));
    q->ExecQuery();
    // Has a type of its own, yet must be fetched through a cursor just like a plain select.
    EXPECT_EQ(q->SQLType(), sstSelectForUpdate);
    int rows = 0;
    for (; !q->GetEOF(); q->Next())
        ++rows;
    EXPECT_EQ(rows, 3);
}

// The first use of a name stays as it is and repeats get a number: ID, ID1, ID2. Unnamed
// expressions go through the same numbering with the names the server gives them, ADD and
// CONSTANT.
TEST_F(Statements, ResultNamesAreUnique) {
    auto q = Query(QStringLiteral("select ID, ID, NAME as ID, 1 + 1, 2 + 2, 'x', 'y' "
                                  "from ST_ROWS where ID = 1"));
    q->Prepare();
    EXPECT_EQ(q->Current()->Names(),
              (QStringList{"ID", "ID1", "ID2", "ADD", "ADD1", "CONSTANT", "CONSTANT1"}));
    EXPECT_EQ(q->FieldIndex(QStringLiteral("id2")), 2);
    // An unknown name gives -1 here, whereas FieldByName raises an error.
    EXPECT_EQ(q->FieldIndex(QStringLiteral("nope")), -1);
}

// An alias of 31 characters has no room for a suffix, so its last character gives way: 30 letters
// and the 1 make 31 again.
TEST_F(Statements, LongRepeatedAliasIsCutToFit) {
    const QString alias(31, QLatin1Char('A'));
    auto q = Query(QStringLiteral("select 1 as %1, 2 as %1 from RDB$DATABASE").arg(alias));
    q->Prepare();
    const QString cut = alias.left(30) + QLatin1Char('1');
    EXPECT_EQ(q->Current()->Names(), (QStringList{alias, cut}));
    // The shortened name must also be in the raw descriptor, with its length, and not only in the
    // list of names.
    const XSQLVAR* entry = q->GetFields(1)->GetXSQLVAR();
    EXPECT_EQ(QByteArray(entry->aliasname, entry->aliasname_length), cut.toLatin1());
}

TEST_F(Statements, ParameterNames) {
    // A quoted parameter name keeps its case and must be asked for with its quotes. Without them
    // the name is taken as unquoted, and my Id is not found.
    auto q = Query(QStringLiteral("select NAME from ST_ROWS where ID = :\"my Id\" or ID = :id"));
    q->ParamByName(QStringLiteral("\"my Id\""))->SetAsLong(1);
    q->ParamByName(QStringLiteral("Id"))->SetAsLong(3); // unquoted names ignore case
    EXPECT_EQ(q->Params()->Names(), (QStringList{"my Id", "ID"}));
    EXPECT_EQ(ErrorOf<EIBError>([&] { q->ParamByName(QStringLiteral("my Id")); }),
              QStringLiteral("Field \"my Id\" not found"));
    q->ExecQuery();
    // Rows 1 and 3 both match, but only the first has been fetched.
    EXPECT_EQ(q->RecordCount(), 1);

    auto generated = Query(QStringLiteral("select count(*) from ST_ROWS where ID in (?, :B, ?)"));
    EXPECT_EQ(ErrorOf<EIBError>([&] { generated->Prepare(); }),
              QStringLiteral("SQL Parse Error:\r\n\r\nParameter name expected"));
    // Bare question marks are refused until this is set. Only they are numbered, so the third
    // placeholder is IBParam1 although B stands between the two.
    generated->GenerateParamNames = true;
    generated->ParamByName(QStringLiteral("IBParam0"))->SetAsLong(1);
    generated->ParamByName(QStringLiteral("B"))->SetAsLong(2);
    generated->ParamByName(QStringLiteral("IBParam1"))->SetAsLong(4);
    generated->ExecQuery();
    EXPECT_EQ(generated->GetFields(0)->GetAsLong(), 3);
}

// The name is given when the columns come from a single table; a join of two gives an empty
// string.
TEST_F(Statements, UniqueRelationName) {
    auto one = Query(QStringLiteral("select ID, NAME from ST_ROWS"));
    one->Prepare();
    EXPECT_EQ(one->UniqueRelationName(), QStringLiteral("ST_ROWS"));
    auto two =
        Query(QStringLiteral("select r.ID, v.A from ST_ROWS r join ST_VALUES v on v.ID = r.ID"));
    two->Prepare();
    EXPECT_EQ(two->UniqueRelationName(), QString());
}

TEST_F(Statements, RowsAffected) {
    struct Case {
        const char* sql;
        int rows;
    };
    // The cases share one transaction and run in order, each seeing the changes before it. The
    // inserted row has GRP 3, so it does not disturb the later deletes. A count of 0 means that
    // nothing matched, while -1 means that there is no count, as for a select.
    const Case cases[] = {
        {"update ST_ROWS set NAME = NAME where GRP = 1", 3},
        {"insert into ST_ROWS (ID, GRP) values (9, 3)", 1},
        {"delete from ST_ROWS where GRP = 2", 1},
        {"delete from ST_ROWS where GRP = 99", 0},
        {"select ID from ST_ROWS", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        auto q = Query(QString::fromLatin1(c.sql));
        EXPECT_EQ(q->RowsAffected(), -1); // not prepared
        q->ExecQuery();
        EXPECT_EQ(q->RowsAffected(), c.rows);
    }
}

// The output of a procedure behaves as a result of one row: ExecQuery makes it current, and the
// first Next reaches the end. With 2 and 3, S is the sum 5 and P the product 6.
TEST_F(Statements, ExecutableProcedureGivesOneRow) {
    auto q = Query(QStringLiteral("execute procedure ST_SUMA(:A, :B)"));
    q->ParamByName(QStringLiteral("A"))->SetAsLong(2);
    q->ParamByName(QStringLiteral("B"))->SetAsLong(3);
    q->ExecQuery();
    EXPECT_EQ(q->SQLType(), sstExecProcedure);
    ASSERT_FALSE(q->GetEOF());
    EXPECT_EQ(q->FieldByName(QStringLiteral("S"))->GetAsLong(), 5);
    EXPECT_EQ(q->FieldByName(QStringLiteral("P"))->GetAsLong(), 6);
    EXPECT_EQ(q->RecordCount(), 1);
    EXPECT_EQ(q->Next(), nullptr);
    EXPECT_TRUE(q->GetEOF());
}

TEST_F(Statements, FailedProcedureRunsOnce) {
    // Adding 0 reads the generator without moving it. Generators stand outside transaction
    // control, so a step made by the failing procedure stays visible after the error.
    const auto counter = [&] {
        return Scalar(QStringLiteral("select gen_id(ST_CALLS, 0) from RDB$DATABASE")).toInt();
    };
    const int before = counter();
    auto q = Query(QStringLiteral("execute procedure ST_FALLA(:A)"));
    q->ParamByName(QStringLiteral("A"))->SetAsLong(0);
    try {
        q->ExecQuery();
        FAIL() << "no error";
    } catch (const EIBInterBaseError& e) {
        EXPECT_EQ(e.FailedCall(), QStringLiteral("isc_dsql_execute2"));
        EXPECT_TRUE(e.Message().contains(QStringLiteral("divide by zero"))) << e.what();
    }
    EXPECT_EQ(counter(), before + 1); // the server ran it once, not again after the error
    EXPECT_FALSE(q->Open());
}

// Only :X in the header is a parameter. :V in the body names a local variable and must reach the
// server untouched, hence the count of 1; 21 doubled gives 42.
TEST_F(Statements, ExecuteBlockKeepsItsLocalVariables) {
    auto q = Query(QStringLiteral("execute block (X integer = :X) returns (Y integer) as\n"
                                  "declare V integer;\n"
                                  "begin V = :X * 2; Y = :V; suspend; end"));
    q->ParamByName(QStringLiteral("X"))->SetAsLong(21);
    EXPECT_EQ(q->Params()->Count(), 1);
    q->ExecQuery();
    EXPECT_EQ(q->FieldByName(QStringLiteral("Y"))->GetAsLong(), 42);
}

TEST_F(Statements, PlaceholdersWithoutParamCheck) {
    auto q = Query(QStringLiteral("select NAME from ST_ROWS where ID = ? or ID = ? order by ID"));
    // With the check off, question marks pass without GenerateParamNames. The names made for them
    // count from 1, while GetXSQLVAR counts from 0.
    q->ParamCheck = false;
    EXPECT_EQ(q->Params()->Names(), (QStringList{"F_1", "F_2"}));
    q->Params()->GetXSQLVAR(0)->SetAsLong(2);
    q->Params()->GetXSQLVAR(1)->SetAsLong(3);
    QStringList names;
    for (q->ExecQuery(); !q->GetEOF(); q->Next())
        names << q->GetFields(0)->GetAsString();
    EXPECT_EQ(names, (QStringList{"dos", "tres"}));
}

TEST_F(Statements, Plan) {
    auto q = Query(QStringLiteral("select NAME from ST_ROWS where ID = 2"));
    EXPECT_EQ(q->Plan(), QString());
    q->Prepare();
    // The server numbers the primary key indexes as it creates them, so a new key placed earlier
    // in the script can change this name, here and in the monitor test.
    EXPECT_EQ(q->Plan(), QStringLiteral("PLAN (ST_ROWS INDEX (RDB$PRIMARY2))"));
    auto insert = Query(QStringLiteral("insert into ST_ROWS (ID) values (8)"));
    insert->Prepare();
    EXPECT_EQ(insert->Plan(), QString());
}

TEST_F(Statements, FailedFetchClosesTheCursorAndMarksTheStatement) {
    // Row 1 gives 10 / -1; row 2 divides by 0, so the error comes from a fetch and not from the
    // execution.
    auto q = Query(QStringLiteral("select 10 / (ID - 2) from ST_ROWS order by ID"));
    q->ExecQuery(); // row 1 reads
    EXPECT_FALSE(q->Plan().isEmpty());
    const QString error = ErrorOf<EIBError>([&] { q->Next(); }); // row 2 divides by zero
    EXPECT_TRUE(error.contains(QStringLiteral("divide by zero"))) << error.toStdString();
    EXPECT_FALSE(q->Open());
    EXPECT_TRUE(q->Prepared());
    EXPECT_EQ(q->Plan(), QString()); // no server call while the failure stands
    EXPECT_EQ(q->RowsAffected(), -1);
    // Freeing the handle ends the failed state, so the new Prepare can give a plan again.
    q->FreeHandle();
    q->Prepare();
    EXPECT_FALSE(q->Plan().isEmpty());
}

TEST_F(Statements, Errors) {
    auto empty = Query(QString());
    EXPECT_EQ(ErrorOf<EIBError>([&] { empty->Prepare(); }), QStringLiteral("Empty query"));

    auto q = Query(QStringLiteral("select ID, NAME from ST_ROWS where ID = :ID"));
    EXPECT_EQ(ErrorOf<EIBError>([&] { q->ParamByName(QStringLiteral("NOPE")); }),
              QStringLiteral("Field \"NOPE\" not found"));
    q->ParamByName(QStringLiteral("ID"))->SetAsLong(1);
    q->ExecQuery();
    // Two columns make 0 and 1 the valid indexes, so 2 is the first one past the end.
    EXPECT_EQ(ErrorOf<EIBError>([&] { q->GetFields(2); }), QStringLiteral("Field \"2\" not found"));
    EXPECT_EQ(ErrorOf<EIBError>([&] { q->GetFields(-1); }),
              QStringLiteral("Field \"-1\" not found"));
    EXPECT_EQ(ErrorOf<EIBError>([&] { q->Current()->GetXSQLVAR(2); }),
              QStringLiteral("XSQLDA index out of range"));
    EXPECT_EQ(ErrorOf<EIBError>([&] { q->FieldByName(QStringLiteral("NOPE")); }),
              QStringLiteral("Field \"NOPE\" not found"));
    // A statement with an open cursor must be closed before it runs again.
    EXPECT_EQ(ErrorOf<EIBError>([&] { q->ExecQuery(); }), QStringLiteral("IBSQL Open"));
    EXPECT_EQ(ErrorOf<EIBError>([&] { q->FieldByName(QStringLiteral("ID"))->GetAsDateTime(); }),
              QStringLiteral("Invalid data conversion"));

    auto closed = Query(QStringLiteral("select ID from ST_ROWS"));
    db->Close();
    EXPECT_EQ(ErrorOf<EIBError>([&] { closed->Prepare(); }),
              QStringLiteral("Cannot perform operation -- DB is not open"));
}

// A handle is allocated before the server sees the text, so a failed prepare must also release it.
TEST_F(Statements, ServerErrorsLeaveTheStatementUnprepared) {
    auto q = Query(QStringLiteral("select NOPE from ST_ROWS"));
    try {
        q->Prepare();
        FAIL() << "no error";
    } catch (const EIBInterBaseError& e) {
        EXPECT_EQ(e.FailedCall(), QStringLiteral("isc_dsql_prepare"));
        EXPECT_TRUE(e.Message().contains(QStringLiteral("NOPE"))) << e.what();
    }
    EXPECT_FALSE(q->Prepared());
    EXPECT_FALSE(q->HasHandle());
}

TEST_F(Statements, StatementTypesThatAreNotPermitted) {
    auto q = Query(QStringLiteral("set transaction"));
    EXPECT_EQ(ErrorOf<EIBError>([&] { q->Prepare(); }), QStringLiteral("Not permitted"));
    // A refused statement type must leave no handle behind either.
    EXPECT_FALSE(q->HasHandle());
}

// One new text raises each event once and drops handle and cursor. Setting an equal text raises
// none, and the open cursor stays.
TEST_F(Statements, ChangingTheTextFreesTheHandle) {
    auto q = Query(QStringLiteral("select ID from ST_ROWS"));
    int changing = 0, changed = 0;
    q->OnSQLChanging = [&](QObject*) { ++changing; };
    q->OnSQLChanged = [&](QObject*) { ++changed; };
    q->ExecQuery();
    q->SQL()->SetText(QStringLiteral("select NAME from ST_ROWS where ID = 3"));
    EXPECT_EQ(changing, 1);
    EXPECT_EQ(changed, 1);
    EXPECT_FALSE(q->HasHandle());
    EXPECT_FALSE(q->Open()); // the dropped statement's cursor went with it
    q->ExecQuery();
    EXPECT_EQ(q->GetFields(0)->GetAsString(), QStringLiteral("tres"));

    TStringList same;
    same.SetText(q->SQL()->Text());
    q->SetSQL(same);
    EXPECT_EQ(changing, 1); // the same text changes nothing
    EXPECT_TRUE(q->Open());
}

TEST_F(Statements, ParsedStatementFilterChangesTheNextPrepare) {
    auto q = Query(QStringLiteral("select ID from ST_ROWS where GRP = 1 order by ID"));
    // Closes the statement after reading, since running it again while open would raise an error.
    const auto ids = [&] {
        QStringList read;
        for (q->ExecQuery(); !q->GetEOF(); q->Next())
            read << q->GetFields(0)->GetAsString();
        q->Close();
        return read;
    };
    EXPECT_EQ(ids(), (QStringList{"1", "2", "3"}));

    TVexParsedSQL* parsed = q->GetParsedSQL();
    ASSERT_TRUE(parsed->SetPartValue(0, QStringLiteral("F"), QStringLiteral("ID > :MINID"), false,
                                     nullptr));
    EXPECT_EQ(ids(), (QStringList{"1", "2", "3"})); // still prepared from the old text
    // The added condition does not free the handle by itself. Without this call the old statement
    // would run on, and MINID would not be among its parameters.
    q->FreeHandle();
    q->ParamByName(QStringLiteral("MINID"))->SetAsLong(1);
    EXPECT_EQ(ids(), (QStringList{"2", "3"}));
    // The added condition goes into the processed text, with its parameter turned into a question
    // mark, while SQL() keeps the text as it was set.
    EXPECT_TRUE(q->ProcessedSQL()->Text().contains(QStringLiteral("ID > ?")));
    EXPECT_EQ(q->SQL()->Text().trimmed(),
              QStringLiteral("select ID from ST_ROWS where GRP = 1 order by ID"));

    TStringList same;
    same.SetText(q->SQL()->Text());
    q->SetSQL(same);
    EXPECT_EQ(q->GetParsedSQL(), parsed); // the same text keeps the addition

    q->SQL()->SetText(QStringLiteral("select ID from ST_ROWS where GRP = 1 order by ID desc"));
    EXPECT_FALSE(q->GetParsedSQL()->Modified()); // another text drops it
    EXPECT_EQ(ids(), (QStringList{"3", "2", "1"}));
}

// A cursor lives within its transaction, but a prepared statement belongs to the connection, so
// after a commit it can run again without a new prepare.
TEST_F(Statements, TransactionEndClosesTheCursor) {
    auto q = Query(QStringLiteral("select ID from ST_ROWS"));
    q->ExecQuery();
    tr->Commit();
    EXPECT_FALSE(q->Open());
    EXPECT_TRUE(q->Prepared());
    tr->StartTransaction();
    q->ExecQuery(); // the prepared statement outlives the transaction
    EXPECT_EQ(q->GetFields(0)->GetAsLong(), 1);
}

// Unlike a commit, a disconnect ends the handle itself, so nothing stays prepared.
TEST_F(Statements, DisconnectFreesTheHandle) {
    auto q = Query(QStringLiteral("select ID from ST_ROWS"));
    q->ExecQuery();
    db->Close();
    EXPECT_FALSE(q->Open());
    EXPECT_FALSE(q->HasHandle());
    EXPECT_FALSE(q->Prepared());
}

TEST_F(Statements, TellsTheSQLMonitor) {
    QStringList texts;
    TIBSQLMonitorHook* hook = GetMonitorHook();
    hook->SetWriter([&](TTraceFlag, const QString& text) {
        // Cuts the heading that ends in a bracket and line break; the 3 skips those three
        // characters.
        texts << text.mid(text.indexOf(QStringLiteral("]\r\n")) + 3);
    });
    hook->SetEnabled(true);
    db->SetTraceFlags(AllTraceFlags);
    auto q = Query(QStringLiteral("select NAME from ST_ROWS where ID = :ID"));
    q->setObjectName(QStringLiteral("Q"));
    q->ParamByName(QStringLiteral("ID"))->SetAsLong(4);
    q->ExecQuery();
    q->Next();
    hook->SetEnabled(false);
    // The writer refers to the local list, so it must be removed before the test ends.
    hook->SetWriter({});
    const QString sql = QStringLiteral("select NAME from ST_ROWS where ID = :ID\r\n");
    // Fetch comes before Execute because ExecQuery reads the first row before it reports the
    // execution. The second fetch finds no more rows and adds SEOFReached.
    EXPECT_EQ(texts, (QStringList{"Q: [Prepare] " + sql +
                                      "\r\n  Plan: PLAN (ST_ROWS INDEX (RDB$PRIMARY2))",
                                  "Q: [Fetch] " + sql, "Q: [Execute] " + sql + "\r\n  ID = 4",
                                  "Q: [Fetch] " + sql + "\r\n  SEOFReached"}));
}

TEST_F(Statements, OwnerBindsTheStatement) {
    TIBSQL onDatabase(db.get());
    EXPECT_EQ(onDatabase.Database(), db.get());
    // A transaction as owner also brings its default database.
    TIBSQL onTransaction(tr.get());
    EXPECT_EQ(onTransaction.Transaction(), tr.get());
    EXPECT_EQ(onTransaction.Database(), db.get());
}

} // namespace
