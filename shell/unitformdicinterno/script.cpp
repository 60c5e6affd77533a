/*
 * Turns dictionary rows into SQL text appended to a string that the caller owns. ScriptTabla and
 * ScriptCampo read the current row of the dataset they are given and don't move it; the caller
 * does the walking and ends with ScriptFin. Columns that go through ActualizarTabla or the texto
 * lambda produce nothing when empty, so running the script does not blank them in the target.
 */
#include "shell/unitformdicinterno/script.h"

#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"

namespace {

const QString kFin = QStringLiteral(";\r\n");

// Doubles the quotes inside the value, so L'any becomes 'L''any' and stays one SQL literal. The
// copy is needed because replace changes the string in place.
QString Literal(const QString& value) {
    return u'\'' + QString(value).replace(u'\'', QStringLiteral("''")) + u'\'';
}

QString Texto(TDataSet* dataSet, const char* campo) {
    return dataSet->FieldByName(QLatin1String(campo))->AsString();
}

void Sentencia(QString& script, const QString& texto) {
    script += texto;
    script += kFin;
}

void ActualizarTabla(QString& script, const QString& columna, const QString& valor,
                     const QString& nombre) {
    if (valor.isEmpty())
        return;
    Sentencia(script, QStringLiteral("UPDATE Z_DIC_TABLAS set ") + columna + QStringLiteral(" = ") +
                          Literal(valor) + QStringLiteral(" where NOMBRE = ") + Literal(nombre));
}

} // namespace

void ScriptTabla(TDataSet* tabla, QString& script) {
    const QString nombre = Texto(tabla, "NOMBRE");
    const QString descripcion = Texto(tabla, "DESCRIPCION");
    if (!descripcion.isEmpty())
        Sentencia(script, QStringLiteral("EXECUTE PROCEDURE Z_ACTU_ETIQ_TABLA ") + Literal(nombre) +
                              QStringLiteral(", ") + Literal(descripcion));
    for (const char* columna : {"TREE_VIEW", "SEPARAR_PROC", "CAMPO_FILTRAR"})
        ActualizarTabla(script, QLatin1String(columna), Texto(tabla, columna), nombre);
}

void ScriptCampo(TDataSet* campo, QString& script) {
    const QString tabla = Texto(campo, "NOMBRE_TABLA");
    const QString nombre = Texto(campo, "NOMBRE_CAMPO");
    const QString donde = QStringLiteral(" WHERE NOMBRE_TABLA=") + Literal(tabla) +
                          QStringLiteral(" AND NOMBRE_CAMPO=") + Literal(nombre);
    const auto actualizar = [&](const QString& asignacion) {
        Sentencia(script, QStringLiteral("UPDATE Z_DIC_CAMPOS SET ") + asignacion + donde);
    };
    const auto texto = [&](const char* columna) {
        const QString valor = Texto(campo, columna);
        if (!valor.isEmpty())
            actualizar(QLatin1String(columna) + u'=' + Literal(valor));
    };

    // The test is for null, not for empty: a label that is empty but not null is still written, as
    // ''.
    if (TField* etiqueta = campo->FieldByName(QStringLiteral("ETIQUETA")); !etiqueta->IsNull())
        Sentencia(script, QStringLiteral("EXECUTE PROCEDURE Z_ACTU_ETIQ_CAMPO ") + Literal(tabla) +
                              QStringLiteral(", ") + Literal(nombre) + QStringLiteral(", ") +
                              Literal(etiqueta->AsString()));
    texto("OJEAR_TABLA");
    texto("OJEAR_SQL_SELECT");
    // A null position is skipped because AsInteger would turn it into 0, which would then be
    // written as a real position.
    if (TField* posicion = campo->FieldByName(QStringLiteral("POSICION")); !posicion->IsNull())
        actualizar(QStringLiteral("POSICION=") + QString::number(posicion->AsInteger()));
    texto("AYUDA");
    texto("OJEAR_DESC");
    const QString visible = Texto(campo, "VISIBLE");
    const QString soloLectura = Texto(campo, "SOLO_LECTURA");
    // The two flags travel together as soon as either is S: N and S give VISIBLE='N',
    // SOLO_LECTURA='S'. When neither is S, nothing is written and the target keeps its own values.
    if (visible == QLatin1String("S") || soloLectura == QLatin1String("S"))
        actualizar(QStringLiteral("VISIBLE=") + Literal(visible) +
                   QStringLiteral(", SOLO_LECTURA=") + Literal(soloLectura));
    texto("DESCRIPCION");
}

void ScriptFin(QString& script) {
    Sentencia(script, QStringLiteral("COMMIT"));
}
