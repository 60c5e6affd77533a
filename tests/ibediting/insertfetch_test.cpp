#include "fbaccess/IBDataSet.h"
#include "fbaccess/IBTable.h"
#include "platform/dataset/TFields.h"
#include "tests/ibediting/ibetest.h"

#include <algorithm>

namespace {

std::string Text(const QList<int>& ids) {
    QStringList texts;
    for (int id : ids)
        texts << QString::number(id);
    return texts.join(QLatin1Char(',')).toStdString();
}

// A new record posted while the select still has rows to give: the open cursor of the same
// transaction meets the new row on the server, and must not show it a second time.
class InsertWhileFetching : public IBETest {
protected:
    InsertWhileFetching() {
        ds.SetDatabase(db.get());
        ds.SetTransaction(tr.get());
        ds.SelectSQL()->SetText("select ID, TXT from IBE_FILAS order by ID");
        ds.InsertSQL()->SetText("insert into IBE_FILAS (ID, TXT) values (:ID, :TXT)");
        ds.RefreshSQL()->SetText("select ID, TXT from IBE_FILAS where ID = :ID");
    }
    QList<int> Walk() {
        QList<int> ids;
        for (ds.First(); !ds.Eof(); ds.Next())
            ids << ds.FieldByName("ID")->AsInteger();
        return ids;
    }

    TIBDataSet ds;
};

TEST_F(InsertWhileFetching, EveryRowShowsOnce) {
    struct Case {
        const char* name;
        bool append;
        bool filtered;
        bool cached;
    };
    const Case cases[] = {
        {"append", true, false, false},          {"insert on record 2", false, false, false},
        {"append, filtered", true, true, false}, {"insert, filtered", false, true, false},
        {"append, cached", true, false, true},   {"insert, cached, filtered", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ds.SetCachedUpdates(c.cached);
        ds.SetOnFilterRecord(
            [](TDataSet* d, bool& accept) { accept = d->FieldByName("ID")->AsInteger() != 7; });
        ds.SetFiltered(c.filtered);
        ds.Open();
        ASSERT_FALSE(ds.QSelect()->GetEOF()); // rows are left to fetch
        if (c.append) {
            ds.Append();
        } else {
            ds.SetRecNo(2);
            ds.Insert();
        }
        ds.FieldByName("ID")->SetAsInteger(16);
        ds.FieldByName("TXT")->SetAsString("nueva");
        ds.Post();
        const TBookmark added = ds.GetBookmark();

        QList<int> ids = Walk();
        QList<int> expected;
        for (int id = 1; id <= 16; ++id)
            if (!c.filtered || id != 7)
                expected << id;
        EXPECT_EQ(ids.size(), expected.size()) << Text(ids);
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids, expected);
        EXPECT_EQ(ds.RecordCount(), 16); // the cached rows: the filter does not count here
        ASSERT_TRUE(ds.BookmarkValid(added));
        ds.GotoBookmark(added);
        EXPECT_EQ(ds.FieldByName("TXT")->AsString(), "nueva");
        ds.Close(); // commits the transaction the open started
        ExecElsewhere("delete from IBE_FILAS where ID = 16");
    }
}

} // namespace
