#pragma once

#include "tests/formconsulta/fixture.h"
#include "tests/support/db/dbsession.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

// The report side of the query window: windows over the report records of the test
// database, the stored designs read from a second attachment, and the modal steps.
class InformeTest : public ConsultaTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A window that has not run its query yet over CO_VENTAS with dates for 2024, or over
    // CO_COPIAS for the sample design; extra pairs after ";".
    TFormConsulta* Ventas(const QString& pairs);
    TFormConsulta* Copias(const QString& pairs = QString());

    // What a second attachment sees committed.
    QVariant Stored(const QString& select);
    QString Plantilla(const QString& codInforme);
    int Records(const QString& where);

    // Opens the designer through "Diseño" and leaves it with "Aceptar".
    void Design(TFormConsulta* form);
    // The window's report given this design in memory, as if designed.
    void DesignAs(TFormConsulta* form, const QString& design);
    // Answers the next question box and keeps its text.
    [[nodiscard]] ModalWatch Answer(bool yes);
    QString asked;

    std::unique_ptr<DbSession> second;
};

// The sample design of tests/formconsulta/designs/.
QString SampleDesign();
// A design of one master band over frDSLinDatos with the text on each row.
QString RowsDesign(const QString& text, bool picture = false);
