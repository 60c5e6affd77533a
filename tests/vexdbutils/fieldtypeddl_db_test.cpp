/*
 * Checks FieldTypeDDL against a live database by a round trip. The columns of a table are read
 * from the system tables into ColumnDescription values, each value is turned into a definition,
 * and a second table is created from them. Reading that table in the same way must give equal
 * descriptions, so a clause that gets lost or distorted shows up as a difference. Each reading
 * runs in its own transaction, so the new table has to be committed before the second one starts.
 */
#include "data/vexdbutils.h"
#include "fbaccess/IBSQL.h"
#include "tests/base/printers.h"
#include "tests/support/db/dbsession.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// What the catalogue says of one column, as FieldTypeDDL takes it.
struct ColumnDescription {
    QString name;
    int type = 0;
    int subType = 0;
    int length = 0;
    int precision = 0;
    int scale = 0;
    QList<int> dimensions;
    int segmentLength = 0;
    QString characterSet;
    QString collation;
    QString validation;
    QString computed;
    QString defaultSource;
    bool notNull = false;

    // Compares each member, the name included, so a member added here joins the round-trip check
    // by itself.
    bool operator==(const ColumnDescription&) const = default;

    QString DDL() const {
        return FieldTypeDDL(type, subType, length, precision, scale, dimensions, segmentLength,
                            characterSet, collation, validation, computed, defaultSource, notNull);
    }
};

// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of
// ColumnDescription; otherwise a failed comparison would print raw bytes.
void PrintTo(const ColumnDescription& c, std::ostream* os) {
    QStringList bounds;
    for (int bound : c.dimensions)
        bounds << QString::number(bound);
    *os << QStringList{c.name,
                       QString::number(c.type),
                       QString::number(c.subType),
                       QString::number(c.length),
                       QString::number(c.precision),
                       QString::number(c.scale),
                       bounds.join(u':'),
                       QString::number(c.segmentLength),
                       c.characterSet,
                       c.collation,
                       c.validation,
                       c.computed,
                       c.defaultSource,
                       c.notNull ? QStringLiteral("NOT NULL") : QString()}
               .join(QStringLiteral(" | "))
               .toStdString();
}

// Describe reads these columns by position, so a change in the list must be made there too. The
// second name is the domain's, the key to its dimensions. A column's own default, null flag and
// collation win over the domain's, and the left joins keep columns that have no character set.
const char* const kColumnsSQL =
    "select rf.RDB$FIELD_NAME, f.RDB$FIELD_NAME, f.RDB$FIELD_TYPE, f.RDB$FIELD_SUB_TYPE, "
    "f.RDB$CHARACTER_LENGTH, f.RDB$FIELD_PRECISION, f.RDB$FIELD_SCALE, f.RDB$SEGMENT_LENGTH, "
    "cs.RDB$CHARACTER_SET_NAME, co.RDB$COLLATION_NAME, f.RDB$VALIDATION_SOURCE, "
    "f.RDB$COMPUTED_SOURCE, coalesce(rf.RDB$DEFAULT_SOURCE, f.RDB$DEFAULT_SOURCE), "
    "coalesce(rf.RDB$NULL_FLAG, f.RDB$NULL_FLAG, 0) "
    "from RDB$RELATION_FIELDS rf join RDB$FIELDS f on f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
    "left join RDB$CHARACTER_SETS cs on cs.RDB$CHARACTER_SET_ID = f.RDB$CHARACTER_SET_ID "
    "left join RDB$COLLATIONS co on co.RDB$CHARACTER_SET_ID = f.RDB$CHARACTER_SET_ID "
    "and co.RDB$COLLATION_ID = coalesce(rf.RDB$COLLATION_ID, f.RDB$COLLATION_ID) "
    "where rf.RDB$RELATION_NAME = :T order by rf.RDB$FIELD_POSITION";

const char* const kDimensionsSQL =
    "select RDB$LOWER_BOUND, RDB$UPPER_BOUND from RDB$FIELD_DIMENSIONS "
    "where RDB$FIELD_NAME = :F order by RDB$DIMENSION";

class FieldTypeDDLRoundTrip : public ::testing::Test {
protected:
    std::vector<ColumnDescription> Describe(const QString& table) {
        TIBTransaction* tr = session.NewTransaction();
        tr->StartTransaction();
        std::vector<ColumnDescription> columns;
        TIBSQL query;
        query.SetTransaction(tr);
        query.SQL()->SetText(QString::fromLatin1(kColumnsSQL));
        query.ParamByName(QStringLiteral("T"))->SetAsString(table);
        for (query.ExecQuery(); !query.GetEOF(); query.Next()) {
            // System names are blank-padded CHAR columns, hence the trimming.
            auto text = [&](int i) { return query.GetFields(i)->GetAsString().trimmed(); };
            auto number = [&](int i) { return int(query.GetFields(i)->GetAsLong()); };
            // The values are positional and must follow the declaration order of
            // ColumnDescription. Field 1, the domain, is not stored but passed to Dimensions,
            // which runs its own query while this one is still open.
            columns.push_back({text(0), number(2), number(3), number(4), number(5), number(6),
                               Dimensions(tr, text(1)), number(7), text(8), text(9), text(10),
                               text(11), text(12), number(13) == 1});
        }
        tr->Commit();
        return columns;
    }

    // Returns the bounds in pairs, lower before upper, one pair per dimension: [1:10,0:3] gives 1,
    // 10, 0, 3. A domain without dimensions gives an empty list.
    QList<int> Dimensions(TIBTransaction* tr, const QString& domain) {
        TIBSQL query;
        query.SetTransaction(tr);
        query.SQL()->SetText(QString::fromLatin1(kDimensionsSQL));
        query.ParamByName(QStringLiteral("F"))->SetAsString(domain);
        QList<int> bounds;
        for (query.ExecQuery(); !query.GetEOF(); query.Next())
            bounds << query.GetFields(0)->GetAsLong() << query.GetFields(1)->GetAsLong();
        return bounds;
    }

    TestDatabase testDb{{QStringLiteral("proccalls_test.sql")}};
    DbSession session{testDb};
};

TEST_F(FieldTypeDDLRoundTrip, ACopyBuiltFromTheDescriptionsIsDescribedAlike) {
    const std::vector<ColumnDescription> original = Describe(QStringLiteral("DDL_TIPOS"));
    // Stops here on a wrong count, since back() below needs a non-empty list.
    ASSERT_EQ(original.size(), 22u);
    // Firebird 3 keeps a computed column's expression without its COMPUTED BY.
    EXPECT_EQ(original.back().computed, QStringLiteral("(ENTERO * 2)"));

    QStringList definitions;
    for (const ColumnDescription& column : original)
        definitions << column.name + u' ' + column.DDL();
    const QString create =
        QStringLiteral("create table DDL_COPIA (") + definitions.join(QStringLiteral(", ")) + u')';
    TIBTransaction* tr = session.NewTransaction();
    tr->StartTransaction();
    session.Exec(tr, create);
    tr->Commit();

    const std::vector<ColumnDescription> copy = Describe(QStringLiteral("DDL_COPIA"));
    // The loop below indexes both lists with one counter, so their sizes must agree first.
    ASSERT_EQ(copy.size(), original.size()) << create.toStdString();
    for (size_t i = 0; i < copy.size(); ++i)
        EXPECT_EQ(copy[i], original[i]) << original[i].DDL().toStdString();
}

} // namespace
