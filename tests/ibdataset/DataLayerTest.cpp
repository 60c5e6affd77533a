// The data layer's parts that sit on the dataset: the database-bound parse node and the
// dictionary a dataset owns.

#include "data/parserobjects.h"
#include "data/vexdbdic.h"
#include "fbaccess/IBQuery.h"
#include "tests/ibdataset/ibdtest.h"

#include <QPointer>

namespace {

using DataLayer = IbdTest;

// Builds the node against a fresh, empty list and hands back the text of the exception, so a count
// other than 0 afterwards can only come from this one attempt.
QString CreateError(QObject* object) {
    TParserOwnerList owner;
    const QString message = ErrorOf([&] { NewParserObject<TParserIBDBObject>(owner, object); });
    EXPECT_EQ(owner.Count(), 0) << "a node that failed to build joined its list";
    return message;
}

// The checks build on each other: most steps repair just what the message before complained about
// and try the same object again, so the statements can't be reordered freely.
TEST_F(DataLayer, ParserIBDBObjectRefusesWhatItCannotUse) {
    const QString prefix = QStringLiteral("TParserIBDBObject.Create: aIBDBObject ");
    TIBDatabase idle;
    TIBTransaction loose;
    EXPECT_EQ(CreateError(nullptr), prefix + QStringLiteral("is not assigned"));
    EXPECT_EQ(CreateError(&idle),
              prefix + QStringLiteral("(IBDatabase) has no default transaction"));
    // With a default transaction set, the same database gets past the first check and is stopped
    // by the next, because it was never opened.
    idle.SetDefaultTransaction(&loose);
    EXPECT_EQ(CreateError(&idle), prefix + QStringLiteral("(IBDatabase) is not connected"));
    TIBTransaction noDatabase;
    EXPECT_EQ(CreateError(&noDatabase),
              prefix + QStringLiteral("(IBTransaction) has no database assigned"));
    loose.SetDefaultDatabase(&idle);
    EXPECT_EQ(CreateError(&loose),
              prefix + QStringLiteral("(IBTransaction), the default database is not connected"));

    TIBQuery query;
    EXPECT_EQ(CreateError(&query), prefix + QStringLiteral("(IBQuery) has no database assigned"));
    TIBDatabase other;
    // This database is closed as well, yet the expected message is about the transaction: a
    // missing transaction is reported before a closed connection.
    query.SetDatabase(&other);
    EXPECT_EQ(CreateError(&query),
              prefix + QStringLiteral("(IBQuery) has no transaction assigned"));
    query.SetTransaction(&noDatabase);
    EXPECT_EQ(CreateError(&query),
              prefix + QStringLiteral("(IBQuery), the database is not connected"));
    QObject plain;
    EXPECT_EQ(CreateError(&plain), prefix + QStringLiteral("must be of IB type"));
    // Being an IB dataset is not enough. A TIBCustomDataSet that is not a TIBQuery gets the same
    // refusal as a plain QObject.
    TIBCustomDataSet notAQuery;
    EXPECT_EQ(CreateError(&notAQuery), prefix + QStringLiteral("must be of IB type"));
}

TEST_F(DataLayer, ParserIBDBObjectOwnsOnlyTheQueryItMade) {
    // When a node is built from a database alone, its transaction comes from the database's
    // default, so this must be set first.
    db->SetDefaultTransaction(tr.get());
    TParserOwnerList owner;
    auto* fromDatabase = NewParserObject<TParserIBDBObject>(owner, db.get());
    EXPECT_TRUE(fromDatabase->OwnsQuery());
    EXPECT_EQ(fromDatabase->Transaction(), tr.get());
    EXPECT_EQ(fromDatabase->Query()->Database(), db.get());
    EXPECT_EQ(fromDatabase->Query()->Transaction(), tr.get());

    // The other way round: only the transaction is passed in, and the node finds the database
    // through it.
    auto* fromTransaction = NewParserObject<TParserIBDBObject>(owner, tr.get());
    EXPECT_TRUE(fromTransaction->OwnsQuery());
    EXPECT_EQ(fromTransaction->Database(), db.get());

    auto query = std::make_unique<TIBQuery>();
    query->SetDatabase(db.get());
    query->SetTransaction(tr.get());
    // A QPointer turns null when its object is destroyed, so the check after Clear can tell
    // whether the query was deleted without touching freed memory.
    QPointer<TIBQuery> watch(query.get());
    auto* fromQuery = NewParserObject<TParserIBDBObject>(owner, query.get());
    EXPECT_FALSE(fromQuery->OwnsQuery());
    EXPECT_EQ(fromQuery->Query(), query.get());
    owner.Clear();
    EXPECT_FALSE(watch.isNull()); // the caller's query outlives the node
    EXPECT_EQ(owner.Count(), 0);
}

// The dictionaries are made with plain new and not deleted here, because the dataset does it: the
// first goes when the second replaces it, the second when the dataset itself is destroyed.
TEST_F(DataLayer, ADataSetOwnsTheDictionaryItIsGiven) {
    auto ds = Query(QStringLiteral("select ID from IBD_NAMES"));
    QPointer<TDicInterno> first(new TDicInterno());
    ds->SetDicInterno(first);
    ds->SetDicInterno(first); // the same one again: kept
    EXPECT_FALSE(first.isNull());
    EXPECT_EQ(qobject_cast<TDicInterno*>(ds->DicInterno()), first.data());
    QPointer<TDicInterno> second(new TDicInterno());
    ds->SetDicInterno(second);
    EXPECT_TRUE(first.isNull());
    ds.reset();
    EXPECT_TRUE(second.isNull());
}

} // namespace
