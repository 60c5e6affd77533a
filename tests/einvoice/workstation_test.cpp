#include "base/exception.h"
#include "tests/support/firebird_fixture.h"
#include "tests/support/firebird_server.h"
#include "tools/fakeprovider/fakeprovider.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

const QString kNumero = QStringLiteral("SETP990000000"); // the number in document 1's XML
const QString kInFlight = QStringLiteral("El documento se está enviando desde otro puesto.");
const QString kStop = QStringLiteral(
    "El último envío del documento no tuvo respuesta del proveedor. Compruebe en el proveedor "
    "si lo recibió antes de enviarlo de nuevo.");

struct Ended {
    int exitCode = -1;
    QString out;
    QString err;
};

// Workstations as in use: programs of their own, each with its attachment to one Firebird
// server, sending the demo's confirmed documents 1 and 2 to the fake provider.
class KuzWorkstations : public ::testing::Test {
protected:
    void SetUp() override {
        db_.Isql(QStringLiteral("execute procedure KUZ_ACT_DOCUMENTOS(null, null, 'S');\n"
                                "execute procedure KUZ_FACTURA_CONF('1');\n"
                                "execute procedure KUZ_FACTURA_CONF('2');\ncommit;"));
        server_ = std::make_unique<LocalFirebirdServer>();
        if (!server_->Started())
            GTEST_SKIP() << server_->Problem().toStdString();
        db_.ReachThrough(server_->RemoteName(db_.Path()));
        provider_.Start();
    }
    void TearDown() override { provider_.Stop(); }

    // Starts a workstation sending the document; resend answers the question.
    void Launch(QProcess& process, const QString& nroDoc, bool resend = false) const {
        process.start(QStringLiteral(KUZ_WORKSTATION_PROGRAM),
                      {server_->RemoteName(db_.Path()), provider_.BaseUrl(), nroDoc,
                       resend ? QStringLiteral("yes") : QStringLiteral("no")});
        ASSERT_TRUE(process.waitForStarted(30000)) << process.errorString().toStdString();
    }
    static Ended Finish(QProcess& process) {
        Ended ended;
        if (!process.waitForFinished(120000)) {
            process.kill();
            process.waitForFinished();
            return ended;
        }
        ended.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        ended.out = QString::fromUtf8(process.readAllStandardOutput());
        ended.err = QString::fromUtf8(process.readAllStandardError());
        return ended;
    }
    Ended Run(const QString& nroDoc, bool resend = false) const {
        QProcess process;
        Launch(process, nroDoc, resend);
        return Finish(process);
    }
    // Polls from an attachment of the test until the condition holds, or gives up.
    static bool Eventually(const std::function<bool()>& condition) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 60000) {
            if (condition())
                return true;
            QThread::msleep(100);
        }
        return false;
    }
    bool Unanswered(const QString& nroDoc) const {
        return db_.Scalar(QStringLiteral("select count(*) from KUZ_RESULTADO_ENVIO where NRO_DOC "
                                         "= '%1' and RES_HTTP is null")
                              .arg(nroDoc))
                   .toInt() == 1;
    }
    // Whether another attachment can lock the header at once.
    bool Lockable(const QString& nroDoc) const {
        try {
            db_.Isql(QStringLiteral("set transaction no wait;\nselect NRO_DOC from "
                                    "KUZ_FACTURA_CAB where NRO_DOC = '%1' with lock;\nrollback;")
                         .arg(nroDoc));
            return true;
        } catch (const Exception&) {
            return false;
        }
    }
    QString Enviado(const QString& nroDoc) const {
        return db_.Scalar(
            QStringLiteral("select ENVIADO from KUZ_FACTURA_CAB where NRO_DOC = '%1'").arg(nroDoc));
    }
    int Rows() const {
        return db_.Scalar(QStringLiteral("select count(*) from KUZ_RESULTADO_ENVIO")).toInt();
    }
    int Posts() const {
        int posts = 0;
        for (const HttpRequest& request : provider_.Requests())
            posts += request.Target.startsWith("/Issue") ? 1 : 0;
        return posts;
    }

    TestDatabase db_{{QStringLiteral("framework.sql"), QStringLiteral("einvoice.sql"),
                      QStringLiteral("demo.sql")}};
    std::unique_ptr<LocalFirebirdServer> server_;
    FakeProvider provider_;
};

// A sender killed while the provider holds its request leaves its row without an answer and
// no lock: the next send cannot tell whether the provider has it, so it asks, and a no sends
// nothing.
TEST_F(KuzWorkstations, KilledSenderLeavesAnUnansweredRowAndNoLock) {
    provider_.InjectFault("/Issue", ProviderFault::TimeoutAfterProcessing);
    QProcess killed;
    Launch(killed, QStringLiteral("1"));
    ASSERT_TRUE(Eventually([this] {
        return Unanswered(QStringLiteral("1")) && provider_.Receipts(kNumero) == 1;
    })) << QString::fromUtf8(killed.readAllStandardOutput()).toStdString();
    killed.kill(); // SIGKILL: nothing of the program runs after it
    ASSERT_TRUE(killed.waitForFinished(30000));

    EXPECT_EQ(Rows(), 1);
    EXPECT_TRUE(Unanswered(QStringLiteral("1")));
    // The server ends the dead attachment, and its lock with it.
    EXPECT_TRUE(Eventually([this] { return Lockable(QStringLiteral("1")); }));

    const Ended next = Run(QStringLiteral("1"));
    EXPECT_TRUE(next.out.contains(QStringLiteral("question: El envío "))) << next.out.toStdString();
    EXPECT_TRUE(next.out.contains(QStringLiteral("error: ") + kStop)) << next.out.toStdString();
    EXPECT_EQ(next.exitCode, 1);
    EXPECT_EQ(provider_.Receipts(kNumero), 1);
    EXPECT_EQ(Posts(), 1);
    EXPECT_EQ(Rows(), 1);
    EXPECT_EQ(Enviado(QStringLiteral("1")), "N");
}

// While one workstation's request for a document is in flight, another is refused at once
// for that document and sends a different one; released, the first ends with one receipt.
TEST_F(KuzWorkstations, OneDocumentIsSentByOneWorkstation) {
    provider_.InjectFault("/Issue", ProviderFault::Hold);
    QProcess first;
    Launch(first, QStringLiteral("1"));
    ASSERT_TRUE(Eventually([this] { return Unanswered(QStringLiteral("1")); }))
        << QString::fromUtf8(first.readAllStandardOutput()).toStdString();

    const Ended second = Run(QStringLiteral("1"));
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_TRUE(second.out.contains(QStringLiteral("error: ") + kInFlight))
        << second.out.toStdString();
    const Ended other = Run(QStringLiteral("2"));
    EXPECT_EQ(other.exitCode, 0);
    EXPECT_TRUE(other.out.startsWith(QStringLiteral("sent "))) << other.out.toStdString();
    EXPECT_TRUE(other.out.contains(QStringLiteral(" ok "))) << other.out.toStdString();

    provider_.Release();
    const Ended sender = Finish(first);
    EXPECT_EQ(sender.exitCode, 0);
    EXPECT_TRUE(sender.out.contains(QStringLiteral(" ok "))) << sender.out.toStdString();
    EXPECT_EQ(provider_.Receipts(kNumero), 1);
    EXPECT_EQ(Posts(), 2);
    EXPECT_EQ(Rows(), 2);
    EXPECT_EQ(Enviado(QStringLiteral("1")), "S");
    EXPECT_EQ(Enviado(QStringLiteral("2")), "S");
}

} // namespace
