/*
 * Exercises the registry values kept in the table Z_REG_VALORES and the notes written to
 * Z_DEPURACION. A flag number picks the branch a value lives in, and the type of the variant
 * decides whether it can be stored. The helpers start and end the transaction they are given when
 * it is idle and work inside it when it is active, so the tests pass tr in both states. Rows are
 * then counted with separate queries, and the parameters sent are read through the SQL monitor
 * hook.
 */
#include "base/datetime.h"
#include "base/variants.h"
#include "data/vexdbutils.h"
#include "fbaccess/IBDatabase.h"
#include "fbaccess/IBSQLMonitor.h"
#include "tests/base/printers.h"
#include "tests/support/db/dbsession.h"
#include "tests/support/errors.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kKey = QStringLiteral("VEXOROFFICE\\PRUEBAS");
const QString kTooLong = QString::fromUtf8("El parámetro es demasiado largo.");
const QString kConversion = QString::fromUtf8("Error de conversión.");

class Registry : public ::testing::Test {
protected:
    // The writer set by WatchStatements captures this, so it has to be taken out before the
    // fixture goes; otherwise a later statement would append to a destroyed list.
    void TearDown() override {
        GetMonitorHook()->SetEnabled(false);
        GetMonitorHook()->SetWriter({});
    }

    // The parameter lines of the statements executed from now on.
    void WatchStatements() {
        GetMonitorHook()->SetWriter([this](TTraceFlag flag, const QString& text) {
            if (flag == tfQExecute)
                executed << text;
        });
        session.Database()->SetTraceFlags(AllTraceFlags);
        GetMonitorHook()->SetEnabled(true);
    }

    // The default condition keeps the concatenated statement valid without a filter and counts the
    // whole table.
    qint64 StoredRows(const QString& where = QStringLiteral("1 = 1")) {
        return VarToInt64(session.ScalarElsewhere(
            QStringLiteral("select count(*) from Z_REG_VALORES where ") + where));
    }

    // Writes a row past the helpers, for states SetDBRegistryValue does not produce, such as a row
    // without a value or with a blob. The argument is a parenthesised tuple in the order of the
    // column list, and the commit makes the row visible to the transaction a helper starts later.
    void InsertRow(const QString& values) {
        TIBTransaction* other = session.NewTransaction();
        other->StartTransaction();
        session.Exec(other, QStringLiteral("insert into Z_REG_VALORES (CLAVE_ROOT, USUARIO, "
                                           "ESTACION, CLAVE, NOMBRE_VALOR, VAL_BLOB) values ") +
                                values);
        other->Commit();
    }

    TestDatabase testDb;
    DbSession session{testDb};
    TIBTransaction* tr = session.NewTransaction();
    QStringList executed;
};

TEST_F(Registry, RoundTripOfEveryKind) {
    // A leap day with milliseconds, so a loss of the fraction of a second or a shift of the time
    // zone would show.
    const QDateTime moment(QDate(2024, 2, 29), QTime(13, 45, 30, 250), Qt::UTC);
    const struct {
        const char* name;
        QVariant stored;
        // The kind read back can differ from the one stored: short and uchar return as int, true
        // as -1, float as double, and a date as a date-time at midnight.
        QVariant read;
    } cases[] = {
        {"int", 42, 42},
        {"short", QVariant::fromValue<short>(-7), -7},
        {"uchar", QVariant::fromValue<uchar>(200), 200},
        {"bool", true, -1},
        {"float", QVariant::fromValue<float>(1.5f), 1.5},
        {"double", 2.25, 2.25},
        {"date-time", moment, moment},
        {"date", QDate(2024, 3, 1), QDateTime(QDate(2024, 3, 1), QTime(0, 0), Qt::UTC)},
        {"text", QString::fromUtf8("Año ñandú"), QString::fromUtf8("Año ñandú")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetDBRegistryValue(3, kKey, QString::fromLatin1(c.name), c.stored, tr);
        QVariant value;
        EXPECT_TRUE(GetDBRegistryValue(3, kKey, QString::fromLatin1(c.name), value, tr));
        // Equality of variants converts between numeric types, so 42 as a double would pass for 42
        // as an int. The type is therefore compared on its own.
        EXPECT_EQ(value.typeId(), c.read.typeId());
        EXPECT_EQ(value, c.read);
    }
    // A set replaces the row: the other value columns are cleared.
    SetDBRegistryValue(3, kKey, QStringLiteral("int"), QStringLiteral("ahora texto"), tr);
    QVariant value;
    EXPECT_TRUE(GetDBRegistryValue(3, kKey, QStringLiteral("int"), value, tr));
    EXPECT_EQ(value, QVariant(QStringLiteral("ahora texto")));
    DeleteDBRegistryValue(3, kKey, QStringLiteral("int"), tr);
    // A missing row gives false and leaves the argument alone, so a caller can put its default
    // there before the call.
    value = 5;
    EXPECT_FALSE(GetDBRegistryValue(3, kKey, QStringLiteral("int"), value, tr));
    EXPECT_EQ(value, QVariant(5));
}

TEST_F(Registry, FlagsChooseTheBranch) {
    WatchStatements();
    const struct {
        // Bit 1 asks for the user and bit 2 for the station; 0 is the common root and 3 asks for
        // both. 7 lands in the same branch as 3, so its extra bit changes nothing here.
        int flags;
        const char* root;
        const char* user;
        const char* station;
    } cases[] = {
        {0, "HDBKEY_ROOT", "<NULL>", "<NULL>"},
        {1, "HDBKEY_CUR_USER", "", "<NULL>"},
        {2, "HDBKEY_LOCAL_MACH", "<NULL>", ""},
        {3, "HDBKEY_CUR_USER_Y_HDBKEY_LOCAL_MACH", "", ""},
        {7, "HDBKEY_CUR_USER_Y_HDBKEY_LOCAL_MACH", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        executed.clear();
        SetDBRegistryValue(c.flags, kKey, QStringLiteral("RAMA"), c.flags, tr);
        // A set shows up as a single execution, although it also replaces an existing row. The
        // list must be cleared before each case for this count to hold.
        ASSERT_EQ(executed.size(), 1);
        const QString text = executed[0];
        // The line break closes the match. Without it "HDBKEY_CUR_USER" would also be found in the
        // name of the combined branch, and an empty expected value would match anything.
        EXPECT_TRUE(text.contains(QStringLiteral("CLAVEROOT = ") + c.root + "\r\n"))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("USUARIO = ") + c.user + "\r\n"))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("ESTACION = ") + c.station + "\r\n"))
            << text.toStdString();
    }
    EXPECT_EQ(StoredRows(QStringLiteral("CLAVE_ROOT = 'HDBKEY_ROOT' and USUARIO is null and "
                                        "ESTACION is null")),
              1);
    // The parameters were sent empty, yet the row holds the current user and a station, so these
    // are filled in as the statement runs. Flags 3 and 7 write the same row, hence one and not
    // two.
    EXPECT_EQ(StoredRows(QStringLiteral("USUARIO = CURRENT_USER and ESTACION is not null")), 1);
}

TEST_F(Registry, LengthsAreCheckedBeforeTheDatabase) {
    // 254 and 60 characters are the longest key and name accepted; one more of either is refused
    // below.
    SetDBRegistryValue(0, QString(254, u'K'), QString(60, u'N'), 1, tr);
    QVariant value;
    EXPECT_TRUE(GetDBRegistryValue(0, QString(254, u'K'), QString(60, u'N'), value, tr));
    // Watching begins after the valid calls, so the empty list further down proves that the
    // refused ones ran no statement.
    WatchStatements();
    EXPECT_EQ(ErrorOf([&] { SetDBRegistryValue(0, QString(255, u'K'), "N", 1, tr); }), kTooLong);
    EXPECT_EQ(ErrorOf([&] { GetDBRegistryValue(0, "K", QString(61, u'N'), value, tr); }), kTooLong);
    EXPECT_EQ(ErrorOf([&] { DeleteDBRegistryValue(0, QString(255, u'K'), "N", tr); }), kTooLong);
    EXPECT_TRUE(executed.isEmpty());
    EXPECT_FALSE(tr->InTransaction());
}

TEST_F(Registry, KindsItCannotStore) {
    // The 64-bit 1 would fit an int but is refused all the same: the type decides, not the number.
    const QVariant kinds[] = {Unassigned(), Null(), QVariant::fromValue<qlonglong>(1),
                              QVariant(QByteArray("x"))};
    for (const QVariant& kind : kinds) {
        // The name can be a null pointer for a variant without a type, and that cannot be shown as
        // text.
        SCOPED_TRACE(kind.typeName() ? kind.typeName() : "Unassigned");
        EXPECT_EQ(ErrorOf([&] { SetDBRegistryValue(0, kKey, "X", kind, tr); }), kConversion);
        EXPECT_FALSE(tr->InTransaction()); // the transaction the call started is rolled back
    }
    // The same failure inside a transaction the caller started must leave it running, since it may
    // hold other work.
    tr->StartTransaction();
    EXPECT_EQ(ErrorOf([&] { SetDBRegistryValue(0, kKey, "X", Null(), tr); }), kConversion);
    EXPECT_TRUE(tr->InTransaction());
    EXPECT_EQ(StoredRows(), 0);
}

TEST_F(Registry, RowsWithoutUsableValue) {
    InsertRow(QStringLiteral("('HDBKEY_ROOT', null, null, 'K', 'NADA', null)"));
    InsertRow(QStringLiteral("('HDBKEY_ROOT', null, null, 'K', 'BLOB', 'bytes')"));
    QVariant value = QStringLiteral("sin tocar");
    // True says that the row exists, not that a value was read: with all value columns null the
    // argument keeps its former content.
    EXPECT_TRUE(GetDBRegistryValue(0, "K", "NADA", value, tr));
    EXPECT_EQ(value, QVariant(QStringLiteral("sin tocar")));
    EXPECT_EQ(ErrorOf([&] { GetDBRegistryValue(0, "K", "BLOB", value, tr); }),
              QStringLiteral("Blob de momento no funciona."));
    EXPECT_FALSE(tr->InTransaction());
}

TEST_F(Registry, CommitRules) {
    SetDBRegistryValue(0, kKey, "A", 1, tr); // started here: committed and ended
    EXPECT_FALSE(tr->InTransaction());
    EXPECT_EQ(StoredRows(), 1);
    tr->StartTransaction();
    SetDBRegistryValue(0, kKey, "B", 2, tr); // active: committed with retain
    EXPECT_TRUE(tr->InTransaction());
    EXPECT_EQ(StoredRows(), 2);
    // A server error leaves an active transaction as it was ...
    const QString tooLongText(5000, u'x');
    // Unlike the key and the name, the 5000 characters of the value get as far as the server,
    // which makes this a handy way to a server error.
    EXPECT_THROW(SetDBRegistryValue(0, kKey, "C", tooLongText, tr), Exception);
    EXPECT_TRUE(tr->InTransaction());
    // Leaves tr idle, so that the next call has to start the transaction itself.
    tr->Commit();
    // ... and rolls back one the call started.
    EXPECT_THROW(SetDBRegistryValue(0, kKey, "C", tooLongText, tr), Exception);
    EXPECT_FALSE(tr->InTransaction());
    EXPECT_EQ(StoredRows(), 2);
}

TEST_F(Registry, ExcelPath) {
    const QString key = QStringLiteral("VEXOROFFICE\\OPCIONES\\EXPORT");
    EXPECT_EQ(GetExcelPath(tr), QString());
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("hoja"));
    // An empty file is enough, because the path just has to lead to an existing file.
    QFile file(program);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    SetDBRegistryValue(2, key, "EXCEL_PATH", program, tr);
    EXPECT_EQ(GetExcelPath(tr), program);
    SetDBRegistryValue(2, key, "EXCEL_PATH", dir.path(), tr); // a folder is no program
    EXPECT_EQ(GetExcelPath(tr), QString());
    SetDBRegistryValue(2, key, "EXCEL_PATH", program, tr);
    QFile::remove(program);
    EXPECT_EQ(GetExcelPath(tr), QString());
    // A path that leads to no file is not merely ignored: its stored value is deleted as well.
    // That happened for the folder and again for the removed file, so no row remains.
    EXPECT_EQ(StoredRows(), 0);
}

TEST_F(Registry, DebuggingNotes) {
    // Without a transaction the call returns quietly instead of failing.
    RegistraDepuracion("nada", "sin transacción", nullptr);
    // Texts too long for a note are cut, 70 to 60 and 300 to 255 characters, where the registry
    // helpers would raise an error.
    RegistraDepuracion(QString(70, u'O'), QString(300, u't'), tr);
    EXPECT_FALSE(tr->InTransaction());
    EXPECT_EQ(session.ScalarElsewhere("select OBJETO || '|' || TEXTO from Z_DEPURACION"),
              QVariant(QString(60, u'O') + u'|' + QString(255, u't')));

    // The exception is committed before the trigger that names it is created, and both use a
    // transaction of their own so that tr stays idle.
    TIBTransaction* ddl = session.NewTransaction();
    ddl->StartTransaction();
    session.Exec(ddl, "create exception UT_FALLA 'nota rechazada'");
    ddl->Commit();
    ddl->StartTransaction();
    // Rejects any note whose OBJETO is 'FALLA', which gives the lines below a server error on
    // demand.
    session.Exec(ddl, "create trigger UT_FALLA_NOTA for Z_DEPURACION before insert as begin "
                      "if (new.OBJETO = 'FALLA') then exception UT_FALLA; end");
    ddl->Commit();

    EXPECT_THROW(RegistraDepuracion("FALLA", "x", tr), Exception);
    EXPECT_FALSE(tr->InTransaction());
    tr->StartTransaction();
    RegistraDepuracion("antes", "del fallo", tr);
    EXPECT_THROW(RegistraDepuracion("FALLA", "x", tr), Exception);
    EXPECT_TRUE(tr->InTransaction());
    // Read inside tr itself: the note written before the failure is still there, so the failed
    // call undid none of the caller's work.
    EXPECT_EQ(session.Scalar(tr, "select count(*) from Z_DEPURACION where OBJETO = 'antes'"),
              QVariant(1));
}

} // namespace
