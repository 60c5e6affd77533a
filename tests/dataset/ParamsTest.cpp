// Statement parameters: the SQL scanner and the parameter values.

#include "Probe.h"

#include "platform/dataset/TParams.h"

#include <gtest/gtest.h>

namespace {

// One row of the scanner's table: the statement, the text expected back and the parameter names in
// list order. The name also becomes part of the test's name, so it must be unique and use only
// letters, digits or underscores.
struct ParseCase {
    const char* name;
    const char* sql;
    const char* parsed;
    QStringList params;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ParseCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << c.name;
}

class ParseSQL : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseSQL, ReplacesParametersOutsideQuotesAndComments) {
    const ParseCase& c = GetParam();
    TParams params;
    // A parameter left from an earlier statement. With true as the second argument the list is
    // rebuilt, so OLD must not appear among the names below.
    params.CreateParam(ftInteger, QStringLiteral("OLD"), ptInput);
    // Both sides are decoded as UTF-8 because one case has a parameter name outside ASCII.
    EXPECT_EQ(params.ParseSQL(QString::fromUtf8(c.sql), true), QString::fromUtf8(c.parsed));
    QStringList names;
    for (int i = 0; i < params.Count(); ++i)
        names.append(params[i]->Name());
    EXPECT_EQ(names, c.params);
}

// Each marker becomes a question mark, but the list keeps one entry per name, ignoring case and in
// the first spelling: :X, :x and :Z give three marks and the names X and Z. A doubled quote does
// not end a literal, and an unclosed one runs to the end of the text. A double colon comes out as
// one colon, and a colon with no name after it is copied.
const ParseCase kParses[] = {
    {"Plain",
     "select * from T where A = :A and B=:b_2",
     "select * from T where A = ? and B=?",
     {"A", "b_2"}},
    {"OnePerDistinctName",
     "update T set X = :X where Y = :x or Z = :Z",
     "update T set X = ? where Y = ? or Z = ?",
     {"X", "Z"}},
    {"QuotedLiteralAndIdentifier",
     "select ':no', \"a:b\", 'it''s :no' from T where C = :C",
     "select ':no', \"a:b\", 'it''s :no' from T where C = ?",
     {"C"}},
    {"LineComment",
     "select A -- :no here\nfrom T where B = :B",
     "select A -- :no here\nfrom T where B = ?",
     {"B"}},
    {"BlockComment",
     "/* :no */ select :P /* :no\n :no */",
     "/* :no */ select ? /* :no\n :no */",
     {"P"}},
    {"QuotedName",
     "select :\"Mi Param\" from RDB$DATABASE",
     "select ? from RDB$DATABASE",
     {"Mi Param"}},
    {"DoubleColonIsAColon", "select a::b, :c from T", "select a:b, ? from T", {"c"}},
    {"LoneColon", "select 'x' || : || y", "select 'x' || : || y", {}},
    {"NonAsciiName", "where N = :AÑO", "where N = ?", {"AÑO"}},
    {"UnclosedQuote", "select ':x", "select ':x", {}},
};

INSTANTIATE_TEST_SUITE_P(Params, ParseSQL, ::testing::ValuesIn(kParses),
                         [](const auto& info) { return std::string(info.param.name); });

// Passing false still returns the text with question marks, but the existing list is neither
// emptied nor extended: OLD stays and A is not added.
TEST(Params, ParseWithoutCreateKeepsTheList) {
    TParams params;
    params.CreateParam(ftInteger, QStringLiteral("OLD"), ptInput);
    EXPECT_EQ(params.ParseSQL(QStringLiteral("where A = :A"), false),
              QStringLiteral("where A = ?"));
    ASSERT_EQ(params.Count(), 1);
    EXPECT_EQ(params[0]->Name(), QStringLiteral("OLD"));
}

TEST(Params, TypedValuesSetTypeAndBound) {
    TParams params;
    // Starts without a type, so each typed setter below can be seen to set it.
    TParam* p = params.CreateParam(ftUnknown, QStringLiteral("P"), ptInput);
    EXPECT_FALSE(p->Bound());
    EXPECT_TRUE(p->IsNull());
    p->SetAsInteger(7);
    EXPECT_EQ(p->DataType(), ftInteger);
    EXPECT_TRUE(p->Bound());
    EXPECT_EQ(p->AsString(), QStringLiteral("7"));
    // Five thousand million is above 2147483647, so reading it as a 32-bit integer raises instead
    // of returning a truncated number.
    p->SetAsLargeInt(5000000000LL);
    EXPECT_EQ(p->DataType(), ftLargeint);
    EXPECT_THROW(p->AsInteger(), EConvertError);
    p->SetAsDate(EncodeDate(2024, 3, 5));
    EXPECT_EQ(p->DataType(), ftDate);
    EXPECT_EQ(p->Value().toDateTime().date(), QDate(2024, 3, 5));
    // Removes the value but keeps the type the last setter gave, so a null can still be passed as
    // a date.
    p->Clear();
    EXPECT_TRUE(p->IsNull());
    EXPECT_EQ(p->DataType(), ftDate);
    TParam* q = params.CreateParam(ftUnknown, QStringLiteral("Q"), ptInput);
    q->SetValue(QStringLiteral("x"));
    EXPECT_EQ(q->DataType(), ftString); // taken from the value
}

TEST(Params, ByNameWithoutRegardToCase) {
    TParams params;
    params.CreateParam(ftString, QStringLiteral("Nombre"), ptInput);
    EXPECT_EQ(params.ParamByName(QStringLiteral("NOMBRE")), params[0]);
    // FindParam reports a missing name with a null pointer, while ParamByName raises with the name
    // in the message. The pointer comparison above shows that a match returns the list's own
    // object.
    EXPECT_EQ(params.FindParam(QStringLiteral("otro")), nullptr);
    try {
        params.ParamByName(QStringLiteral("otro"));
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Parameter \"otro\" not found"));
    }
}

// A changed statement keeps the values of the parameters it still has.
TEST(Params, AssignValuesCopiesSameNamedParameters) {
    TParams old, fresh;
    old.CreateParam(ftUnknown, QStringLiteral("A"), ptInput)->SetAsInteger(1);
    old.CreateParam(ftUnknown, QStringLiteral("B"), ptInput)->SetAsString(QStringLiteral("b"));
    // The new statement has a and C, the old list A and B. Matching ignores case, so a receives 1
    // but keeps its own spelling; B is not carried over, and C stays null and unbound.
    fresh.ParseSQL(QStringLiteral("select :a, :C"), true);
    fresh.AssignValues(old);
    EXPECT_EQ(fresh.ParamByName(QStringLiteral("A"))->AsInteger(), 1);
    EXPECT_EQ(fresh.ParamByName(QStringLiteral("A"))->Name(), QStringLiteral("a"));
    EXPECT_TRUE(fresh.ParamByName(QStringLiteral("C"))->IsNull());
    EXPECT_FALSE(fresh.ParamByName(QStringLiteral("C"))->Bound());
    EXPECT_EQ(fresh.Count(), 2);
}

TEST(Params, AssignFieldTakesNameTypeAndValue) {
    ProbeTable t(1);
    t.Open();
    TParam p;
    // A parameter outside any list is enough here. The field supplies everything, including the
    // size of 20.
    p.AssignField(t.FieldByName(QStringLiteral("NAME")));
    EXPECT_EQ(p.Name(), QStringLiteral("NAME"));
    EXPECT_EQ(p.DataType(), ftString);
    EXPECT_EQ(p.Size(), 20);
    EXPECT_EQ(p.AsString(), QStringLiteral("n1"));
    EXPECT_TRUE(p.Bound());
    TParam q(QStringLiteral("KEEP"));
    // Takes the type from the field but the value from the second argument, so the record's own ID
    // is not used, and the parameter's name is left alone.
    q.AssignFieldValue(t.FieldByName(QStringLiteral("ID")), Null());
    EXPECT_EQ(q.Name(), QStringLiteral("KEEP"));
    EXPECT_EQ(q.DataType(), ftInteger);
    EXPECT_TRUE(q.IsNull());
}

} // namespace
