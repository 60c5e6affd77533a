/*
 * Makes the options tree build its database section as TVexAppOptBDKuz and gives checked access to
 * both classes. GetClaseOpcion swaps the class; the two accessors cast and raise on a mismatch.
 */
#include "einvoice/unitoptionkuz.h"

#include "base/exception.h"

namespace {

// A failed checked conversion of an object into a class.
[[noreturn]] void ConversionInvalida(const QObject* objeto, const QMetaObject& clase) {
    const QString origen =
        objeto ? QString::fromLatin1(objeto->metaObject()->className()) : QStringLiteral("nil");
    throw Exception(QStringLiteral("Conversión de clase no válida: ") + origen +
                    QStringLiteral(" no es ") + QString::fromLatin1(clase.className()) +
                    QLatin1Char('.'));
}

} // namespace

const QMetaObject* TVexAppOptKuz::GetClaseOpcion(const QMetaObject* Clase) const {
    // Meta-objects are compared by address, so only this exact class is replaced, not one derived
    // from it.
    if (Clase == &TVexAppOptBaseDeDatos::staticMetaObject)
        return &TVexAppOptBDKuz::staticMetaObject;
    return TVexAppOpt::GetClaseOpcion(Clase);
}

TVexAppOptBDKuz* TVexAppOptKuz::BaseDeDatosKuz() const {
    auto* seccion = qobject_cast<TVexAppOptBDKuz*>(BaseDeDatos);
    // A null section also lands here and is reported as "nil".
    if (!seccion)
        ConversionInvalida(BaseDeDatos, TVexAppOptBDKuz::staticMetaObject);
    return seccion;
}

TVexAppOptKuz* OpcionesKuz(TVexAppOpt* Opciones) {
    auto* opciones = qobject_cast<TVexAppOptKuz*>(Opciones);
    if (!opciones)
        ConversionInvalida(Opciones, TVexAppOptKuz::staticMetaObject);
    return opciones;
}
