#pragma once

#include "einvoice/unitformkuz.h"
#include "einvoice/unitformresultado.h"
#include "tests/einvoice/fixture.h"
#include "tests/support/errors.h"
#include "tests/support/widgets/modal.h"
#include "tools/fakeprovider/fakeprovider.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <ostream>

class TDlgMsg;

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

// Takes the URLs the desktop would open, so nothing starts outside the test.
class UrlCatcher : public QObject {
    Q_OBJECT

public:
    QStringList Urls;

public slots:
    void Open(const QUrl& url) { Urls << url.toString(); }
};

// The demo database with the fake provider in process behind its access row, the company
// module over it, and the documents and results windows made as the menus make them.
class KuzWindowTest : public KuzModuleTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Imports the demo's host documents as test documents; the first gets number first.
    void Importar(int first = 1);
    // The documents window, shown, its levels settled, on its record (no list).
    TFormKuz* Abrir();
    // Moves the header to the document and lets its lines and details reopen.
    void Ir(TFormKuz* form, const QString& nroDoc);
    static void Settle(TFormCabLinDet* form);
    // The results window open now, if any.
    static TFormResultado* Resultados();
    // The results window made as the menus make it, on the code.
    TFormResultado* AbrirResultados(const QString& code);

    // The next message box answered with Si (yes) or No; its text lands in asked.
    static ModalWatch Answer(bool yes, QString& asked);
    // Each message box shown while the watch lives gets the next answer (No once they run
    // out); their texts land in asked, in order.
    static ModalWatch AnswerEach(QList<bool> answers, QStringList& asked);
    // Confirms the document as the database does (it gets its DIAN number).
    void Confirmar(const QString& nroDoc);
    // The XML procedure with this body (its output S_TEXTO).
    void XmlProcedure(const QString& body);
    QString Scalar(const QString& select) const { return db_.Scalar(select); }
    void Sql(const QString& statements) const {
        db_.Isql(statements + QStringLiteral("\ncommit;"));
    }
    QString Cab(const QString& nroDoc, const QString& column) const;
    int Posts() const;

    FakeProvider provider_;
    TDMKuz* dm_ = nullptr;
    // Made after the application module, whose message box it replaces: plain messages
    // and errors land here.
    std::unique_ptr<CaughtErrors> shown_;
};
