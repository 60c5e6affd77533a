/* The header/lines/detail window's benchmark (after framework.sql): header 1 with 100 000
   lines, 2 with 10 000, 3 with 1 000, headers 4 to 1 003 with two lines each; two detail
   rows under the first line of every header. Catalogue forms open one header each, and
   MOVER all the small ones. */

CREATE TABLE BF_FACTURA (
    ID INTEGER NOT NULL PRIMARY KEY,
    NUMERO VARCHAR(20),
    CLIENTE VARCHAR(40)
);

CREATE TABLE BF_LINEA (
    ID_FACTURA INTEGER NOT NULL REFERENCES BF_FACTURA (ID),
    LINEA INTEGER NOT NULL,
    ARTICULO VARCHAR(40),
    CANTIDAD INTEGER,
    PRECIO NUMERIC(15, 2),
    PRIMARY KEY (ID_FACTURA, LINEA)
);

CREATE TABLE BF_DETALLE (
    ID_FACTURA INTEGER NOT NULL,
    LINEA INTEGER NOT NULL,
    ORDEN INTEGER NOT NULL,
    NOTA VARCHAR(40),
    PRIMARY KEY (ID_FACTURA, LINEA, ORDEN),
    FOREIGN KEY (ID_FACTURA, LINEA) REFERENCES BF_LINEA (ID_FACTURA, LINEA)
);

SET TERM ^ ;
EXECUTE BLOCK AS
DECLARE VARIABLE F INTEGER = 1;
DECLARE VARIABLE L INTEGER;
DECLARE VARIABLE N INTEGER;
BEGIN
    WHILE (F <= 1003) DO
    BEGIN
        INSERT INTO BF_FACTURA VALUES (:F, 'F-' || :F, 'Cliente ' || MOD(:F, 17));
        N = CASE :F WHEN 1 THEN 100000 WHEN 2 THEN 10000 WHEN 3 THEN 1000 ELSE 2 END;
        L = 1;
        WHILE (L <= N) DO
        BEGIN
            INSERT INTO BF_LINEA VALUES (:F, :L, 'Articulo ' || MOD(:L, 97), MOD(:L, 9) + 1,
                MOD(:L, 50) + 0.25);
            L = L + 1;
        END
        INSERT INTO BF_DETALLE VALUES (:F, 1, 1, 'Nota uno');
        INSERT INTO BF_DETALLE VALUES (:F, 1, 2, 'Nota dos');
        F = F + 1;
    END
END^
SET TERM ; ^

COMMIT;

SET TERM ^ ;
EXECUTE BLOCK AS
DECLARE VARIABLE F INTEGER = 1;
DECLARE VARIABLE CODIGO VARCHAR(20);
BEGIN
    WHILE (F <= 4) DO
    BEGIN
        CODIGO = CASE :F WHEN 1 THEN 'F100000' WHEN 2 THEN 'F10000' WHEN 3 THEN 'F1000'
            ELSE 'MOVER' END;
        INSERT INTO Z_FORM_TABLA (COD_APLICACION, COD_FORM, CODIGO, NOMBRE_TABLA, SQL, NIVEL,
                COD_FORM_POSICION, COD_FORM_TABLA_TIPO)
            VALUES ('KUZ', :CODIGO, 'A_CAB', 'BF_FACTURA',
                CASE :F WHEN 4 THEN 'select * from BF_FACTURA where ID >= 4 order by ID'
                    ELSE 'select * from BF_FACTURA where ID = ' || :F END,
                0, 'CAB', 'FORMULARIO');
        INSERT INTO Z_FORM_TABLA (COD_APLICACION, COD_FORM, CODIGO, NOMBRE_TABLA, SQL, NIVEL,
                COD_FORM_POSICION, COD_FORM_TABLA_TIPO)
            VALUES ('KUZ', :CODIGO, 'B_LIN', 'BF_LINEA',
                'select * from BF_LINEA where ID_FACTURA = :ID order by LINEA', 1, 'LIN',
                'REJILLA');
        INSERT INTO Z_FORM_TABLA (COD_APLICACION, COD_FORM, CODIGO, NOMBRE_TABLA, SQL, NIVEL,
                COD_FORM_POSICION, COD_FORM_TABLA_TIPO)
            VALUES ('KUZ', :CODIGO, 'C_DET', 'BF_DETALLE',
                'select * from BF_DETALLE where ID_FACTURA = :ID_FACTURA and LINEA = :LINEA '
                || 'order by ORDEN', 2, 'DET', 'REJILLA');
        F = F + 1;
    END
END^
SET TERM ; ^

COMMIT;
