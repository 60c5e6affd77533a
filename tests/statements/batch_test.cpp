/*
 * Runs statements in batches against the test database, with small input and output classes in
 * place of files. For input, the statement calls Ready() once and then executes after each
 * ReadParameters() that returns true; for output, it hands over row after row until the rows end
 * or WriteColumns() returns false. Area() gives these classes the parameters or columns of the
 * statement, which they reach by name.
 */
#include "tests/statements/stmttest.h"

#include "base/exception.h"
#include "fbaccess/IB.h"

#include <utility>
#include <vector>

namespace {

using Row = std::pair<int, QString>;

// Reads its rows into the parameters ID and NAME; counts the ready calls.
class RowsIn : public TIBBatchInput {
public:
    explicit RowsIn(std::vector<Row> rows) : rows_(std::move(rows)) {}
    void Ready() override { ++readies; }
    bool ReadParameters() override {
        if (next_ == rows_.size())
            return false;
        // The names must be those of the parameters in the SQL text, here :ID and :NAME.
        Area()->ByName(QStringLiteral("ID"))->SetAsLong(rows_[next_].first);
        Area()->ByName(QStringLiteral("NAME"))->SetAsString(rows_[next_].second);
        ++next_;
        return true;
    }
    int readies = 0;

private:
    std::vector<Row> rows_;
    size_t next_ = 0;
};

// Keeps the rows it is given, refusing the one after `limit`; or raises on the first.
class RowsOut : public TIBBatchOutput {
public:
    void Ready() override { ++readies; }
    bool WriteColumns() override {
        if (raise)
            throw Exception(QStringLiteral("disco lleno"));
        // The default of -1 never equals a size, so no row is refused. With a limit of 2 the third
        // call returns false and its row is not kept.
        if (int(rows.size()) == limit)
            return false;
        rows.emplace_back(Area()->ByName(QStringLiteral("ID"))->GetAsLong(),
                          Area()->ByName(QStringLiteral("NAME"))->GetAsString());
        return true;
    }
    std::vector<Row> rows;
    int readies = 0;
    int limit = -1;
    bool raise = false;
};

class Batch : public StatementTest {};

TEST_F(Batch, InputExecutesOncePerRow) {
    auto insert = Query(QStringLiteral("insert into ST_ROWS (ID, NAME) values (:ID, :NAME)"));
    RowsIn input({{10, QStringLiteral("diez")}, {11, QStringLiteral("once")}});
    insert->BatchInput(input);
    EXPECT_EQ(input.readies, 1);
    EXPECT_EQ(Scalar(QStringLiteral("select list(NAME, ',') from (select NAME from ST_ROWS "
                                    "where ID >= 10 order by ID)")),
              QStringLiteral("diez,once"));

    // A procedure with an output row runs for every row too: it counts its calls.
    const auto calls = [&] {
        // gen_id with a step of 0 reads the generator without moving it. A generator keeps its
        // value from earlier calls, so the test compares with the count taken before.
        return Scalar(QStringLiteral("select gen_id(ST_CALLS, 0) from RDB$DATABASE")).toInt();
    };
    const int before = calls();
    auto procedure = Query(QStringLiteral("execute procedure ST_FALLA(:ID)"));
    class IdsIn : public TIBBatchInput {
    public:
        void Ready() override {}
        bool ReadParameters() override {
            if (left == 0)
                return false;
            // Sends 3, 2 and 1, then stops, which makes three calls.
            Area()->ByName(QStringLiteral("ID"))->SetAsLong(left--);
            return true;
        }
        int left = 3;
    } ids;
    procedure->BatchInput(ids);
    EXPECT_EQ(calls(), before + 3);
}

TEST_F(Batch, InputToASelectExecutesNothing) {
    auto select = Query(QStringLiteral("select ID from ST_ROWS where ID = :ID"));
    class NeverAsked : public TIBBatchInput {
    public:
        void Ready() override { ready = true; }
        bool ReadParameters() override {
            // A failure without a return from the test: the checks after BatchInput() still run.
            ADD_FAILURE() << "a select reads no rows";
            return false;
        }
        bool ready = false;
    } input;
    select->BatchInput(input);
    EXPECT_TRUE(input.ready);
    EXPECT_EQ(input.Area(), select->Params());
    EXPECT_FALSE(select->Open());
}

TEST_F(Batch, OutputPassesRowsUntilTheEndOrARefusal) {
    // Row 1 must be neither lost nor passed twice, whichever way the flag is set.
    for (const bool first : {true, false}) {
        auto select = Query(QStringLiteral("select ID, NAME from ST_ROWS order by ID"));
        select->GoToFirstRecordOnExecute = first;
        RowsOut all;
        select->BatchOutput(all);
        EXPECT_EQ(all.readies, 1);
        EXPECT_EQ(all.rows, (std::vector<Row>{{1, "uno"}, {2, "dos"}, {3, "tres"}, {4, "cuatro"}}))
            << first;
        EXPECT_FALSE(select->Open());

        RowsOut two;
        two.limit = 2;
        // The same statement runs again, which works because the first output left it closed; an
        // open one raises an error, as OutputNeedsAClosedSelect shows.
        select->BatchOutput(two);
        EXPECT_EQ(two.rows, (std::vector<Row>{{1, "uno"}, {2, "dos"}})) << first;
        EXPECT_FALSE(select->Open());
    }
}

TEST_F(Batch, OutputClosesTheCursorWhenItFails) {
    auto select = Query(QStringLiteral("select ID, NAME from ST_ROWS"));
    RowsOut failing;
    failing.raise = true;
    EXPECT_THROW(select->BatchOutput(failing), Exception);
    EXPECT_FALSE(select->Open());
}

TEST_F(Batch, OutputNeedsAClosedSelect) {
    auto select = Query(QStringLiteral("select ID, NAME from ST_ROWS"));
    select->ExecQuery();
    RowsOut out;
    EXPECT_EQ(ErrorOf<EIBError>([&] { select->BatchOutput(out); }), IBClientErrorText(ibeSQLOpen));

    auto update = Query(QStringLiteral("update ST_ROWS set NAME = 'x'"));
    // A statement that is not a select is left alone: it is not executed, so no name becomes "x".
    // The same object went through the refused call above, so 0 here also means that call stopped
    // before Ready().
    update->BatchOutput(out);
    EXPECT_EQ(out.readies, 0);
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from ST_ROWS where NAME = 'x'")),
              QStringLiteral("0"));
}

} // namespace
