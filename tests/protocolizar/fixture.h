#pragma once

#include "platform/forms/TMenus.h"
#include "shell/unitdm.h"
#include "shell/unitformbase.h"
#include "tests/support/firebird_fixture.h"
#include "tests/support/shell/startup.h"
#include "tests/support/widgets/widgettest.h"

#include <QByteArray>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

class QPushButton;
class TVexBitBtn;
class TVexSpeedButton;

// The window the registration tests register: a main menu of two levels, a pop-up menu of
// two items, a push button, a bit button, a speed button, a check box and a button inside a
// panel. Bound to the module given, as a window made by a bound window is.
class TFormX : public TFormBase {
    Q_OBJECT

public:
    explicit TFormX(QWidget* owner = nullptr, QObject* module = nullptr);

    TMenuItem* AddItem(TMenuItemList* parent, const QString& name, const QString& caption);

    TMainMenu* mainMenu;
    TMenuItem* archivo;
    TMenuItem* ayuda;
    TPopupMenu* popup;
    QPushButton* aceptar;
    TVexBitBtn* cancelar;
    TVexSpeedButton* rapido;
};

// The embedded test database with the catalogue of an older version of FormX (application
// KUZ), put back before every test; a start-up object whose program is version 1.0; a
// company module of KUZ connected to the database.
class ProtocolizarTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    void Registrar(QObject* window);
    // The program from now on runs at that version.
    void Version(const QByteArray& version);
    // The rows of a select through a connection of its own (committed data only), columns
    // joined by "|", NULL as "<null>".
    QStringList Filas(const QString& select) const;
    // The catalogue rows of FORMX: code, name, parent, type, fixed, label; by code.
    QStringList Componentes() const;
    // What the registry holds for the window FormX, or "<none>".
    QString VersionRegistrada() const;
    // The statements executed while the work runs, as the SQL monitor reports them: the
    // text, then one "  NAME = value" line per parameter, CR LF between lines.
    QStringList Ejecutadas(const std::function<void()>& work);

    static inline TestDatabase* testDb = nullptr;
    std::unique_ptr<TestStartUp> start;
    std::unique_ptr<TDM> module;
    CaughtErrors caught;
};

// The statement line of a monitor report, without the statement's name and the parameters.
QString Sentencia(const QString& report);
