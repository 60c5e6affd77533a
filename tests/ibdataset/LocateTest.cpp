// Locate and Lookup over the cache, the master link and the generator.

#include "base/variants.h"
#include "platform/dataset/TDataSource.h"
#include "tests/ibdataset/ibdtest.h"

namespace {

using Searching = IbdTest;

// Reads the ID of the current record, which the tests use to tell where the cursor stands. The
// filter handler further down calls it too, for the record being judged.
int Id(TDataSet* ds) {
    return ds->FieldByName(QStringLiteral("ID"))->AsInteger();
}

TEST_F(Searching, LocateByKeysAndOptions) {
    auto ds = Open(QStringLiteral("select ID, NAME, CITY, AMOUNT from IBD_NAMES order by ID"));
    // Row 2 is "pablo", row 3 "Ñandú" and row 4 "Paula". The partial key "Pa" therefore passes
    // over row 2 because of its case and finds 4, while ignoring case makes "pa" stop at 2. Keys
    // are converted to the field's type where possible, so the text "2" finds ID 2.
    struct Case {
        const char* fields;
        QVariant keys;
        TLocateOptions options;
        int id; // 0: not found
    } cases[] = {
        {"NAME", QStringLiteral("pablo"), {}, 2},
        {"NAME", QStringLiteral("Pablo"), {}, 0},
        {"NAME", QStringLiteral("PABLO"), loCaseInsensitive, 2},
        {"NAME", QStringLiteral("Pa"), loPartialKey, 4},
        {"NAME", QStringLiteral("pa"), loPartialKey | loCaseInsensitive, 2},
        {"NAME", QStringLiteral("ñan"), loPartialKey | loCaseInsensitive, 3},
        {"NAME", QStringLiteral("Pedr"), {}, 0},
        {"CITY", Null(), {}, 3},
        {"CITY;NAME", QStringLiteral("Málaga"), {}, 0}, // NAME compared with Null
        {"CITY;NAME", QVariantList{QStringLiteral("Málaga"), QStringLiteral("Paula")}, {}, 4},
        {"AMOUNT", 30.25, {}, 3},
        {"AMOUNT", 20, {}, 2},
        {"ID", QStringLiteral("2"), {}, 2},
        {"ID", QStringLiteral("two"), {}, 0}, // no conversion: no match, no error
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            QStringLiteral("%1 %2").arg(QLatin1String(c.fields), VarToStr(c.keys)).toStdString());
        ds->Last(); // a miss leaves the cursor where it was
        EXPECT_EQ(ds->Locate(QLatin1String(c.fields), c.keys, c.options), c.id != 0);
        // The search starts from the last row, so finding 2 or 3 shows that Locate looks at the
        // whole set and not just forward. A match on row 4 leaves the cursor where a miss would,
        // which is why the return value is checked as well.
        EXPECT_EQ(Id(ds.get()), c.id != 0 ? c.id : 4);
    }
}

TEST_F(Searching, LocateMovesOnceAndAMissDoesNotMove) {
    auto ds = Open(QStringLiteral("select ID, NAME from IBD_NAMES order by ID"));
    int scrolls = 0;
    // The handler is set after Open, so scrolling done by the opening is not counted. Passing over
    // the rows before "Paula" must not raise the event either.
    ds->AfterScroll = [&](TDataSet*) { ++scrolls; };
    EXPECT_TRUE(ds->Locate(QStringLiteral("NAME"), QStringLiteral("Paula")));
    EXPECT_EQ(scrolls, 1);
    EXPECT_FALSE(ds->Locate(QStringLiteral("NAME"), QStringLiteral("Nadie")));
    EXPECT_EQ(scrolls, 1);
    EXPECT_EQ(Id(ds.get()), 4);
}

TEST_F(Searching, LocateThroughTheDBKey) {
    auto ds = Open(
        QStringLiteral("select rdb$db_key as IB_INTERNAL_DBKEY, ID from IBD_NAMES order by ID"));
    // Takes the key of the third record, then goes back to the first, so that Locate has to move
    // to succeed.
    ds->SetRecNo(3);
    const QString key = ds->DBKeyHex();
    ds->First();
    EXPECT_TRUE(ds->Locate(QStringLiteral("IB_INTERNAL_DBKEY"), key));
    EXPECT_EQ(Id(ds.get()), 3);
    ds->First();
    EXPECT_FALSE(ds->Locate(QStringLiteral("IB_INTERNAL_DBKEY"), QStringLiteral("00")));
    EXPECT_EQ(Id(ds.get()), 1);
    // Lookup finds rows the same way, and stays where it was.
    EXPECT_EQ(ds->Lookup(QStringLiteral("IB_INTERNAL_DBKEY"), key, QStringLiteral("ID")),
              QVariant(3));
    EXPECT_TRUE(VarIsNull(ds->Lookup(QStringLiteral("IB_INTERNAL_DBKEY"), QStringLiteral("00"),
                                     QStringLiteral("ID"))));
    EXPECT_EQ(Id(ds.get()), 1);
}

TEST_F(Searching, LocateInAFilteredDataSetSeesOnlyWhatTheFilterShows) {
    auto ds = Open(QStringLiteral("select ID, CITY from IBD_NAMES order by ID"));
    // With ID 1 hidden, the first visible record from Málaga is ID 4.
    ds->SetOnFilterRecord([](TDataSet* d, bool& accept) { accept = Id(d) != 1; });
    ds->SetFiltered(true);
    EXPECT_TRUE(ds->Locate(QStringLiteral("CITY"), QStringLiteral("Málaga")));
    EXPECT_EQ(Id(ds.get()), 4);
}

TEST_F(Searching, LookupGivesTheValuesAndKeepsTheCursor) {
    auto ds = Open(QStringLiteral("select ID, NAME, CITY from IBD_NAMES order by ID"));
    // Puts the cursor on the second record, which neither lookup returns, so a cursor that moved
    // or was reset to the start would be noticed.
    ds->Next();
    EXPECT_EQ(ds->Lookup(QStringLiteral("NAME"), QStringLiteral("Ñandú"), QStringLiteral("ID")),
              QVariant(3));
    // Several result fields give a list in the order asked for, a single one gives the bare value.
    // No match gives Null and no error.
    EXPECT_EQ(ds->Lookup(QStringLiteral("ID"), 4, QStringLiteral("NAME;CITY")),
              QVariant(QVariantList{QStringLiteral("Paula"), QStringLiteral("Málaga")}));
    EXPECT_TRUE(VarIsNull(ds->Lookup(QStringLiteral("ID"), 9, QStringLiteral("NAME"))));
    EXPECT_EQ(Id(ds.get()), 2);
}

TEST_F(Searching, TheDetailFollowsItsMaster) {
    // The nullif turns the third master's key into null, to test a link without a value.
    auto master =
        Open(QStringLiteral("select ID, nullif(ID, 3) as MASTER_ID from IBD_MASTER order by ID"));
    TDataSource source;
    source.SetDataSet(master.get());
    // The parameter takes its value from the master field of the same name. "is not distinct from"
    // treats two nulls as equal; with "=" the null master would find no detail rows at all.
    auto detail = Query(QStringLiteral(
        "select TXT from IBD_DETAIL where MASTER_ID is not distinct from :MASTER_ID order by ID"));
    detail->SetDataSource(&source);
    detail->Open();
    // Walks the detail from its first row on each call. The test never reopens the detail itself,
    // so the rows it sees change only because the master moved.
    const auto texts = [&] {
        QStringList t;
        for (detail->First(); !detail->Eof(); detail->Next())
            t << detail->FieldByName(QStringLiteral("TXT"))->AsString();
        return t;
    };
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("a1"), QStringLiteral("a2")}));
    master->Next();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("b1")});
    master->Next(); // a null master value sends a null parameter
    EXPECT_EQ(texts(), QStringList{QStringLiteral("sin cabecera")});
    master->First();
    EXPECT_EQ(texts().size(), 2);
}

TEST_F(Searching, ADataSourceThatLeadsBackIsRefused) {
    auto a = Query(QStringLiteral("select ID from IBD_MASTER"));
    auto b = Query(QStringLiteral("select ID from IBD_MASTER"));
    TDataSource sourceA, sourceB;
    sourceA.SetDataSet(a.get());
    sourceB.SetDataSet(b.get());
    // Now b follows a. Letting a follow b would close the loop, and letting a follow its own
    // source is the shortest loop.
    b->SetDataSource(&sourceA);
    EXPECT_EQ(ErrorOf([&] { a->SetDataSource(&sourceB); }),
              QStringLiteral("Circular references not permitted"));
    EXPECT_EQ(ErrorOf([&] { a->SetDataSource(&sourceA); }),
              QStringLiteral("Circular references not permitted"));
    // A refused assignment leaves the dataset without a data source, not half linked.
    EXPECT_EQ(a->GetDataSource(), nullptr);
}

TEST_F(Searching, GeneratorStatementsAndIncrements) {
    auto ds = Open(QStringLiteral("select ID, NAME from IBD_NAMES where ID = 1"));
    TIBGenerator* gen = ds->GeneratorField();
    EXPECT_EQ(gen->Increment(), 1);
    EXPECT_EQ(gen->ApplyOnEvent(), gaeOnNewRecord);
    gen->SetGenerator(QStringLiteral("G"));
    gen->SetIncrement(5);
    // Only the text of the statement is checked. The column is called ID although SetField has not
    // been called yet.
    EXPECT_EQ(gen->NextValueSQL(), QStringLiteral("Select Gen_ID(G,5) as ID From RDB$Database"));
    EXPECT_EQ(ErrorOf([&] { gen->SetIncrement(-1); }),
              QStringLiteral("A Generator Increment cannot be negative"));
    // The refused -1 left the earlier increment in place.
    EXPECT_EQ(gen->Increment(), 5);

    gen->SetGenerator(QStringLiteral("IBD_GEN"));
    // The starting value depends on earlier use of the generator, so only differences from the
    // first value are checked.
    const qint64 first = gen->GetNextValue(db.get(), tr.get());
    EXPECT_EQ(gen->GetNextValue(db.get(), tr.get()), first + 5);
    // An increment of 0 reads the generator's current value without advancing it.
    gen->SetIncrement(0);
    EXPECT_EQ(gen->GetNextValue(db.get(), tr.get()), first + 5);
    EXPECT_EQ(ErrorOf([&] { gen->GetNextValue(nullptr, tr.get()); }),
              QStringLiteral("Cannot set database"));
    EXPECT_EQ(ErrorOf([&] { gen->GetNextValue(db.get(), nullptr); }),
              QStringLiteral("Cannot set transaction"));
    // Apply does nothing without a field name or on a field that has a value.
    gen->Apply();
    // The first Apply stopped for want of a field name. Now the name is set, but the record
    // already has ID 1, so the second one must leave it alone.
    gen->SetField(QStringLiteral("ID"));
    gen->Apply();
    EXPECT_EQ(ds->FieldByName(QStringLiteral("ID"))->AsInteger(), 1);
}

TEST_F(Searching, OneUpdateObjectServesOneDataSet) {
    // The least an update object needs: it remembers which dataset it was given and applies
    // nothing. That makes both sides of the link visible to the test.
    struct Updater : TIBDataSetUpdateObject {
        TDataSet* ds = nullptr;
        TDataSet* GetDataSet() const override { return ds; }
        void SetDataSet(TDataSet* d) override { ds = d; }
        void Apply(TUpdateKind, TRecordBuffer) override {}
        TStringList* GetSQL(TUpdateKind) override { return RefreshSQL(); }
    } updater;
    auto a = Query(QStringLiteral("select ID from IBD_MASTER"));
    auto b = Query(QStringLiteral("select ID from IBD_MASTER"));
    a->SetUpdateObject(&updater);
    EXPECT_EQ(updater.ds, a.get());
    // Handing the object to b takes it away from a, so the two datasets can't both believe they
    // own the link.
    b->SetUpdateObject(&updater);
    EXPECT_EQ(updater.ds, b.get());
    EXPECT_EQ(a->UpdateObject(), nullptr);
    b->SetUpdateObject(nullptr);
    EXPECT_EQ(updater.ds, nullptr);
}

} // namespace
