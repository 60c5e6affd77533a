/*
 * Builds the shared fixture: the scripts make the database, the start-up follows, and
 * CrearPrincipal adds the application module later. The destructor hands that module to Liberar
 * while the start-up and database members still exist.
 */
#include "tests/einvoice/fixture.h"

KuzModuleTest::KuzModuleTest(const QStringList& extra)
    : db_(QStringList{QStringLiteral("framework.sql"), QStringLiteral("einvoice.sql"),
                      QStringLiteral("demo.sql")} +
          extra),
      startUp_(KuzStartUp::Crear()) {}

KuzModuleTest::~KuzModuleTest() {
    Liberar(principal_);
}

TDMPrincipalKuz* KuzModuleTest::CrearPrincipal(const QString& conexion,
                                               const QString& codDatosAcceso) {
    principal_ =
        startUp_->CrearPrincipal(conexion.isEmpty() ? db_.Path() : conexion, codDatosAcceso);
    return principal_;
}

TDMKuz* KuzModuleTest::Modulo(int k) const {
    // Null before CrearPrincipal, and also when the object at k is not a TDMKuz.
    return principal_ ? qobject_cast<TDMKuz*>(principal_->ListaDM->Objects(k)) : nullptr;
}
