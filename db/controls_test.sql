/* A small record table for the data-aware controls' tests and benchmark. UTF-8 text,
   run on a UTF8 connection like the other scripts. */

CREATE TABLE CTL_FICHA (
    ID INTEGER NOT NULL PRIMARY KEY,
    CODIGO VARCHAR(10) NOT NULL UNIQUE,
    NOMBRE VARCHAR(40),
    IMPORTE NUMERIC(15,2),
    CANTIDAD INTEGER,
    FECHA DATE,
    NOTAS BLOB SUB_TYPE TEXT,
    DATOS BLOB SUB_TYPE 0
);

INSERT INTO CTL_FICHA (ID, CODIGO, NOMBRE, IMPORTE, CANTIDAD, FECHA, NOTAS)
VALUES (1, 'A-001', 'Café de Nariño', 1250.5, 3, '2026-03-05', 'Primera línea
Segunda línea');
INSERT INTO CTL_FICHA (ID, CODIGO, NOMBRE, IMPORTE, CANTIDAD, FECHA, NOTAS)
VALUES (2, 'A-002', 'Panela orgánica', 80, 12, '2026-03-06', NULL);
INSERT INTO CTL_FICHA (ID, CODIGO, NOMBRE, IMPORTE, CANTIDAD, FECHA, NOTAS)
VALUES (3, 'B-001', 'Arepa de choclo', 4.75, NULL, NULL, 'Notas cortas');

COMMIT;
