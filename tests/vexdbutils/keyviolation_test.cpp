/*
 * Checks which errors KeyViolationMessage turns into a friendly text about a duplicate key, and
 * that it returns an empty string for the others. The first test builds the exceptions by hand;
 * the second lets a real server raise them.
 */
#include "data/vexdbutils.h"
#include "fbaccess/IB.h"
#include "fbaccess/IBSQL.h"
#include "tests/support/db/dbsession.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// CODIGO and 7 are the arguments the tests pass, not values read from the error.
const QString kFriendly =
    QString::fromUtf8("Clave no válida") + QStringLiteral("\rProbablemente CODIGO: 7 ya exista");

TEST(KeyViolation, MessageByErrorKind) {
    const struct {
        const char* name;
        // Held by a pointer to the base, so a server error keeps its own type and codes when
        // passed on by reference.
        std::shared_ptr<Exception> error;
        bool friendly;
    } cases[] = {
        {"unique key", std::make_shared<EIBInterBaseError>(-803, 335544665, "violation"), true},
        {"duplicate in index", std::make_shared<EIBInterBaseError>(-803, 335544349, "dup"), true},
        {"text", std::make_shared<Exception>(QStringLiteral("Key violation.")), true},
        {"other server error", std::make_shared<EIBInterBaseError>(-204, 335544580, "x"), false},
        {"other text", std::make_shared<Exception>(QStringLiteral("Key violation")), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KeyViolationMessage(*c.error, QStringLiteral("CODIGO"), QStringLiteral("7")),
                  c.friendly ? kFriendly : QString());
    }
}

// What the server really reports for a duplicate primary key and a duplicate in a unique
// index.
TEST(KeyViolation, ServerDuplicates) {
    TestDatabase testDb{{QStringLiteral("dbutils_test.sql")}};
    DbSession session{testDb};
    TIBTransaction* tr = session.NewTransaction();
    tr->StartTransaction();
    session.Exec(tr, QStringLiteral("create unique index UT_ARBOL_CODIGO on UT_ARBOL (CODIGO)"));
    // The index has to be committed before the inserts can be checked against it.
    tr->Commit();
    tr->StartTransaction();
    // The first insert repeats an ID with a new code, the second a code with a new ID, so each
    // breaks a different constraint.
    for (const char* sql : {"insert into UT_ARBOL (ID, CODIGO) values (1, 'Z')",
                            "insert into UT_ARBOL (ID, CODIGO) values (9, 'A')"}) {
        SCOPED_TRACE(sql);
        // This text stays if no exception comes, and then fails the comparison.
        QString message = QStringLiteral("<no error>");
        try {
            session.Exec(tr, QString::fromLatin1(sql));
        } catch (const Exception& e) {
            message = KeyViolationMessage(e, QStringLiteral("CODIGO"), QStringLiteral("7"));
        }
        EXPECT_EQ(message, kFriendly);
    }
}

} // namespace
