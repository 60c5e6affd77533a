#pragma once

#include <QString>

namespace bench {

// Enlarges the database menus' catalogue (after framework.sql): the commands first..last that
// the database does not hold yet (every other one of the application KUZ, every third a
// report; the rows of the scripts before it, such as the demo's, stay as they are) and the
// windows VENTANA0.. of 40 menu rows each: the bar, 4 fixed entries and 35 entries with
// commands below them, every fifth with a short-cut.
inline QString CatalogueFill(int firstCommand, int lastCommand, int windows) {
    return QStringLiteral(R"(
SET TERM ^ ;
EXECUTE BLOCK AS
DECLARE I INTEGER = %1;
DECLARE F INTEGER = 0;
DECLARE C INTEGER;
BEGIN
    WHILE (I <= %2) DO BEGIN
        IF (NOT EXISTS (SELECT 1 FROM Z_COMANDO WHERE ID = :I)) THEN
            INSERT INTO Z_COMANDO (ID, COD_APLICACION, COMANDO_CRUDO, NOMBRE_TABLA, SOLO_LECTURA,
                COD_FORM_TIPO)
            VALUES (:I, IIF(MOD(:I, 2) = 0, 'KUZ', NULL), 'TIPO_FORM=REJILLA;NIVEL=' || :I,
                'TABLA_' || :I, 'N', IIF(MOD(:I, 3) = 0, 'INFORME', 'CABLINDET'));
        I = I + 1;
    END
    WHILE (F < %3) DO BEGIN
        INSERT INTO Z_FORM (COD_APLICACION, CODIGO, NOMBRE, COD_FORM_TIPO, ES_FIJO, NOMBRE_CLASE)
        VALUES ('KUZ', 'VENTANA' || :F, 'Ventana' || :F, 'FORMULARIO', 'S', 'TVentana' || :F);
        INSERT INTO Z_FORM_COMPONENT (COD_APLICACION, COD_FORM, CODIGO, PERTENECE_A, ES_FIJO,
            ORDEN, VISIBLE)
        VALUES ('KUZ', 'VENTANA' || :F, 'MAINMENU', NULL, 'S', 0, 'S');
        C = 1;
        WHILE (C < 40) DO BEGIN
            INSERT INTO Z_FORM_COMPONENT (COD_APLICACION, COD_FORM, CODIGO, PERTENECE_A,
                ES_FIJO, ETIQUETA, ORDEN, SHORTCUT, ID_COMANDO, VISIBLE)
            VALUES ('KUZ', 'VENTANA' || :F, 'ITEM' || :C,
                IIF(:C <= 4, 'MAINMENU', 'ITEM' || (MOD(:C, 4) + 1)),
                IIF(:C <= 4, 'S', 'N'), 'Entrada ' || :C, :C,
                IIF(MOD(:C, 5) = 0, 'Ctrl+F' || (MOD(:C, 12) + 1), NULL),
                IIF(:C <= 4, NULL, MOD(:F * 40 + :C, %2) + 1), 'S');
            C = C + 1;
        END
        F = F + 1;
    END
END^
SET TERM ; ^
COMMIT;
)")
        .arg(firstCommand)
        .arg(lastCommand)
        .arg(windows);
}

// The catalogue's two statements, as the company module runs them; the commands answer
// only for a connection recorded with Z_SET_CONEXION.
inline const char* const kComandosSQL =
    "select a.ID, a.COD_APLICACION, a.COD_FORM, a.COD_FORM_COMPONENT, a.COMANDO_CRUDO, "
    "a.NOMBRE_TABLA, a.SQL, a.SOLO_LECTURA, a.MOSTRAR_TODO, b.ES_INFORME, b.ES_CABLINDET "
    "from Z_COMANDO a join Z_CONEXION c on ((a.COD_APLICACION = c.COD_APLICACION) or "
    "(a.COD_APLICACION is null)) and c.ID_CONEXION = CURRENT_CONNECTION left join "
    "Z_FORM_TIPO b on a.COD_FORM_TIPO = b.CODIGO order by a.ID ";
inline const char* const kMenusSQL = "select * from Z_GET_MENUS(null) ";

} // namespace bench
