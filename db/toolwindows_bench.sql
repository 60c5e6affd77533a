/* The tool windows' benchmark (after framework.sql): BT_FILA with 100 000 rows; a dictionary
   of 500 tables of 40 fields each with labels, help and look-ups (some with apostrophes),
   and BT_ANCHA with 500 fields. */

CREATE TABLE BT_FILA (
    ID INTEGER NOT NULL PRIMARY KEY,
    NOMBRE VARCHAR(40),
    IMPORTE NUMERIC(15, 2)
);

SET TERM ^ ;
EXECUTE BLOCK AS
DECLARE VARIABLE I INTEGER = 1;
BEGIN
    WHILE (I <= 100000) DO
    BEGIN
        INSERT INTO BT_FILA VALUES (:I, 'Fila ' || :I, MOD(:I, 997) / 10.0);
        I = I + 1;
    END
END^

EXECUTE BLOCK AS
DECLARE VARIABLE T INTEGER = 1;
DECLARE VARIABLE C INTEGER;
DECLARE VARIABLE NOMBRE VARCHAR(63);
BEGIN
    WHILE (T <= 500) DO
    BEGIN
        NOMBRE = 'BT_T' || :T;
        INSERT INTO Z_DIC_TABLAS (NOMBRE, DESCRIPCION, TREE_VIEW)
            VALUES (:NOMBRE, 'Tabla n.º ' || :T || ' d''ejemplo', IIF(MOD(:T, 3) = 0, 'C1', NULL));
        C = 1;
        WHILE (C <= 40) DO
        BEGIN
            INSERT INTO Z_DIC_CAMPOS (NOMBRE_TABLA, NOMBRE_CAMPO, FIELD_POSITION, ETIQUETA, POSICION,
                SOLO_LECTURA, VISIBLE, OJEAR_TABLA, OJEAR_SQL_SELECT, AYUDA, DESCRIPCION)
                VALUES (:NOMBRE, 'C' || :C, :C, 'Campo d''orden ' || :C, :C, 'N',
                    IIF(MOD(:C, 2) = 0, 'S', 'N'), IIF(MOD(:C, 5) = 0, 'BT_FILA', NULL),
                    IIF(MOD(:C, 5) = 0, 'select ID from BT_FILA where NOMBRE <> ''x''', NULL),
                    'Ayuda del campo ' || :C, 'Descripción ' || :C);
            C = C + 1;
        END
        T = T + 1;
    END
END^

EXECUTE BLOCK AS
DECLARE VARIABLE C INTEGER = 1;
BEGIN
    INSERT INTO Z_DIC_TABLAS (NOMBRE, DESCRIPCION) VALUES ('BT_ANCHA', 'Tabla ancha');
    WHILE (C <= 500) DO
    BEGIN
        INSERT INTO Z_DIC_CAMPOS (NOMBRE_TABLA, NOMBRE_CAMPO, FIELD_POSITION, ETIQUETA)
            VALUES ('BT_ANCHA', 'C' || :C, :C, 'Campo ' || :C);
        C = C + 1;
    END
END^
SET TERM ; ^

COMMIT;
