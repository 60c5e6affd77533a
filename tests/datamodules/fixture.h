#pragma once

#include "base/properties.h"
#include "platform/forms/TDataModule.h"
#include "platform/forms/TMenus.h"
#include "shell/unitdm.h"
#include "shell/unitdmprincipal.h"
#include "shell/unitformbase.h"
#include "shell/unitformcablindet.h"
#include "tests/support/firebird_fixture.h"
#include "tests/support/shell/startup.h"
#include "tests/support/widgets/widgettest.h"

#include <QPushButton>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

// A button with the published click event that commands run.
class TBotonPrueba : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(TNotifyEvent OnClick READ onClick WRITE setOnClick)

public:
    using QPushButton::QPushButton;
    TNotifyEvent OnClick;

private:
    TNotifyEvent onClick() const { return OnClick; }
    void setOnClick(const TNotifyEvent& e) { OnClick = e; }
};

// The main window of the tests: it records what reaches its messages pane; its button is
// the sender of the commands; its menu bar takes the catalogue's items.
class TFormDMPrincipal : public TFormBase, public IMostrarMensajes {
    Q_OBJECT

public:
    explicit TFormDMPrincipal(QWidget* owner = nullptr);
    void MostrarMensajes(const QString& Texto) override { Mensajes << Texto; }
    QStringList Mensajes;
    TBotonPrueba* Boton;
    TMainMenu* MainMenu;
};

// A framework window with the button BtnHola, which counts its clicks.
class TFormDMX : public TFormBase {
    Q_OBJECT

public:
    explicit TFormDMX(QWidget* owner = nullptr);
    TBotonPrueba* BtnHola;
    int Clicks = 0;
};

// A stand-in registered under the name of the query window.
class TConsultaPrueba : public TFormBase {
    Q_OBJECT

public:
    using TFormBase::TFormBase;
};

// A company database (framework.sql, dm_test.sql and the extra scripts), the options of a
// temporary start-up naming it with SYSDBA, and the application module built on demand.
class DataModuleTest : public ::testing::Test {
protected:
    explicit DataModuleTest(const QStringList& extra = {});
    ~DataModuleTest() override;

    TVexAppOpt* Opciones() const { return startUp_.App()->PrgOpt(); }
    // The rows of UT_PUERTOS_ESCUCHA, in order.
    void SetPuertos(const QList<int>& puertos);
    // The application module with application KUZ and no pause at its end; the first entry
    // is taken as opened by the start-up object.
    TDMPrincipal* CrearPrincipal(const std::function<void(TDMPrincipal*)>& setUp = {});
    // The company module of the application module's first line.
    TDM* Modulo() const;
    // A value of the database, read on an attachment of its own.
    QString Scalar(const QString& select) const { return db_.Scalar(select); }

    TestDatabase db_;
    TestStartUp startUp_;
    CaughtErrors caught_;
    TDMPrincipal* principal_ = nullptr;
};

// A UDP port that nothing listens on now.
int FreeUdpPort();
