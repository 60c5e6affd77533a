// The dataset protocol through the memory dataset: navigation, bookmarks, editing and the
// re-entrant uses the framework relies on.

#include "Probe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

// Walks the whole table to list ID in row order, then puts the cursor back by bookmark, so a test
// can call it between two steps. An empty table gives an empty bookmark, hence the check before
// GotoBookmark. Linked controls are disabled during the walk so that they do not follow each move.
QList<int> Ids(TDataSet& ds) {
    QList<int> ids;
    const TBookmark here = ds.GetBookmark();
    ds.DisableControls();
    for (ds.First(); !ds.Eof(); ds.Next())
        ids.append(ds.FieldByName(QStringLiteral("ID"))->AsInteger());
    if (!here.isEmpty())
        ds.GotoBookmark(here);
    ds.EnableControls();
    return ids;
}

// Appends and posts in one call; an amount that is left out goes in as null.
void AddRow(TDataSet& ds, int id, const QString& name, const QVariant& amount = Null()) {
    ds.AppendRecord({id, name, amount});
}

TEST(MemoryData, NavigationFlagsAndRecordNumbers) {
    // Three seeded rows have RecNo 1 to 3. A move past either end stops at the end record, and
    // MoveBy returns the distance really covered: from row 3, MoveBy(-10) reaches row 1 and gives
    // -2.
    ProbeTable t(3);
    t.Open();
    EXPECT_TRUE(t.Bof());
    EXPECT_FALSE(t.Eof());
    EXPECT_EQ(t.RecNo(), 1);
    EXPECT_EQ(t.RecordCount(), 3);
    t.Last();
    EXPECT_TRUE(t.Eof());
    EXPECT_EQ(t.RecNo(), 3);
    t.Next();
    EXPECT_EQ(t.RecNo(), 3); // stays on the last record
    EXPECT_EQ(t.MoveBy(-10), -2);
    EXPECT_TRUE(t.Bof());
    t.SetRecNo(2);
    EXPECT_EQ(t.FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("n2"));
    // A record number past the end is brought down to the last record, so 99 lands on 3 instead of
    // raising.
    t.SetRecNo(99);
    EXPECT_EQ(t.RecNo(), 3);
}

// A move whose record cannot be read (its calculated fields raise) leaves the dataset on
// the record it was on, and the next move starts from there.
TEST(MemoryData, AFailedMoveLeavesTheCursorOnItsRecord) {
    // Both directions aim at record 2, the one that cannot be read: step 1 starts from record 1
    // and step -1 from record 3.
    for (const int step : {1, -1}) {
        ProbeTable t(3);
        // Has to come before Open, because it gives the closed table persistent fields. The
        // calculated field is what makes reading a record run OnCalcFields.
        AddCalculatedField<TIntegerField>(t, QStringLiteral("CALC"));
        bool refuse = false;
        // Holds refuse by reference, so the test can make record 2 unreadable after the table has
        // opened normally and readable again later.
        t.OnCalcFields = [&](TDataSet* ds) {
            if (refuse && ds->FieldByName(QStringLiteral("ID"))->AsInteger() == 2)
                throw Exception(QStringLiteral("unreadable"));
        };
        t.Open();
        if (step < 0)
            t.Last();
        const int start = t.FieldByName(QStringLiteral("ID"))->AsInteger();
        refuse = true;
        EXPECT_THROW(t.MoveBy(step), Exception);
        EXPECT_EQ(t.FieldByName(QStringLiteral("ID"))->AsInteger(), start) << step;
        refuse = false;
        // Shows that the internal cursor was restored too, not just the visible record. Had it
        // stayed on record 2, this step would land on 3 going forward or on 1 going back.
        t.MoveBy(step);
        EXPECT_EQ(t.FieldByName(QStringLiteral("ID"))->AsInteger(), 2) << step;
    }
}

TEST(MemoryData, EmptyTableAndClosedTable) {
    // Covers two states without rows. While closed, reading a field raises; once open and empty,
    // the same read gives null, Bof and Eof are both true and RecNo is 0.
    ProbeTable t;
    EXPECT_TRUE(t.IsEmpty());
    EXPECT_THROW(t.FieldByName(QStringLiteral("ID"))->AsInteger(), EDatabaseError);
    t.Open();
    EXPECT_TRUE(t.IsEmpty());
    EXPECT_TRUE(t.Bof() && t.Eof());
    EXPECT_EQ(t.RecNo(), 0);
    EXPECT_TRUE(t.FieldByName(QStringLiteral("ID"))->IsNull());
    // Caught by hand instead of with EXPECT_THROW because the message is checked as well as the
    // class.
    try {
        t.Delete();
        FAIL() << "deleting from an empty dataset";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), SDataSetEmpty());
    }
    // Edit on an empty dataset starts an insert.
    t.Edit();
    EXPECT_EQ(t.State(), dsInsert);
}

TEST(MemoryData, CloseDiscardsTheRows) {
    // No rows are seeded here, so anything found after the second Open would have to be the row
    // added before Close.
    ProbeTable t;
    t.Open();
    AddRow(t, 1, QStringLiteral("a"));
    t.Close();
    t.Open();
    EXPECT_EQ(t.RecordCount(), 0);
}

TEST(MemoryData, InsertGoesBeforeTheCurrentRecordAppendAtTheEnd) {
    ProbeTable t(3);
    t.Open();
    // From 1, 2, 3 with the cursor on 2, the insert gives 1, 20, 2, 3 and leaves the cursor on the
    // new record, RecNo 2. The append ignores the cursor and lands at RecNo 5. Both pass fewer
    // values than there are fields, so AMOUNT stays unset.
    t.SetRecNo(2);
    t.InsertRecord({20, QStringLiteral("x")});
    EXPECT_EQ(t.RecNo(), 2);
    t.AppendRecord({40, QStringLiteral("y")});
    EXPECT_EQ(t.RecNo(), 5);
    EXPECT_EQ(Ids(t), (QList<int>{1, 20, 2, 3, 40}));
}

TEST(MemoryData, CancelledInsertReturnsToTheRecordItLeft) {
    ProbeTable t(3);
    t.Open();
    // RecNo counts from 1 and CurrentRow from 0, so record 2 is row 1, the place the pending
    // insert takes over until Cancel gives it back.
    t.SetRecNo(2);
    t.Insert();
    t.FieldByName(QStringLiteral("ID"))->SetAsInteger(7);
    EXPECT_EQ(t.CurrentRow(), 1); // the new record is shown at row 1
    t.Cancel();
    EXPECT_EQ(t.State(), dsBrowse);
    EXPECT_EQ(t.FieldByName(QStringLiteral("ID"))->AsInteger(), 2);
    EXPECT_EQ(t.RecordCount(), 3);
}

TEST(MemoryData, CancelledEditRestoresTheValuesAndOldValueShowsThem) {
    ProbeTable t(2);
    t.Open();
    t.Edit();
    TField* name = t.FieldByName(QStringLiteral("NAME"));
    name->SetAsString(QStringLiteral("changed"));
    // During an edit the field holds the new text while OldValue still gives the stored one, which
    // is what Cancel goes back to.
    EXPECT_EQ(name->OldValue().toString(), QStringLiteral("n1"));
    EXPECT_TRUE(t.Modified());
    t.Cancel();
    EXPECT_EQ(name->AsString(), QStringLiteral("n1"));
    EXPECT_FALSE(t.Modified());
}

TEST(MemoryData, DeletingMovesToTheNextRecordOrThePriorAtTheEnd) {
    ProbeTable t(3);
    t.Open();
    // Trace over 1, 2, 3: deleting 2 moves to 3; deleting 3, now the last, falls back to 1;
    // deleting 1 leaves the table empty.
    t.SetRecNo(2);
    t.Delete();
    EXPECT_EQ(t.FieldByName(QStringLiteral("ID"))->AsInteger(), 3);
    t.Delete();
    EXPECT_EQ(t.FieldByName(QStringLiteral("ID"))->AsInteger(), 1);
    t.Delete();
    EXPECT_TRUE(t.IsEmpty());
}

TEST(MemoryData, BookmarksSurviveInsertsDeletesAndSorts) {
    ProbeTable t(4);
    t.Open();
    t.SetRecNo(3);
    // Bookmarks are taken before the rows around them shift. They follow the record and not its
    // position, so 3 is still found after an insert, a delete and a reversed order.
    const TBookmark third = t.GetBookmark();
    t.SetRecNo(2);
    const TBookmark second = t.GetBookmark();
    t.First();
    t.InsertRecord({0, QStringLiteral("first")});
    t.SetRecNo(2); // the old record 1
    t.Delete();
    t.SortOnFields(QStringLiteral("ID"), true, true); // 4, 3, 2, 0
    t.GotoBookmark(third);
    EXPECT_EQ(t.FieldByName(QStringLiteral("ID"))->AsInteger(), 3);
    EXPECT_TRUE(t.BookmarkValid(second));
    EXPECT_EQ(t.CompareBookmarks(third, second), -1); // 3 now comes before 2
    t.GotoBookmark(second);
    t.Delete();
    EXPECT_FALSE(t.BookmarkValid(second));
    // A bookmark of a deleted record does not slide to a neighbour: BookmarkValid answers false
    // and GotoBookmark raises.
    try {
        t.GotoBookmark(second);
        FAIL() << "a deleted record's bookmark";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), SRecordNotFound());
    }
}

// Thousands of inserts at the cursor, appends and deletes at random places, then a filter
// and a sort: the row order, RecNo, RecordCount, row reads and bookmarks always agree with
// a plain list of the identities.
TEST(MemoryData, RowsAndBookmarksFollowManyInsertsAndDeletes) {
    ProbeTable t;
    t.Open();
    TField* id = t.FieldByName(QStringLiteral("ID"));
    std::vector<int> model; // identities in row order
    // The fixed seed gives the same run every time. The raw generator is used with the remainder
    // operator because the standard fixes its sequence, while the results of its distribution
    // classes differ between libraries.
    std::mt19937 random(11);
    // Compares the row count, then reads every seventh row in place. While the scope lives, id
    // reads from that row instead of the current record, so the cursor is not moved. An ASSERT
    // that fails here ends the lambda, not the test around it.
    const auto expectRows = [&](const std::vector<int>& rows) {
        ASSERT_EQ(t.RecordCount(), static_cast<int>(rows.size()));
        for (int row = 0; row < static_cast<int>(rows.size()); row += 7) {
            const TRowScope scope(&t, row);
            ASSERT_TRUE(scope.Valid());
            ASSERT_EQ(id->AsInteger(), rows[static_cast<std::size_t>(row)]) << "row " << row;
        }
    };
    // Gives the zero-based position of an identity in the list. A missing one gives the list's
    // size, which matches no valid row.
    const auto rowOf = [](const std::vector<int>& rows, int key) {
        return static_cast<int>(std::find(rows.begin(), rows.end(), key) - rows.begin());
    };
    int nextId = 1;
    for (int step = 0; step < 9000; ++step) {
        // Out of ten values, 0 to 3 insert, 4 and 5 append, 6 to 8 delete and 9 changes nothing.
        // With an empty list the insert values fall through to the append branch. The net gain is
        // about 0.3 rows a step, so 9000 steps leave roughly 2700.
        const unsigned kind = random() % 10;
        if (kind < 4 && !model.empty()) { // insert before a random record
            t.SetRecNo(static_cast<int>(random() % model.size()) + 1);
            // The new record takes the place of the one under the cursor, so this zero-based
            // position, read before Insert, is also where the list must grow.
            const int at = t.RecNo() - 1;
            t.Insert();
            id->SetAsInteger(nextId);
            t.Post();
            model.insert(model.begin() + at, nextId++);
        } else if (kind < 6) {
            t.AppendRecord({nextId});
            model.push_back(nextId++);
        } else if (kind < 9 && !model.empty()) {
            // About a third of the deletes are forced onto the first row, so the front edge is hit
            // often and not just by chance.
            const int at = random() % 3 == 0 ? 0 : static_cast<int>(random() % model.size());
            t.SetRecNo(at + 1);
            t.Delete();
            model.erase(model.begin() + at);
        }
        ASSERT_EQ(t.RecordCount(), static_cast<int>(model.size()));
        if (!model.empty()) {
            // After an insert or append the cursor is on the new record, after a delete on a
            // neighbour. Whichever it is, its RecNo must equal its place in the list plus one.
            ASSERT_EQ(t.RecNo(), rowOf(model, id->AsInteger()) + 1) << "step " << step;
        }
        // Runs at steps 999, 1999 and so on up to 8999. A full comparison at each step would be
        // slow.
        if (step % 1000 == 999)
            expectRows(model);
    }
    ASSERT_GT(model.size(), 2000u); // enough records for several levels of the index

    // Bookmarks of records spread over the table, through a filter and a sort.
    std::vector<std::pair<int, TBookmark>> marks;
    // Takes nine or more evenly spaced records: 2700 rows give a stride of 300 and marks at 0, 300
    // up to 2400. The size check above also keeps the stride from being zero.
    for (std::size_t i = 0; i < model.size(); i += model.size() / 9) {
        t.SetRecNo(static_cast<int>(i) + 1);
        marks.emplace_back(model[i], t.GetBookmark());
    }
    t.SetOnFilterRecord([](TDataSet* ds, bool& accept) {
        accept = ds->FieldByName(QStringLiteral("ID"))->AsInteger() % 2 == 0;
    });
    t.SetFiltered(true);
    std::vector<int> even;
    // Copying keeps the row order, so the filtered table is first compared unsorted.
    std::copy_if(model.begin(), model.end(), std::back_inserter(even),
                 [](int key) { return key % 2 == 0; });
    expectRows(even);
    t.SortOnFields(QStringLiteral("ID"), true, true);
    // Sorting through reverse iterators gives descending order, the order SortOnFields has just
    // put the table in.
    std::sort(even.rbegin(), even.rend());
    expectRows(even);
    for (const auto& [key, mark] : marks) {
        // A record hidden by the filter counts as having no valid bookmark, although it is still
        // stored; just the even identities can be visited.
        ASSERT_EQ(t.BookmarkValid(mark), key % 2 == 0) << key;
        if (key % 2 != 0)
            continue;
        t.GotoBookmark(mark);
        EXPECT_EQ(id->AsInteger(), key);
        EXPECT_EQ(t.RecNo(), rowOf(even, key) + 1);
    }
    for (std::size_t i = 1; i < marks.size(); ++i) {
        const auto& [a, markA] = marks[i - 1];
        const auto& [b, markB] = marks[i];
        if (a % 2 == 0 && b % 2 == 0) {
            // The marks were taken in the order before the sort, so the expected sign comes from
            // the places in the sorted list. Identities are distinct, so 0 cannot occur.
            EXPECT_EQ(t.CompareBookmarks(markA, markB), rowOf(even, a) < rowOf(even, b) ? -1 : 1);
        }
    }
    // The sort was made while half the records were hidden, yet the odd ones come back in their
    // sorted places, so the whole list must be in descending order.
    t.SetFiltered(false);
    std::sort(model.rbegin(), model.rend());
    expectRows(model);
}

TEST(MemoryData, NoBookmarkWithoutACurrentRecord) {
    ProbeTable t(1);
    t.Open();
    // Two situations without a stored current record: an insert not yet posted, and a table whose
    // last row has been deleted. Both give an empty bookmark, not an error.
    t.Insert();
    EXPECT_TRUE(t.GetBookmark().isEmpty());
    t.Cancel();
    t.Delete();
    EXPECT_TRUE(t.GetBookmark().isEmpty());
}

TEST(MemoryData, StringsOf1024CharactersAndMemos) {
    TRxMemoryData t;
    t.FieldDefs().Add(QStringLiteral("CODE"), ftString, 1024);
    t.FieldDefs().Add(QStringLiteral("NOTES"), ftMemo);
    t.Open();
    // The string is exactly as long as the field; the three extra characters appended below must
    // be cut off. The memo has 70001 characters, more than a 16-bit length can hold, and ends in
    // one outside ASCII.
    const QString code(1024, QLatin1Char('c'));
    const QString notes = QString(70000, QLatin1Char('m')) + QStringLiteral("ñ");
    t.AppendRecord({code + QStringLiteral("cut"), notes});
    EXPECT_EQ(t.FieldByName(QStringLiteral("CODE"))->AsString(), code);
    EXPECT_EQ(t.FieldByName(QStringLiteral("NOTES"))->AsString(), notes);
    EXPECT_TRUE(qobject_cast<TMemoField*>(t.FieldByName(QStringLiteral("NOTES"))));
}

TEST(MemoryData, PersistentFieldsDefineTheTable) {
    TRxMemoryData t;
    // No field definitions are added: the two fields attached here supply the structure when the
    // table opens. The size of 4 is what cuts ABCDEF to ABCD.
    auto* code = new TStringField(&t);
    code->SetFieldName(QStringLiteral("CODE"));
    code->SetSize(4);
    code->SetDataSet(&t);
    auto* qty = new TIntegerField(&t);
    qty->SetFieldName(QStringLiteral("QTY"));
    qty->SetDataSet(&t);
    t.Open();
    t.AppendRecord({QStringLiteral("ABCDEF"), 3});
    EXPECT_EQ(code->AsString(), QStringLiteral("ABCD"));
    EXPECT_EQ(qty->AsInteger(), 3);
    t.Close();
    EXPECT_EQ(t.FieldCount(), 2); // persistent fields stay after closing
}

TEST(MemoryData, CopyStructureAndLoadFromDataSet) {
    ProbeTable source(4);
    source.Open();
    source.SetRecNo(3);
    TRxMemoryData copy;
    // Brings over the three definitions with their sizes but no rows, which come later from
    // LoadFromDataSet.
    copy.CopyStructure(&source);
    ASSERT_EQ(copy.FieldDefs().Count(), 3);
    EXPECT_EQ(copy.FieldDefs()[1]->Size(), 20);
    copy.Open();
    copy.SetOnFilterRecord([](TDataSet* ds, bool& accept) {
        accept = ds->FieldByName(QStringLiteral("ID"))->AsInteger() != 2;
    });
    copy.SetFiltered(true);
    // The filter hides record 2 but does not keep it from being loaded: four rows are added, three
    // are listed, and all four show once the filter is off.
    EXPECT_EQ(copy.LoadFromDataSet(&source), 4);
    EXPECT_EQ(source.RecNo(), 3); // the source's cursor stays
    EXPECT_EQ(Ids(copy), (QList<int>{1, 3, 4}));
    copy.SetFiltered(false);
    EXPECT_EQ(copy.RecordCount(), 4);
    EXPECT_THROW(copy.LoadFromDataSet(&copy), EDatabaseError);
}

// --- re-entrancy ---

// A record added in one call is added whole or not at all: the next move must not post
// what was left of it.
TEST(MemoryData, AppendRecordAndInsertRecordAddAllOrNothing) {
    // The first two cases fail while values are assigned, as AMOUNT cannot take text that is no
    // number. The third assigns well and fails on posting, because the required NAME is missing.
    struct Case {
        const char* name;
        bool append;
        QVariantList values;
    };
    const Case cases[] = {
        {"AppendRefusedValue", true, {4, QStringLiteral("d"), QStringLiteral("no number")}},
        {"InsertRefusedValue", false, {4, QStringLiteral("d"), QStringLiteral("no number")}},
        {"AppendMissingRequired", true, {4}},
    };
    for (const Case& c : cases) {
        ProbeTable t(3);
        t.Open();
        t.FieldByName(QStringLiteral("NAME"))->SetRequired(true);
        t.SetRecNo(2);
        EXPECT_THROW(c.append ? t.AppendRecord(c.values) : t.InsertRecord(c.values), Exception)
            << c.name;
        EXPECT_EQ(t.State(), dsBrowse) << c.name;
        EXPECT_EQ(t.FieldByName(QStringLiteral("ID"))->AsInteger(), 2) << c.name;
        // If the failed record were still pending, this move would try to post it, and 4 could
        // turn up in the list.
        t.Next();
        EXPECT_EQ(Ids(t), (QList<int>{1, 2, 3})) << c.name;
    }
}

TEST(MemoryData, PostInsideOnNewRecord) {
    LinkedTable t;
    t.table.SetRecNo(2);
    t.log.clear();
    // Replaces the handler LogEvents had installed, so it has to write its own name into the log.
    t.table.OnNewRecord = [&](TDataSet* ds) {
        t.log.push_back("OnNewRecord");
        ds->FieldByName(QStringLiteral("ID"))->SetAsInteger(99);
        ds->Post();
    };
    t.table.Insert();
    EXPECT_EQ(t.table.State(), dsBrowse);
    EXPECT_EQ(t.Id(), 99);
    // The inner Post runs to its end inside OnNewRecord, giving the first DataSetChanged and
    // AfterPost. The outer Insert then finishes with its own DataSetChanged, AfterInsert and
    // AfterScroll, although the dataset is already browsing.
    EXPECT_EQ(t.log, (Log{"CheckBrowseMode", "BeforeInsert", "BeforeScroll", "EditingChanged(1)",
                          "OnNewRecord", "RecordChanged(ID)", "UpdateData", "CheckBrowseMode",
                          "BeforePost", "EditingChanged(0)", "DataSetChanged", "AfterPost",
                          "DataSetChanged", "AfterInsert", "AfterScroll"}));
    EXPECT_EQ(Ids(t.table), (QList<int>{1, 99, 2, 3}));
}

TEST(MemoryData, FailingOnNewRecordCancelsTheInsert) {
    ProbeTable t(2);
    t.Open();
    // The exception reaches the caller, but the half-started insert is dropped first: the table is
    // back in browse state on record 1 with two rows.
    t.OnNewRecord = [](TDataSet*) { throw Exception(QStringLiteral("no")); };
    EXPECT_THROW(t.Insert(), Exception);
    EXPECT_EQ(t.State(), dsBrowse);
    EXPECT_EQ(t.RecordCount(), 2);
    EXPECT_EQ(t.FieldByName(QStringLiteral("ID"))->AsInteger(), 1);
}

TEST(MemoryData, CloseAndReopenInsidePost) {
    ProbeTable t(3);
    t.Open();
    int afterPost = 0;
    // Closing throws away the rows and the edit, and opening seeds them afresh. Post still has to
    // return normally with the new opening intact, the cursor on record 1 and Next leading to 2.
    t.AfterPost = [&](TDataSet* ds) {
        ++afterPost;
        ds->Close();
        ds->Open();
    };
    t.Edit();
    t.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("x"));
    t.Post();
    EXPECT_EQ(afterPost, 1);
    EXPECT_EQ(t.State(), dsBrowse);
    EXPECT_EQ(t.RecordCount(), 3); // the seeded rows of the new open
    t.Next();
    EXPECT_EQ(t.FieldByName(QStringLiteral("ID"))->AsInteger(), 2);
}

TEST(MemoryData, BeforePostThatClosesEndsThePostQuietly) {
    ProbeTable t(1);
    t.Open();
    // The record being posted is gone when BeforePost returns, so Post has to notice and stop
    // without raising.
    t.BeforePost = [](TDataSet* ds) { ds->Close(); };
    t.Edit();
    t.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("x"));
    EXPECT_NO_THROW(t.Post());
    EXPECT_FALSE(t.Active());
}

TEST(MemoryData, CloseAndReopenInsideInsert) {
    // Declared before the table, so it is destroyed after it and the event handlers never hold a
    // pointer to a dead log.
    Log log;
    ProbeTable t(3);
    t.Open();
    LogEvents(&t, &log);
    t.OnNewRecord = [&](TDataSet* ds) {
        log.push_back("OnNewRecord");
        ds->Close();
        ds->Open();
    };
    t.SetRecNo(2);
    log.clear();
    t.Insert();
    EXPECT_EQ(t.State(), dsBrowse);
    EXPECT_EQ(t.RecordCount(), 3);
    // The close in the handler abandons the insert. The first AfterScroll belongs to the
    // reopening; AfterInsert and the last AfterScroll come from the outer Insert, which still
    // completes its events.
    EXPECT_EQ(log, (Log{"BeforeInsert", "BeforeScroll", "OnNewRecord", "BeforeClose", "AfterClose",
                        "BeforeOpen", "AfterOpen", "AfterScroll", "AfterInsert", "AfterScroll"}));
    t.Last();
    EXPECT_EQ(t.FieldByName(QStringLiteral("ID"))->AsInteger(), 3);
}

// The framework numbers a line between its neighbours by reading the previous record in
// BeforeInsert; the new record still goes before the record the user was on.
TEST(MemoryData, NavigationInsideBeforeInsert) {
    ProbeTable t(3);
    t.Open();
    t.SetRecNo(3);
    int previous = 0;
    // Goes from 3 to 2, notes the identity and returns to 3. The insert position must be taken
    // after this handler, from a cursor that is back on 3, so 25 lands between 2 and 3.
    t.BeforeInsert = [&](TDataSet* ds) {
        ds->Prior();
        previous = ds->FieldByName(QStringLiteral("ID"))->AsInteger();
        ds->Next();
    };
    t.Insert();
    t.FieldByName(QStringLiteral("ID"))->SetAsInteger(25);
    t.Post();
    EXPECT_EQ(previous, 2);
    EXPECT_EQ(Ids(t), (QList<int>{1, 2, 25, 3}));
}

TEST(MemoryData, PostErrorHandlerCanRetryAbortOrFail) {
    struct Case {
        TDataAction action;
        const char* expected; // what Post raised ("" none)
    };
    for (const Case& c : {Case{daRetry, ""}, Case{daAbort, "Operation aborted"},
                          Case{daFail, "Field 'NAME' must have a value"}}) {
        ProbeTable t(1);
        t.Open();
        t.FieldByName(QStringLiteral("NAME"))->SetRequired(true);
        // Fills in the missing name before choosing the action, so a retry can succeed. Abort and
        // fail raise even though the value is now there, and both leave the record in insert
        // state.
        t.OnPostError = [&](TDataSet* ds, const Exception&, TDataAction& action) {
            ds->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("fixed"));
            action = c.action;
        };
        t.Append();
        t.FieldByName(QStringLiteral("ID"))->SetAsInteger(2);
        QString raised;
        try {
            t.Post();
        } catch (const Exception& e) {
            raised = e.Message();
        }
        EXPECT_EQ(raised, QString::fromLatin1(c.expected)) << c.action;
        EXPECT_EQ(t.State(), c.action == daRetry ? dsBrowse : dsInsert) << c.action;
    }
}

TEST(MemoryData, ReadOnlyDatasetRefusesEditing) {
    class ReadOnlyTable : public ProbeTable {
    public:
        using ProbeTable::ProbeTable;

    protected:
        bool GetCanModify() const override { return false; }
    };
    // The seeded row gets in because opening writes straight to the storage, past GetCanModify. It
    // is needed so that Delete is refused for being read-only and not for an empty table.
    ReadOnlyTable t(1);
    t.Open();
    EXPECT_THROW(t.Edit(), EDatabaseError);
    EXPECT_THROW(t.Append(), EDatabaseError);
    EXPECT_THROW(t.Delete(), EDatabaseError);
    EXPECT_EQ(t.State(), dsBrowse);
}

TEST(MemoryData, WritingOutsideEditingRaises) {
    ProbeTable t(1);
    t.Open();
    // Assigning a field does not start an edit by itself; without Edit or Insert first it raises.
    try {
        t.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("x"));
        FAIL() << "a write in browse state";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), SNotEditing());
    }
}

} // namespace
